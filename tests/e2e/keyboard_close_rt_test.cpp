// The whole program under the test display, driven by real key events
// (xdotool): a held N moves the main mixer's cross fader, Ctrl+S starts deck
// A's transport, and a close while the deck runs ends the program with status
// 0 within 3 s, also while the open-files dialog is up. What the windows show is read from the state the program
// writes when its shutdown begins.

#include "tests/support/deck_screen.h"
#include "tests/support/program_exit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_display_program.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using program_run::ReadState;
using x_windows::Output;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

class KeyboardCloseTest : public TestDisplayProgram {
protected:
    KeyboardCloseTest() : TestDisplayProgram("e2e-keys") {}

    // The program's threads now.
    static std::set<std::string> Threads(pid_t of)
    {
        std::set<std::string> ids;
        for (const auto& [id, sample] : program_exit::SampleThreads(of))
            ids.insert(id);
        return ids;
    }
    bool NewThread(const std::set<std::string>& before) const
    {
        for (const std::string& id : Threads(pid))
            if (!before.count(id))
                return true;
        return false;
    }

    // Waits until `own` of the program's own time has passed: wall time less
    // what the machine withheld from it, that is the spans any of its
    // threads or the X server's (which its key events come through) waited
    // in the run queue; `wallCap` in all at most.
    void HoldFor(std::chrono::milliseconds own, std::chrono::milliseconds wallCap = std::chrono::minutes(1)) const
    {
        using Ns = std::chrono::nanoseconds;
        const char* display = std::getenv("DISPLAY");
        static const pid_t xServer = display != nullptr ? program_exit::XServerPid(display) : -1;
        const auto sample = [&] {
            auto threads = program_exit::SampleThreads(pid);
            if (xServer > 0)
                for (const auto& [thread, t] : program_exit::SampleThreads(xServer))
                    threads["x" + thread] = t;
            return threads;
        };
        const Clock::time_point start = Clock::now();
        auto before = sample();
        std::vector<std::pair<Clock::time_point, Clock::time_point>> held;
        for (;;) {
            std::this_thread::sleep_for(5ms);
            const Clock::time_point now = Clock::now();
            const auto threads = sample();
            for (const auto& [thread, t] : threads) {
                const auto then = before.find(thread);
                const long long w = t.waited - (then != before.end() ? then->second.waited : 0);
                if (then != before.end() && w > 0)
                    held.emplace_back(std::max(start, now - Ns(w)), now);
            }
            for (const auto& [thread, t] : threads)
                before[thread] = t;
            std::sort(held.begin(), held.end());
            Clock::duration withheld{};
            Clock::time_point end = start;
            for (const auto& [from, to] : held) {
                const Clock::time_point a = std::max(from, end);
                if (to > a)
                    withheld += to - a;
                end = std::max(end, to);
            }
            if (now - start - withheld >= own || now - start >= wallCap)
                return;
        }
    }

    // A close request (SIGTERM, as at log-out) ends the program with status
    // 0 within 3 s of its own time: what a loaded machine withheld from it is
    // not counted.
    void CloseEndsWithStatusZero()
    {
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        const program_exit::Exit exit = program_exit::WaitForExit(pid, 3s);
        pid = -1;
        ASSERT_TRUE(exit.status.has_value()) << "still running 3 s after the close (" << exit.WallMs() << " ms, "
                                             << exit.WithheldMs() << " ms withheld)";
        EXPECT_EQ(*exit.status, 0) << "ended by a signal or with another status";
        EXPECT_LT(exit.Own(), 3s);
    }
};

TEST_F(KeyboardCloseTest, HeldAndPressedKeysDriveTheWindowsAndACloseEndsWithStatusZero)
{
    const fs::path track = folder / "tone.wav";
    ASSERT_TRUE(Shell("sox -q -n -r 44100 -b 16 -c 2 '" + track.string() + "' synth 30 sine 440 vol 0.3"));
    Start(track);
    const std::string window = x_windows::Display().WaitForWindow(pid, "^Main Mixer$", 10s);
    ASSERT_FALSE(window.empty()) << "no main mixer window";
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + window));

    // Key events reach the program late on a loaded machine, and a held key
    // steps only when the poll thread and the interface thread get to run:
    // the holds below last for the program's own time, not the wall clock's.
    // Its focus first: the keyboard reads nothing until the activation is
    // handled.
    HoldFor(300ms);

    // N held for 0.6 s of the program's own time: about 20 passes of the
    // 30 ms poll, 0.02 each. At most 2 s in all, 67 passes, so it stops well
    // short of the end.
    ASSERT_TRUE(Shell("xdotool keydown n"));
    HoldFor(600ms, 2s);
    ASSERT_TRUE(Shell("xdotool keyup n"));

    // Ctrl+S: deck A's platter starts and its reader runs. The modifier is
    // read when the handler runs, so Control stays down until the reader's
    // thread shows (or a generous time-out).
    const std::set<std::string> before = Threads(pid);
    ASSERT_TRUE(Shell("xdotool keydown ctrl"));
    ASSERT_TRUE(Shell("xdotool key s"));
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline && !NewThread(before))
        std::this_thread::sleep_for(10ms);
    HoldFor(200ms);
    ASSERT_TRUE(Shell("xdotool keyup ctrl"));
    HoldFor(500ms);

    ASSERT_NO_FATAL_FAILURE(CloseEndsWithStatusZero());

    const auto state = ReadState(StateFile());
    ASSERT_TRUE(state.count("crossFader")) << "no state written";
    // From -1: moved by whole steps, at least a few and short of the end.
    const double steps = (state.at("crossFader") + 1.0) / 0.02;
    EXPECT_GE(steps, 3.0);
    EXPECT_LT(state.at("crossFader"), 1.0);
    EXPECT_NEAR(steps, std::round(steps), 1e-3);
    EXPECT_EQ(state.at("deckAReaderRunning"), 1.0);
}

// The dialog is a child of the deck window on the stack of the code that
// waits for it: the close cancels it and lets that code return before the
// windows go.
TEST_F(KeyboardCloseTest, ACloseWhileTheOpenFilesDialogIsUpEndsWithStatusZero)
{
    const fs::path track = folder / "tone.wav";
    ASSERT_TRUE(Shell("sox -q -n -r 44100 -b 16 -c 2 '" + track.string() + "' synth 5 sine 440 vol 0.3"));
    Start(track);
    const x_windows::Display display;
    const std::string deck = display.WaitForWindow(pid, "^Deck A$", 10s);
    ASSERT_FALSE(deck.empty()) << "no deck A window";
    const std::set<std::string> before = display.Windows(pid, ".");
    // The eject button; the dialog comes after its delay.
    const x_windows::Geometry g = display.GeometryOf(deck);
    const auto [x, y] = DeckComponentCentre(0, 0, g.width, g.height, 46);
    display.X("mousemove --window " + deck + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    const std::string dialog = display.WaitForNewWindow(pid, before, "Open", 20s);
    ASSERT_FALSE(dialog.empty()) << "no open-files dialog";
    HoldFor(300ms);

    ASSERT_NO_FATAL_FAILURE(CloseEndsWithStatusZero());
    EXPECT_TRUE(ReadState(StateFile()).count("crossFader")) << "no state written";
}

} // namespace
