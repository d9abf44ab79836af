// The whole program under the test display, driven by real key and mouse
// events (xdotool) in deck A's play list: keys pressed in its list reach the
// keyboard commands ("2" puts deck A at a fifth of its track), and what is
// typed into its search field stays there ("4" would put it at three
// fifths). What the deck shows is read from the state the program writes
// when its shutdown begins.

#include "tests/support/program_run.h"
#include "tests/support/test_display_program.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using program_run::ReadState;
using x_windows::Output;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

class PlayListKeysTest : public TestDisplayProgram {
protected:
    PlayListKeysTest() : TestDisplayProgram("e2e-list-keys") {}

    std::optional<int> WaitForExit(std::chrono::milliseconds bound)
    {
        const std::optional<int> status = program_run::WaitForExit(pid, bound);
        pid = -1;
        return status;
    }
};

TEST_F(PlayListKeysTest, TheListForwardsKeysAndTheSearchFieldKeepsItsTyping)
{
    const fs::path track = folder / "tone.wav";
    ASSERT_TRUE(Shell("sox -q -n -r 44100 -b 16 -c 2 '" + track.string() + "' synth 30 sine 440 vol 0.3"));
    Start(track);
    const x_windows::Display display;
    const std::string id = display.WaitForWindow(pid, "^Deck A Play List", 10s);
    ASSERT_FALSE(id.empty()) << "no play list window";
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + id));
    ASSERT_GT(display.GeometryOf(id).width, 0);
    const auto click = [&](double fx, double fy) { return display.ClickIn(id, fx, fy); };
    // Into the list below its rows: a keyboard command.
    ASSERT_TRUE(click(0.5, 0.8));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(Shell("xdotool key 2"));
    std::this_thread::sleep_for(500ms);
    // Into the search field (the top row, right of Find:): typing.
    ASSERT_TRUE(click(0.5, 0.09));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(Shell("xdotool type --delay 30 'track 4'"));
    std::this_thread::sleep_for(500ms);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const std::optional<int> status = WaitForExit(5s);
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the close";
    EXPECT_EQ(*status, 0);
    const auto state = ReadState(StateFile());
    ASSERT_TRUE(state.count("deckAProgress")) << "no state written";
    EXPECT_NEAR(state.at("deckAProgress"), 0.2, 1e-9);
}

} // namespace
