// The whole program under the test display with the test sinks: noise is
// loaded into deck A through its eject button and the open-files dialog,
// played, and scratched with the mouse on the platter (xdotool). The main
// sink's monitor shows that the sound follows the platter: a backward drag is
// heard as the source reversed, and the deck plays on after the release.
// Screenshots of the deck window at both screen classes are kept under
// test-output/.

#include "decks/deck_layout.h"
#include "platform/window/screen_metrics.h"
#include "ui/layout.h"
#include "platform/window/window.h"
#include "tests/support/deck_screen.h"
#include "tests/support/program_run.h"
#include "tests/support/program_windows.h"
#include "tests/support/screenshot.h"
#include "tests/support/sound_capture.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sound_capture;

namespace {

using screenshot::OutputFolder;
using x_windows::HaveTool;

// The program on a display, its settings only in home (the default lists
// where they are).
ProgramWindows StartProgram(const std::string& display, const fs::path& home)
{
    program_run::Changes changes = program_run::PrivateFolders(home, false);
    changes["QT_QPA_PLATFORM"] = "xcb";
    return ProgramWindows(display, changes, home / "stderr.txt");
}

LayoutRect ComponentRect(const ProgramWindows::Geometry& g, int component)
{
    return DeckComponentRectIn(g.width, g.height, component);
}

std::pair<int, int> Centre(const ProgramWindows::Geometry& g, int component)
{
    return DeckComponentCentre(g.x, g.y, g.width, g.height, component);
}

class DeckScratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = WhyNoTestSinks())
            GTEST_SKIP() << why;
        if (!std::getenv("DISPLAY") || !HaveTool("xdotool") || !HaveTool("Xvfb") || !HaveTool("ffmpeg"))
            GTEST_SKIP() << "needs the test display, Xvfb, xdotool and ffmpeg";
        dir = program_run::TempFolder("deck-scratch");
    }
    void TearDown() override
    {
        if (dir.empty())
            return;
        // What the program said is the first clue to a failure by chance.
        if (HasFailure()) {
            std::ifstream err(dir / "stderr.txt");
            std::cout << "program's stderr:\n" << err.rdbuf() << std::endl;
        }
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(DeckScratch, TheSoundFollowsThePlatterUnderTheMouse)
{
    const fs::path file = dir / "noise.wav";
    ASSERT_EQ(std::system(("sox -D -q -n -r 44100 -b 16 -c 2 '" + file.string() +
                           "' synth 10 whitenoise vol 0.25").c_str()), 0);
    const std::vector<double> reference = WavLeft(file);
    // A scratch needs the platter in "Drag" mode; the stored default is "Drop".
    fs::create_directories(dir / "config" / "Orvane");
    std::ofstream(dir / "config" / "Orvane" / "Tenvo.conf") << "[Settings]\nturntableModeDeckA=Drag\n";
    const ProgramWindows program = StartProgram(std::getenv("DISPLAY"), dir);
    ASSERT_GT(program.Pid(), 0);
    const std::string deckA = program.Window("Deck A");
    ASSERT_FALSE(deckA.empty()) << "no deck A window";
    std::this_thread::sleep_for(1s);
    const ProgramWindows::Geometry g = program.GeometryOf(deckA);
    ASSERT_GT(g.width, 100) << program.X("getwindowname " + deckA) << program.X("getwindowgeometry " + deckA);
    EXPECT_TRUE(program.Screenshot(g, OutputFolder() / "deck-a-large-screen.png"));

    // The output device, as a user chooses it: the main mixer's "Options"
    // button (the top of the button group at its lower right in the large
    // layout: x 0.9..1, y 0.71..1, three high), then "Main" in the
    // configuration window's first chooser.
    const std::string mainMixer = program.Window("Main Mixer");
    ASSERT_FALSE(mainMixer.empty());
    program.CloseTipOfTheDay(3s);
    const ProgramWindows::Geometry m = program.GeometryOf(mainMixer);
    const std::string configureAt = std::to_string(m.x + m.width * 95 / 100) + " " +
                                    std::to_string(m.y + m.height * (71 * 6 + 29) / 600);
    program.X("mousemove --sync " + configureAt + " click 1");
    const std::string configure = program.Window("Tenvo Configuration", 5s);
    ASSERT_FALSE(configure.empty()) << "the main mixer's configuration button was not where it was";
    const ProgramWindows::Geometry c = program.GeometryOf(configure);
    // The main chooser's cell: x 0..0.44, y 0.14..0.28 of the window.
    program.X("mousemove --sync " + std::to_string(c.x + c.width * 22 / 100) + " " +
              std::to_string(c.y + c.height * 21 / 100) + " click 1");
    std::this_thread::sleep_for(500ms);
    program.X("type --delay 20 Main");
    program.X("key Return");
    std::this_thread::sleep_for(500ms);
    program.X("mousemove --sync " + configureAt + " click 1");
    std::this_thread::sleep_for(500ms);

    // The deck A level, the main volume and the deck B level (the upright
    // slides at x 0..0.1, 0.1..0.2 and 0.2..0.3 from y 0.21) are at their
    // minimum until stored settings exist: a click at the top takes each up.
    for (int tenth : {0, 1, 2})
        program.X("mousemove --sync " + std::to_string(m.x + m.width * (tenth * 10 + 5) / 100) + " " +
                  std::to_string(m.y + m.height * 21 / 100 + 2) + " click 1");
    EXPECT_TRUE(program.Screenshot(m, OutputFolder() / "main-mixer-set-up-for-the-deck.png"));

    // Eject: the open-files dialog comes after its delay; the path is typed in.
    const auto [ejectX, ejectY] = Centre(g, 46);
    program.X("mousemove --sync " + std::to_string(ejectX) + " " + std::to_string(ejectY) + " click 1");
    std::string dialog;
    for (int i = 0; i < 100 && dialog.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        const std::string all = program.X("search --onlyvisible --pid " + std::to_string(program.Pid()) + " --name '.'");
        std::istringstream in(all);
        std::string w;
        while (std::getline(in, w)) {
            const std::string name = program.X("getwindowname " + w);
            if (name.find("Deck") == std::string::npos && name.find("Mixer") == std::string::npos &&
                name.find("Tenvo") == std::string::npos && !name.empty() && name != "\n")
                dialog = w;
        }
    }
    ASSERT_FALSE(dialog.empty()) << "no open-files dialog";
    ASSERT_TRUE(program.Display().EnterIntoDialog(program.Pid(), dialog, file.string(), "windowfocus"))
        << "the dialog stayed";
    // The deck loads the file and starts the platter; then the needle goes down.
    std::this_thread::sleep_for(2500ms);
    Recorder rec("Main.monitor", dir / "main.raw");
    ASSERT_TRUE(platform::PumpUntil([&] { return rec.Flowing(); }, 5000ms));
    const auto [needleX, needleY] = Centre(g, 48);
    const long dropFrame = rec.Frames();
    program.X("mousemove --sync " + std::to_string(needleX) + " " + std::to_string(needleY) + " click 1");
    // The drag waits for the sound, however long a loaded machine takes to
    // start it, so that a silent drag below is the platter's fault and not a
    // late start; then the deck plays a second at speed before the touch.
    const auto dropped = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> heard;
    for (int i = 0; i < 100 && !heard; ++i) {
        std::this_thread::sleep_for(100ms);
        if (rec.HeardSince(dropFrame, 200))
            heard = std::chrono::steady_clock::now();
    }
    ASSERT_TRUE(heard) << "nothing was heard on the main sink within 10 s of the needle drop";
    std::printf("whole program, first sound %lld ms after the needle drop (to within 100 ms)\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(*heard - dropped).count()));
    std::this_thread::sleep_until(std::max(dropped + 2500ms, *heard + 1s));

    // A backward drag on the platter: a third of a turn, counter-clockwise, in about 1.2 s.
    const LayoutRect knob = ComponentRect(g, 57);
    const double cx = g.x + (knob.left + knob.right) / 2.0, cy = g.y + (knob.top + knob.bottom) / 2.0;
    const double radius = 0.35 * std::min(knob.Width(), knob.Height());
    std::string moves;
    const double start = -M_PI / 2;
    for (int i = 0; i <= 60; ++i) {
        const double a = start - i * (2 * M_PI * 0.33 / 60);
        moves += " mousemove " + std::to_string(static_cast<int>(cx + radius * std::cos(a))) + " " +
                 std::to_string(static_cast<int>(cy + radius * std::sin(a))) + (i == 0 ? " mousedown 1" : "") +
                 " sleep 0.02";
    }
    const long touchedAt = rec.Frames();
    program.X(moves);
    const long releasedAt = rec.Frames();
    program.X("mouseup 1");
    // Two seconds of the sink's time after the release, however late a
    // loaded machine delivers them.
    platform::PumpUntil([&] { return rec.Frames() >= releasedAt + 2 * kRecordRate; }, 8000ms);
    rec.Stop();
    EXPECT_TRUE(program.Screenshot(g, OutputFolder() / "deck-a-large-screen-played.png"));

    const std::vector<double> s = rec.Channel(0, "main");
    // The moments above, in the recording less the server's silences.
    const long touchFrame = rec.Kept(touchedAt), releaseFrame = rec.Kept(releasedAt);
    const long first = FirstSound(s, 0, 200.0);
    ASSERT_GE(first, 0) << "nothing was heard on the main sink";
    ASSERT_GT(first, rec.Kept(dropFrame) - kRecordRate / 10) << "sound before the needle drop";
    ASSERT_GT(static_cast<long>(s.size()), releaseFrame + kRecordRate);
    ASSERT_LT(first, touchFrame - kRecordRate / 2) << "the sound began only just before the drag";
    // The level just before the touch and over the drag: a drag heard as
    // silence after a loud play is the platter's, not the start's.
    std::printf("whole program, level %.0f in the 0.1 s before the touch, %.0f over the drag\n",
                Rms(s, touchFrame - kRecordRate / 10, kRecordRate / 10),
                Rms(s, touchFrame, std::max(1L, releaseFrame - touchFrame)));
    // Stretches inside the backward drag, run backwards, are stretches of the
    // source; run forwards they are not. The mouse moves in steps, so the
    // reversed play runs at a speed that wobbles around the drag's and matches
    // the source near 0.9, where noise against unrelated noise gives about
    // 0.15: 0.7 tells the two apart. The server's late periods (taken out of
    // the recording) may cut a stretch, so most of them, not all, must match.
    constexpr long kPiece = 1024;
    long where = 0;
    int reversedMatches = 0;
    double worstForward = 0.0;
    for (int k = 1; k <= 7; ++k) {
        const long at = touchFrame + (releaseFrame - touchFrame) * (k + 1) / 10;
        std::vector<double> piece(s.begin() + at, s.begin() + at + kPiece);
        std::vector<double> backwards(piece.rbegin(), piece.rend());
        const double asReversed = BestMatch(reference, 0, static_cast<long>(reference.size()), backwards, &where);
        const double asForward = BestMatch(reference, 0, static_cast<long>(reference.size()), piece, &where);
        std::printf("whole program, backward drag at %d0%%: %.3f against the reversed source, %.3f against the source\n",
                    k + 1, asReversed, asForward);
        reversedMatches += asReversed > 0.7 ? 1 : 0;
        worstForward = std::max(worstForward, asForward);
    }
    EXPECT_GE(reversedMatches, 4);
    EXPECT_LT(worstForward, 0.5);
    // Played on forwards after the release: most stretches from 0.5 s to
    // 1.5 s after it are stretches of the source (the server's late periods
    // may cut one, as above).
    int forwardMatches = 0, afterPieces = 0;
    for (int k = 0; k < 5; ++k) {
        const long at = releaseFrame + kRecordRate / 2 + k * kRecordRate / 4;
        if (at + kPiece > static_cast<long>(s.size()))
            break;
        ++afterPieces;
        std::vector<double> after(s.begin() + at, s.begin() + at + kPiece);
        forwardMatches += BestMatch(reference, 0, static_cast<long>(reference.size()), after, &where) > 0.9 ? 1 : 0;
    }
    EXPECT_GE(afterPieces, 3);
    EXPECT_GE(forwardMatches, 3) << "the deck does not play on forwards after the release";
}

// The deck window on a small screen, for the record.
TEST_F(DeckScratch, DeckWindowOnASmallScreen)
{
    x_windows::PrivateDisplay screen(800, 600, dir);
    ASSERT_FALSE(screen.Name().empty());
    {
        const ProgramWindows program = StartProgram(screen.Name(), dir);
        const std::string deckA = program.Window("Deck A");
        EXPECT_FALSE(deckA.empty());
        if (!deckA.empty()) {
            std::this_thread::sleep_for(1s);
            const ProgramWindows::Geometry g = program.GeometryOf(deckA);
            EXPECT_TRUE(program.Screenshot(g, OutputFolder() / "deck-a-small-screen.png"));
        }
    }
}

} // namespace
