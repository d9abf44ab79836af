// The whole program under the test display with the test sinks: deck A plays
// a low tone, loaded at start-up, with the stored graph and meter settings
// (spectrum bars, meters on). A screenshot of the deck window, kept under
// test-output/, shows its spectrum bars drawn in the deck's colour in graph
// A and the peak meters risen.

#include "decks/deck_layout.h"
#include "tests/support/deck_screen.h"
#include "tests/support/program_run.h"
#include "tests/support/program_windows.h"
#include "tests/support/screenshot.h"
#include "tests/support/sound_capture.h"
#include "tests/support/x_windows.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using x_windows::Geometry;
using x_windows::HaveTool;

// The program on this process's display with deck A's track, its settings
// and lists in home.
ProgramWindows StartProgram(const fs::path& home, const fs::path& track)
{
    program_run::Changes changes = program_run::PrivateFolders(home);
    changes["QT_QPA_PLATFORM"] = "xcb";
    changes["TENVO_TEST_TRACK_A"] = track.string();
    changes["TENVO_STATE_REPORT"] = (home / "state").string();
    return ProgramWindows("", changes, home / "stderr.txt");
}

// A click on a component of the deck window at g.
void ClickComponent(const ProgramWindows& program, const Geometry& g, int component)
{
    const auto [x, y] = DeckComponentCentre(g.x, g.y, g.width, g.height, component);
    program.Click(x, y);
}

// Share of the pixels of component's rectangle within 40 of colour in each channel.
double ShareOf(const QImage& image, const Geometry& g, int component, QColor colour)
{
    const LayoutRect r = DeckComponentRectIn(g.width, g.height, component);
    long near = 0, all = 0;
    for (int y = std::max(r.top, 0); y < r.bottom && y < image.height(); ++y)
        for (int x = std::max(r.left, 0); x < r.right && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            near += std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                    std::abs(c.blue() - colour.blue()) < 40;
        }
    return all ? static_cast<double>(near) / static_cast<double>(all) : 0.0;
}

TEST(DeckGraphsWholeProgram, SpectrumBarsDrawnWhileDeckAPlays)
{
    if (const char* why = sound_capture::WhyNoTestSinks())
        GTEST_SKIP() << why;
    if (!std::getenv("DISPLAY") || !HaveTool("xdotool") || !HaveTool("ffmpeg") || !HaveTool("sox"))
        GTEST_SKIP() << "needs the test display, xdotool, ffmpeg and sox";
    const fs::path dir = program_run::TempFolder("deck-graphs");
    const fs::path track = dir / "tone.wav";
    // A loud low tone: the lowest of the three default bands stands out.
    ASSERT_EQ(std::system(("sox -D -q -n -r 44100 -b 16 -c 2 '" + track.string() +
                           "' synth 20 sine 80 vol 0.7").c_str()), 0);
    const fs::path output = screenshot::OutputFolder();
    {
        const ProgramWindows program = StartProgram(dir, track);
        ASSERT_GT(program.Pid(), 0);
        const std::string deckA = program.Window("Deck A");
        ASSERT_FALSE(deckA.empty()) << "no deck A window";
        program.CloseTipOfTheDay(3s);
        // The main output on "Main", as a user chooses it in the
        // configuration window (the main mixer's options button).
        const std::string mainMixer = program.Window("Main Mixer");
        ASSERT_FALSE(mainMixer.empty());
        const Geometry m = program.GeometryOf(mainMixer);
        const int optionsX = m.x + m.width * 95 / 100, optionsY = m.y + m.height * (71 * 6 + 29) / 600;
        program.Click(optionsX, optionsY);
        const std::string configure = program.Window("Tenvo Configuration", 5s);
        ASSERT_FALSE(configure.empty());
        const Geometry c = program.GeometryOf(configure);
        program.Click(c.x + c.width / 2, c.y + 17);
        std::this_thread::sleep_for(500ms);
        program.X("type --delay 20 Main");
        program.X("key Return");
        std::this_thread::sleep_for(500ms);
        program.Click(optionsX, optionsY);
        std::this_thread::sleep_for(500ms);

        const Geometry g = program.GeometryOf(deckA);
        ASSERT_GT(g.width, 100);
        ClickComponent(program, g, 47);  // start the platter
        std::this_thread::sleep_for(800ms);
        ClickComponent(program, g, 48);  // drop the needle
        // Deck A's bars are filled in its first colour (30, 75, 0) on the
        // black plot area; the peak meters fill in the same colour. A loaded
        // machine may take a while to start the play and draw it: the
        // window is looked at until the bars show, for as long as a start
        // may take.
        const fs::path shot = output / "deck-a-spectrum-bars-playing.png";
        double bars = 0;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::this_thread::sleep_for(2s);
        do {
            ASSERT_TRUE(program.Screenshot(g, shot));
            QImage image(QString::fromStdString(shot.string()));
            ASSERT_FALSE(image.isNull());
            bars = ShareOf(image, g, 26, QColor(30, 75, 0));
            if (bars > 0.03)
                break;
            std::this_thread::sleep_for(500ms);
        } while (std::chrono::steady_clock::now() < deadline);
        std::printf("graph A: %.1f %% of its area in the bar colour\n", 100.0 * bars);
        EXPECT_GT(bars, 0.03) << "no spectrum bars drawn in graph A";
        if (bars <= 0.03)
            fs::copy_file(shot, output / "deck-a-spectrum-bars-missing.png", fs::copy_options::overwrite_existing);
    }
    // The program wrote its state as it closed: whether the deck played.
    if (::testing::Test::HasFailure()) {
        for (const auto& [name, value] : program_run::ReadState(dir / "state"))
            std::printf("state: %s = %g\n", name.c_str(), value);
        std::printf("program's stderr:\n%s\n", program_run::ReadFile(dir / "stderr.txt").c_str());
    }
    fs::remove_all(dir);
}

} // namespace
