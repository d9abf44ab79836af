// The window group under a real window manager: the whole program on a
// display of its own with openbox. Minimising the main mixer takes every
// program window off the screen; activating it again brings them all back.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (fgets(buffer.data(), buffer.size(), p))
            out += buffer.data();
        pclose(p);
    }
    return out;
}

bool HaveTool(const char* tool)
{
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

int Lines(const std::string& text)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.empty() ? 0 : 1;
    return n;
}

class WindowGroupWithWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("Xvfb") || !HaveTool("openbox") || !HaveTool("xdotool"))
            GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
        dir = fs::temp_directory_path() / ("tenvo-window-group-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
        const fs::path displayFile = dir / "display";
        xvfb = std::atoi(Shell("Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>'" + displayFile.string() +
                               "' >/dev/null 2>&1 & echo $!").c_str());
        std::string number;
        for (int i = 0; i < 100 && number.empty(); ++i) {
            std::this_thread::sleep_for(50ms);
            std::ifstream in(displayFile);
            std::getline(in, number);
        }
        ASSERT_FALSE(number.empty());
        display = ":" + number;
        wm = std::atoi(Shell("DISPLAY=" + display + " openbox >/dev/null 2>&1 & echo $!").c_str());
        std::this_thread::sleep_for(1s);
        program = std::atoi(Shell("cd '" + dir.string() + "' && DISPLAY=" + display + " XDG_CONFIG_HOME='" +
                                  (dir / "config").string() + "' XDG_DATA_HOME='" + (dir / "data").string() +
                                  "' QT_QPA_PLATFORM=xcb " TENVO_BINARY_DIR "/tenvo >/dev/null 2>'" +
                                  (dir / "stderr.txt").string() + "' & echo $!")
                                .c_str());
        ASSERT_GT(program, 0);
    }
    void TearDown() override
    {
        for (int pid : {program, wm, xvfb})
            if (pid > 0)
                kill(pid, SIGKILL);
        if (!dir.empty())
            fs::remove_all(dir);
    }
    std::string X(const std::string& args) const
    {
        return Shell("DISPLAY=" + display + " xdotool " + args + " 2>/dev/null");
    }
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
        return done();
    }
    fs::path dir;
    std::string display;
    int xvfb = -1, wm = -1, program = -1;
};

TEST_F(WindowGroupWithWindowManager, MinimiseOneAllFollowRestoreOneAllComeBack)
{
    ASSERT_TRUE(Within(15s, [&] { return !Visible("^Main Mixer$").empty() && !Visible("^Deck B$").empty(); }));
    std::this_thread::sleep_for(1s);
    const int shown = Lines(Visible("."));
    ASSERT_GE(shown, 4) << Visible(".");
    const std::string mixer = Visible("^Main Mixer$");
    const std::string mixerId = mixer.substr(0, mixer.find('\n'));

    X("windowminimize " + mixerId);
    // The main mixer asks for the group 750 ms after its own minimise.
    EXPECT_TRUE(Within(5s, [&] { return Visible("^Deck").empty(); })) << Visible(".");
    EXPECT_TRUE(Visible("^Main Mixer$").empty());

    X("windowactivate " + mixerId);
    EXPECT_TRUE(Within(5s, [&] { return Lines(Visible(".")) >= shown; })) << Visible(".");
    EXPECT_FALSE(Visible("^Deck A$").empty());
    EXPECT_FALSE(Visible("^Deck B$").empty());
}

} // namespace
