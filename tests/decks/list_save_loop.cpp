// Helper for the kill test: saves a deck's default list in a loop, with the
// list growing and shrinking by one entry each time, until it is killed.
// Prints "saving" once the first save is done.

#include "decks/play_list.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 2000;
    CDaxPlayList list;
    list.SetLengthProbe([](const std::string&, float&) { return false; });
    list.SetUpWindow(nullptr, 0);
    list.SetMode(1);
    const auto fill = [&] {
        list.Clear();
        for (int i = 0; i < entries; ++i)
            list.AddItem("/music/track " + std::to_string(i) + ".mp3", static_cast<float>(i),
                         "Title " + std::to_string(i));
    };
    fill();
    for (long round = 0;; ++round) {
        if (round % 2 == 0)
            list.AddItem("/music/extra.mp3", 1.0f, "Extra");
        else
            fill();
        if (!list.SaveDefaultList())
            return 1;
        if (round == 0) {
            std::printf("saving\n");
            std::fflush(stdout);
        }
    }
}
