// Lists this program writes are read whole by mpv, and lists in the forms
// other players and people write (absolute, relative, UTF-8 names, EXTINF,
// PLS version 2) load here.

#include "decks/play_list.h"

#include "tests/support/play_list_paths.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Makes three short real sound files, since mpv has to play them, and a play list whose window
// reports to a plain test window.
class ListInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tenvo_mpv_interop_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "music" / "sub");
        // The order counts: the tests use files[1] for b.wav and files[2] for sub/c.wav. The first
        // name has a space and letters outside ASCII.
        for (const fs::path& p : {dir / "music" / "Über naïve.wav", dir / "music" / "b.wav", dir / "music" / "sub" / "c.wav"})
            files.push_back(Tone(p));
        list.SetLengthProbe([](const std::string&, float&) { return false; });
        list.SetUpWindow(deck.Handle(), 0);
        // Stops the timers, so that no timed work of the list runs during a test.
        list.KillAllTimers();
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Tone(const fs::path& p)
    {
        // Writes 0.2 seconds of tone from sox's null input. The single quotes carry the space in
        // the name through the shell.
        const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + p.string() + "' synth 0.2 sine 440 2>/dev/null";
        EXPECT_EQ(std::system(make.c_str()), 0);
        return p.string();
    }
    // The paths mpv plays from a list, in order.
    static std::vector<std::string> MpvPlays(const fs::path& listFile)
    {
        // mpv prints one PATH= line for each file it starts, with sound and picture sent nowhere.
        // The single quotes keep the shell from expanding ${path} itself, and timeout ends a
        // player that gets stuck.
        const std::string command = "timeout 60 mpv --no-config --ao=null --vo=null --really-quiet=no "
                                    "--term-playing-msg='PATH=${path}' --playlist='" +
                                    listFile.string() + "' 2>&1";
        std::vector<std::string> paths;
        FILE* out = ::popen(command.c_str(), "r");
        // An empty result then fails the caller's comparison.
        if (!out)
            return paths;
        std::array<char, 4096> line{};
        while (std::fgets(line.data(), line.size(), out)) {
            std::string text(line.data());
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            // The other output of mpv is passed over. The prefix "PATH=" is five characters, and
            // the rest is the path.
            if (text.rfind("PATH=", 0) == 0)
                paths.push_back(text.substr(5));
        }
        ::pclose(out);
        return paths;
    }
    std::vector<std::string> Paths() { return ListPaths(list); }

    fs::path dir;
    std::vector<std::string> files;
    // Declared before the list, so it is destroyed after it and the list's deck handle stays
    // valid.
    TestWindow deck{nullptr};
    CDaxPlayList list;
};

} // namespace

TEST_F(ListInterop, MpvPlaysEveryEntryOfOurLists)
{
    if (std::system("command -v mpv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mpv is not installed (scripts/setup installs it)";
    for (const std::string& f : files)
        list.AddItem(f, 0.2f, "Title, with comma");
    for (const char* ext : {".m3u", ".pls"}) {
        const fs::path out = dir / (std::string("ours") + ext);
        ASSERT_TRUE(list.WriteListFile(out.string(), ext));
        // Compares order as well as content, so a skipped, doubled or split entry fails.
        EXPECT_EQ(MpvPlays(out), files) << ext;
    }
}

TEST_F(ListInterop, CommonHandWrittenFormsLoad)
{
    // The lists lie beside the sound files, so "b.wav" and "sub/c.wav" resolve from this folder.
    const fs::path lists = dir / "music";
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before they are read.
    std::ofstream(lists / "relative.m3u") << "#EXTM3U\n#EXTINF:1,Über\nÜber naïve.wav\n#EXTINF:1,C\nsub/c.wav\n";
    std::ofstream(lists / "absolute.m3u") << "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,B\r\n" << files[1] << "\r\n";
    std::ofstream(lists / "v2.pls") << "[playlist]\nFile1=b.wav\nTitle1=B\nLength1=1\nFile2=" << files[2]
                                    << "\nTitle2=C\nLength2=-1\nNumberOfEntries=2\nVersion=2\n";
    for (const char* name : {"relative.m3u", "absolute.m3u", "v2.pls"})
        ASSERT_TRUE(list.ReadListFile((lists / name).string())) << name;
    // Each read appends to the list: two entries from the first file, one from the second and two
    // from the third give five.
    EXPECT_EQ(Paths(), (std::vector<std::string>{files[0], files[2], files[1], files[1], files[2]}));
    for (const std::string& p : Paths())
        EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(list.GetTrackList().GetTitle(0), "Über");
}
