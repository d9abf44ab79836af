// The whole program under the test display: it starts, shows its windows,
// and a close request ends it with status 0, again and again; also without a
// sound server; on a too old platform it says so and ends with status 1.

#include "tests/support/program_exit.h"
#include "tests/support/program_run.h"
#include "tests/support/screenshot.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using program_run::Environment;
using program_run::ReadFile;
using program_run::WaitForExit;
using x_windows::HaveTool;

struct Program {
    pid_t pid = -1;
    Clock::time_point started;
};

Program Spawn(const std::vector<std::string>& env, const fs::path& stderrFile)
{
    Program program;
    program.started = Clock::now();
    program.pid = program_run::Spawn({program_run::Binary()}, env, stderrFile);
    return program;
}

bool Exited(pid_t pid) { return program_run::Ended(pid); }

std::string RunCommand(const std::string& command) { return x_windows::Output(command); }

struct StartFigures {
    long long execToComplete = -1;  // measured here
    long long reported = -1;        // by the program, from its process start
    long long closeOwn = -1;        // the close, less the time withheld
    long long closeWall = -1;
};

class WholeProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        if (!fs::exists(program_run::Binary()))
            GTEST_SKIP() << "no program at " << program_run::Binary();
        // Key presses go to whichever window holds the focus, so runs of the
        // program on the shared display take turns.
        ASSERT_TRUE(displayLock.Take(300s)) << "the display stayed taken";
        folder = program_run::TempFolder(std::string("e2e-") +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        if (!folder.empty())
            fs::remove_all(folder);
    }

    std::map<std::string, std::optional<std::string>> BaseChanges(const fs::path& report)
    {
        // The test process itself runs on the offscreen platform; the program
        // must use the display.
        // Its settings go to the test's own folder.
        return {{"QT_QPA_PLATFORM", std::nullopt},
                {"TENVO_STARTUP_REPORT", report.string()},
                {"XDG_CONFIG_HOME", (folder / "config").string()}};
    }

    // Starts the program, waits for start-up to complete, optionally checks
    // the windows, closes it with signal (0: the Escape key on the root
    // dialog) and expects status 0 within 3 s.
    StartFigures StartAndClose(std::map<std::string, std::optional<std::string>> changes, int signal,
                               bool checkWindows, const std::string& label)
    {
        StartFigures figures;
        const fs::path report = folder / ("report-" + label);
        const fs::path errors = folder / ("stderr-" + label);
        fs::remove(report);
        auto all = BaseChanges(report);
        all.insert(changes.begin(), changes.end());
        Program program = Spawn(Environment(all), errors);
        EXPECT_GT(program.pid, 0) << label;
        if (program.pid <= 0)
            return figures;

        const auto deadline = program.started + 10s;
        while (!fs::exists(report) && Clock::now() < deadline && !Exited(program.pid))
            std::this_thread::sleep_for(2ms);
        figures.execToComplete =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - program.started).count();
        EXPECT_TRUE(fs::exists(report)) << label << ": start-up did not complete; stderr:\n"
                                        << ReadFile(errors);
        if (fs::exists(report))
            figures.reported = std::atoll(ReadFile(report).c_str());
        EXPECT_FALSE(Exited(program.pid)) << label << ": ended by itself; stderr:\n" << ReadFile(errors);

        if (checkWindows && HaveTool("xdotool")) {
            // The root dialog (parked out of sight, yet mapped) and the
            // program's main windows are on the display.
            // The X server maps them a moment after the program shows them.
            for (const char* title : {"Tenvo 1.2", "Main Mixer", "Headphones Mixer", "Deck A", "Deck B"}) {
                std::string windows;
                const auto mapDeadline = Clock::now() + 5s;
                do {
                    windows = RunCommand("xdotool search --onlyvisible --pid " + std::to_string(program.pid) +
                                         " --name '^" + title + "$' 2>/dev/null");
                    if (windows.empty())
                        std::this_thread::sleep_for(50ms);
                } while (windows.empty() && Clock::now() < mapDeadline);
                EXPECT_FALSE(windows.empty()) << "no window \"" << title << "\" on the display";
            }
        }
        if (checkWindows) {
            EXPECT_TRUE(screenshot::SaveScreen(screenshot::OutputFolder("e2e") / "startup.png"))
                << "no screenshot tool worked";
        }

        // A close request through the window: Escape on the root dialog,
        // once it is on the display (on a busy machine it may map a little
        // after start-up reports itself complete).
        std::string window;
        if (signal == 0) {
            // Other tests may run the program on the same display at the same time.
            const auto until = Clock::now() + 5s;
            do {
                window = RunCommand("xdotool search --onlyvisible --pid " + std::to_string(program.pid) +
                                    " --name '^Tenvo 1.2$' 2>/dev/null | head -n1");
                if (window.empty())
                    std::this_thread::sleep_for(50ms);
            } while (window.empty() && Clock::now() < until);
            EXPECT_FALSE(window.empty()) << label;
        }
        // The close request is made once the key is sent or the signal is
        // given; from then on the program must end within 3 s of its own
        // time: on a loaded machine its threads also wait in the run queue,
        // and that time the machine withheld is not the program's.
        if (signal == 0) {
            // Focus it and type the key, as a user would.
            const std::string id = window.substr(0, window.find('\n'));
            std::system(("xdotool windowfocus --sync " + id + " key Escape >/dev/null 2>&1").c_str());
        } else {
            kill(program.pid, signal);
        }
        const program_exit::Exit exit = program_exit::WaitForExit(program.pid, 3s);
        std::printf("%s: closed in %lld ms, %lld ms of it withheld by the machine\n", label.c_str(), exit.WallMs(),
                    exit.WithheldMs());
        EXPECT_TRUE(exit.status.has_value())
            << label << ": did not end within 3 s of its own time after the close request (" << exit.WallMs()
            << " ms in all, " << exit.WithheldMs() << " ms withheld)";
        if (exit.status) {
            EXPECT_EQ(*exit.status, 0) << label << "; stderr:\n" << ReadFile(errors);
        }
        EXPECT_LT(exit.Own(), 3s) << label << ": " << exit.WallMs() << " ms, " << exit.WithheldMs() << " ms withheld";
        figures.closeOwn = exit.OwnMs();
        figures.closeWall = exit.WallMs();
        return figures;
    }

    fs::path folder;
    program_run::DisplayLock displayLock;
};

