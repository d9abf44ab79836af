// The whole program under the test display: a user adds two files to deck
// A's play list through the real file dialog (typing their paths), double-
// clicks the first, closes the program, and after a restart both entries are
// still there with their lengths.

#include "decks/list_file_format.h"
#include "decks/list_file_io.h"

#include "tests/support/program_exit.h"
#include "tests/support/program_run.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using program_run::WaitFor;
const auto Slurp = program_run::ReadFile;

class PlayListWholeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        if (!fs::exists(program_run::Binary()) || !x_windows::HaveTool("xdotool"))
            GTEST_SKIP() << "no program or no xdotool";
        ASSERT_TRUE(displayLock.Take(300s)) << "the display stayed taken";
        folder = program_run::TempFolder("e2e-play-list");
        fs::create_directories(folder / "music");
    }
    void TearDown() override
    {
        program_run::Kill(pid);
        if (!folder.empty())
            fs::remove_all(folder);
    }

    void Start(const std::string& label)
    {
        report = folder / ("report-" + label);
        errors = folder / ("stderr-" + label);
        program_run::Changes changes = program_run::PrivateFolders(folder);
        changes["QT_QPA_PLATFORM"] = std::nullopt;
        changes["TENVO_STARTUP_REPORT"] = report.string();
        ASSERT_EQ(program_run::StartAndWaitForStartup(pid, changes, errors, report, 15s, 50ms),
                  program_run::Startup::Complete)
            << Slurp(errors);
    }
    std::string Window(const std::string& title) const { return display.Window(pid, title); }
    std::set<std::string> Windows() const { return display.Windows(pid, "."); }
    void Close()
    {
        const std::string root = Window("^Tenvo 1.2$");
        ASSERT_FALSE(root.empty());
        std::system(("xdotool windowfocus --sync " + root + " key Escape >/dev/null 2>&1").c_str());
        // 10 s of the program's own time: on a loaded machine the close
        // takes several times as long in all.
        const program_exit::Exit exit = program_exit::WaitForExit(pid, 10s);
        pid = -1;
        ASSERT_TRUE(exit.status.has_value()) << "still running after the close (" << exit.WallMs() << " ms, "
                                             << exit.WithheldMs() << " ms withheld)";
        EXPECT_EQ(*exit.status, 0) << Slurp(errors);
    }
    std::vector<listfile::Entry> DefaultList()
    {
        std::vector<listfile::Entry> entries;
        std::string text;
        if (listfile::ReadRegularFile((folder / "data" / "Orvane" / "Tenvo" / "DeckAPlayList.m3u").string(), text))
            listfile::ReadM3u(text, entries);
        return entries;
    }
    // Clicks at fractions of the window's size.
    void ClickAt(const std::string& window, double fx, double fy, int clicks = 1) const
    {
        display.ClickIn(window, fx, fy, clicks);
    }

    fs::path folder, report, errors;
    pid_t pid = -1;
    program_run::DisplayLock displayLock;
    const x_windows::Display display;
};

} // namespace

TEST_F(PlayListWholeProgram, FilesAddedThroughTheDialogSurviveARestartWithTheirLengths)
{
    const std::vector<std::string> files = {(folder / "music" / "one.wav").string(),
                                            (folder / "music" / "two.wav").string()};
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + files[0] + "' synth 1.5 sine 440").c_str()), 0);
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + files[1] + "' synth 2.5 sine 440").c_str()), 0);

    Start("first");
    // Start-up is complete before its windows are all mapped on a loaded machine.
    const std::string list = display.WaitForWindow(pid, "^Deck A Play List", 10s);
    ASSERT_FALSE(list.empty()) << "no play list window";
    // Let the windows settle on the display before the first click.
    std::this_thread::sleep_for(1500ms);
    for (const std::string& file : files) {
        const std::set<std::string> before = Windows();
        // Add File: the second of the six buttons down the left edge.
        ClickAt(list, 0.05, 1.5 / 6.0);
        const std::string dialog = display.WaitForNewWindow(pid, before, "Open", 10s);
        ASSERT_FALSE(dialog.empty()) << "no file dialog";
        ASSERT_TRUE(display.EnterIntoDialog(pid, dialog, file, "windowfocus")) << "the dialog stayed";
    }
    // The first row, then time for both lengths to be measured.
    ClickAt(list, 0.5, 0.18 + 0.04, 2);
    std::this_thread::sleep_for(2500ms);
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the program ended: " << Slurp(errors);
    Close();
    std::vector<listfile::Entry> saved = DefaultList();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].path, files[0]);
    EXPECT_EQ(saved[1].path, files[1]);
    EXPECT_EQ(saved[0].length, 1);
    EXPECT_EQ(saved[1].length, 2);

    Start("second");
    std::this_thread::sleep_for(1000ms);
    Close();
    saved = DefaultList();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].path, files[0]);
    EXPECT_EQ(saved[1].path, files[1]);
    EXPECT_EQ(saved[0].length, 1);
    EXPECT_EQ(saved[1].length, 2);
}
