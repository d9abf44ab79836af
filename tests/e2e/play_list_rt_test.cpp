// The whole program under the test display: a user adds two files to deck
// A's play list through the real file dialog (typing their paths), double-
// clicks the first, closes the program, and after a restart both entries are
// still there with their lengths.

#include "decks/list_file_format.h"
#include "decks/list_file_io.h"

#include "tests/support/program_exit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kBinary = TENVO_BINARY_DIR "/tenvo";

std::string Shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

std::set<std::string> Lines(const std::string& text)
{
    std::set<std::string> out;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line))
        if (!line.empty())
            out.insert(line);
    return out;
}

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class F>
bool WaitFor(F done, std::chrono::milliseconds bound)
{
    const auto until = Clock::now() + bound;
    while (Clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

class PlayListWholeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        if (!fs::exists(kBinary) || std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no program or no xdotool";
        displayLock = open((fs::path(TENVO_BINARY_DIR) / "e2e-display.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                           0644);
        ASSERT_GE(displayLock, 0);
        const auto deadline = Clock::now() + 300s;
        while (flock(displayLock, LOCK_EX | LOCK_NB) != 0) {
            ASSERT_LT(Clock::now(), deadline) << "the display stayed taken";
            std::this_thread::sleep_for(20ms);
        }
        folder = fs::temp_directory_path() / ("tenvo-e2e-play-list-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "music");
    }
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!folder.empty())
            fs::remove_all(folder);
        if (displayLock >= 0)
            close(displayLock);
    }

    void Start(const std::string& label)
    {
        report = folder / ("report-" + label);
        errors = folder / ("stderr-" + label);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string text = *e;
            const std::string name = text.substr(0, text.find('='));
            if (name != "QT_QPA_PLATFORM" && name != "TENVO_STARTUP_REPORT" && name != "XDG_CONFIG_HOME" &&
                name != "XDG_DATA_HOME")
                env.push_back(text);
        }
        env.push_back("TENVO_STARTUP_REPORT=" + report.string());
        env.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
        env.push_back("XDG_DATA_HOME=" + (folder / "data").string());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(kBinary.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&pid, kBinary.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 15s)) << Slurp(errors);
    }
    std::string Window(const std::string& title)
    {
        const std::string ids =
            Shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '" + title + "' 2>/dev/null");
        return ids.substr(0, ids.find('\n'));
    }
    std::set<std::string> Windows()
    {
        return Lines(Shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    }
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
    void ClickAt(const std::string& window, double fx, double fy, int clicks = 1)
    {
        const std::string geometry = Shell("xdotool getwindowgeometry --shell " + window);
        int width = 0, height = 0;
        std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d", &width);
        std::sscanf(geometry.substr(geometry.find("HEIGHT=")).c_str(), "HEIGHT=%d", &height);
        const int x = static_cast<int>(fx * width), y = static_cast<int>(fy * height);
        std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                     std::to_string(y) + " click --repeat " + std::to_string(clicks) + " --delay 60 1")
                        .c_str());
    }

    fs::path folder, report, errors;
    pid_t pid = -1;
    int displayLock = -1;
};

} // namespace

TEST_F(PlayListWholeProgram, FilesAddedThroughTheDialogSurviveARestartWithTheirLengths)
{
    const std::vector<std::string> files = {(folder / "music" / "one.wav").string(),
                                            (folder / "music" / "two.wav").string()};
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + files[0] + "' synth 1.5 sine 440").c_str()), 0);
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + files[1] + "' synth 2.5 sine 440").c_str()), 0);

    Start("first");
    const std::string list = Window("^Deck A Play List");
    ASSERT_FALSE(list.empty()) << "no play list window";
    // Let the windows settle on the display before the first click.
    std::this_thread::sleep_for(1500ms);
    for (const std::string& file : files) {
        const std::set<std::string> before = Windows();
        // Add File: the second of the six buttons down the left edge.
        ClickAt(list, 0.05, 1.5 / 6.0);
        std::string dialog;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (const std::string& w : Windows())
                    if (!before.count(w))
                        dialog = w;
                return !dialog.empty();
            },
            10s))
            << "no file dialog";
        // On a busy machine the dialog may map before its name field takes
        // the keys; a user whose typing went nowhere selects the field's text
        // and types again.
        bool closed = false;
        for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
            std::this_thread::sleep_for(300ms);
            std::system(("xdotool windowfocus --sync " + dialog + " key ctrl+a type --delay 10 '" + file + "'").c_str());
            std::system(("xdotool windowfocus --sync " + dialog + " key Return").c_str());
            closed = WaitFor([&] { return !Windows().count(dialog); }, 5s);
        }
        ASSERT_TRUE(closed) << "the dialog stayed";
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