void Summarise(const char* what, std::vector<long long> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    const long long median = values[values.size() / 2];
    std::printf("%s: median %lld ms, max %lld ms over %zu runs\n", what, median, values.back(),
                values.size());
    ::testing::Test::RecordProperty(std::string(what) + " median ms", std::to_string(median));
    ::testing::Test::RecordProperty(std::string(what) + " max ms", std::to_string(values.back()));
}

TEST_F(WholeProgramTest, StartsShowsItsWindowsAndClosesWithStatusZeroTwentyTimes)
{
    std::vector<long long> exec, reported, closeOwn, closeWall;
    for (int run = 0; run < 20 && !HasFailure(); ++run) {
        static const int kCloses[] = {SIGTERM, SIGINT, 0};
        const int close = kCloses[run % 3];
        if (close == 0 && !HaveTool("xdotool"))
            continue;
        const StartFigures figures = StartAndClose({}, close, run == 0, "run" + std::to_string(run));
        exec.push_back(figures.execToComplete);
        reported.push_back(figures.reported);
        closeOwn.push_back(figures.closeOwn);
        closeWall.push_back(figures.closeWall);
    }
    Summarise("exec to start-up complete", exec);
    Summarise("process start to start-up complete (reported)", reported);
    Summarise("close request to exit", closeWall);
    Summarise("close request to exit, less the time withheld", closeOwn);
}

TEST_F(WholeProgramTest, StartsAndClosesWithoutASoundServer)
{
    const fs::path empty = folder / "no-sound-server";
    fs::create_directories(empty);
    fs::permissions(empty, fs::perms::owner_all, fs::perm_options::replace);
    for (int run = 0; run < 3 && !HasFailure(); ++run)
        StartAndClose({{"PULSE_SERVER", std::nullopt},
                       {"XDG_RUNTIME_DIR", empty.string()},
                       {"PULSE_RUNTIME_PATH", empty.string()}},
                      SIGTERM, false, "silent" + std::to_string(run));
}

TEST_F(WholeProgramTest, TooOldSoundLayerSaysSoAndEndsWithStatusOne)
{
    const fs::path report = folder / "report";
    const fs::path errors = folder / "stderr";
    auto changes = BaseChanges(report);
    changes["TENVO_INJECT_PLATFORM"] = "old-sound-layer";
    changes["TENVO_SCRIPTED_DIALOGS"] = "1";
    Program program = Spawn(Environment(changes), errors);
    ASSERT_GT(program.pid, 0);
    const std::optional<int> status = WaitForExit(program.pid, 10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    const std::string shown = ReadFile(errors);
    EXPECT_NE(shown.find("dialog: You must have DirectX 9.0 or greater installed.\n"), std::string::npos)
        << shown;
    EXPECT_FALSE(fs::exists(report)) << "start-up must not complete";
}

} // namespace
