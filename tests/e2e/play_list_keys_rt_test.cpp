// The whole program under the test display, driven by real key and mouse
// events (xdotool) in deck A's play list: keys pressed in its list reach the
// keyboard commands ("2" puts deck A at a fifth of its track), and what is
// typed into its search field stays there ("4" would put it at three
// fifths). What the deck shows is read from the state the program writes
// when its shutdown begins.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

std::map<std::string, double> ReadState(const fs::path& file)
{
    std::map<std::string, double> state;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            state[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
    }
    return state;
}

class PlayListKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        if (!fs::exists(kBinary))
            GTEST_SKIP() << "no program at " << kBinary;
        if (!Shell("command -v xdotool >/dev/null 2>&1"))
            GTEST_SKIP() << "no xdotool";
        // Key events go to the focused window: runs on the display take turns.
        lock = open((fs::path(TENVO_BINARY_DIR) / "e2e-display.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        folder = fs::temp_directory_path() / ("tenvo-e2e-list-keys-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!folder.empty())
            fs::remove_all(folder);
        if (lock >= 0)
            close(lock);
    }

    void Start(const fs::path& track)
    {
        std::vector<std::string> env;
        const std::map<std::string, std::string> set = {
            {"TENVO_TEST_TRACK_A", track.string()},
            {"TENVO_STATE_REPORT", (folder / "state.txt").string()},
            {"TENVO_STARTUP_REPORT", (folder / "started.txt").string()},
            {"XDG_CONFIG_HOME", (folder / "config").string()},
            {"XDG_DATA_HOME", (folder / "data").string()},
        };
        for (char** e = environ; *e; ++e) {
            const std::string text = *e;
            const std::string name = text.substr(0, text.find('='));
            if (name != "QT_QPA_PLATFORM" && !set.count(name))
                env.push_back(text);
        }
        for (const auto& [name, value] : set)
            env.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char* argv[] = {const_cast<char*>(kBinary.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&pid, kBinary.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        const auto deadline = Clock::now() + 60s;
        while (!fs::exists(folder / "started.txt")) {
            ASSERT_LT(Clock::now(), deadline) << "start-up did not complete";
            ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the program ended during start-up";
            std::this_thread::sleep_for(20ms);
        }
    }
    std::optional<int> WaitForExit(std::chrono::milliseconds bound)
    {
        const auto deadline = Clock::now() + bound;
        int status = 0;
        while (Clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    int lock = -1;
    pid_t pid = -1;
    fs::path folder;
};

TEST_F(PlayListKeysTest, TheListForwardsKeysAndTheSearchFieldKeepsItsTyping)
{
    const fs::path track = folder / "tone.wav";
    ASSERT_TRUE(Shell("sox -q -n -r 44100 -b 16 -c 2 '" + track.string() + "' synth 30 sine 440 vol 0.3"));
    Start(track);
    const std::string window = Output("xdotool search --onlyvisible --name '^Deck A Play List' | head -n1");
    ASSERT_FALSE(window.empty()) << "no play list window";
    const std::string id = window.substr(0, window.find('\n'));
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + id));
    const std::string geometry = Output("xdotool getwindowgeometry --shell " + id);
    int width = 0, height = 0;
    std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d", &width);
    std::sscanf(geometry.substr(geometry.find("HEIGHT=")).c_str(), "HEIGHT=%d", &height);
    ASSERT_GT(width, 0);
    const auto click = [&](double fx, double fy) {
        return Shell("xdotool mousemove --window " + id + " " + std::to_string(static_cast<int>(fx * width)) + " " +
                     std::to_string(static_cast<int>(fy * height)) + " click 1");
    };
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
    const auto state = ReadState(folder / "state.txt");
    ASSERT_TRUE(state.count("deckAProgress")) << "no state written";
    EXPECT_NEAR(state.at("deckAProgress"), 0.2, 1e-9);
}

} // namespace
