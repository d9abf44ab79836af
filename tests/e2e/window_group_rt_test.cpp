// The window group under a real window manager: the whole program on a
// display of its own with openbox. Minimising the main mixer takes every
// program window off the screen; activating it again brings them all back.

#include "tests/support/program_run.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using x_windows::HaveTool;

int Lines(const std::string& text) { return static_cast<int>(x_windows::Lines(text).size()); }

// Each test gets its own X server, window manager and program process, so no other test's windows
// can take the focus or enter the counts.
class WindowGroupWithWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("Xvfb") || !HaveTool("openbox") || !HaveTool("xdotool"))
            GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
        dir = program_run::TempFolder("window-group");
        fs::create_directories(dir / "config");
        // The display must be up before the program's environment is built, because DISPLAY takes
        // its name.
        screen.emplace(1280, 1024, dir, true);
        ASSERT_FALSE(screen->Name().empty());
        display = screen->On();
        program_run::Changes changes = program_run::PrivateFolders(dir);
        changes["DISPLAY"] = display.Name();
        changes["QT_QPA_PLATFORM"] = "xcb";
        program = program_run::Start(changes, dir / "stderr.txt", dir);
        ASSERT_GT(program, 0);
    }
    void TearDown() override
    {
        program_run::Kill(program);
        screen.reset();
        // TearDown also runs after SetUp has skipped or failed, when dir may still be empty.
        if (!dir.empty())
            fs::remove_all(dir);
    }
    std::string X(const std::string& args) const { return display.X(args); }
    // Window ids, one per line, or empty if none match. The title is a regular expression, so
    // "^Deck" finds both decks and "." any non-empty title. With --all a window must match both
    // pid and name; --onlyvisible leaves minimised ones out.
    std::string Visible(const std::string& title) const
    {
        return X("search --all --onlyvisible --pid " + std::to_string(program) + " --name '" + title + "'");
    }
    template <class F> bool Within(std::chrono::milliseconds bound, F&& done) const
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            if (done())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        // One last check, so a condition that came true during the final sleep still counts.
        return done();
    }
    fs::path dir;
    std::optional<x_windows::PrivateDisplay> screen;
    x_windows::Display display;
    pid_t program = -1;
};

TEST_F(WindowGroupWithWindowManager, MinimiseOneAllFollowRestoreOneAllComeBack)
{
    ASSERT_TRUE(Within(15s, [&] { return !Visible("^Main Mixer$").empty() && !Visible("^Deck B$").empty(); }));
    // The two windows awaited may appear before the others; the count taken next is the mark for
    // the restore.
    std::this_thread::sleep_for(1s);
    const int shown = Lines(Visible("."));
    ASSERT_GE(shown, 4) << Visible(".");
    const std::string mixer = Visible("^Main Mixer$");
    // The id is kept now, since a search for visible windows cannot find the mixer once it is
    // minimised.
    const std::string mixerId = mixer.substr(0, mixer.find('\n'));

    X("windowminimize " + mixerId);
    // The main mixer asks for the group 750 ms after its own minimise.
    EXPECT_TRUE(Within(5s, [&] { return Visible("^Deck").empty(); })) << Visible(".");
    EXPECT_TRUE(Visible("^Main Mixer$").empty());

    X("windowactivate " + mixerId);
    EXPECT_TRUE(Within(5s, [&] { return Lines(Visible(".")) >= shown; })) << Visible(".");
    // The count alone could be reached without the decks, so they are looked for by name.
    EXPECT_FALSE(Visible("^Deck A$").empty());
    EXPECT_FALSE(Visible("^Deck B$").empty());
}

} // namespace
