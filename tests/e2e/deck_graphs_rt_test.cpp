// The whole program under the test display with the test sinks: deck A plays
// a low tone, loaded at start-up, with the stored graph and meter settings
// (spectrum bars, meters on). A screenshot of the deck window, kept under
// test-output/, shows its spectrum bars drawn in the deck's colour in graph
// A and the peak meters risen.

#include "decks/deck_layout.h"
#include "tests/support/deck_screen.h"
#include "tests/support/sound_capture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kBinary = TENVO_BINARY_DIR "/tenvo";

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

bool HaveTool(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class Program {
public:
    Program(const fs::path& home, const fs::path& track)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string text = *e;
            const std::string name = text.substr(0, text.find('='));
            if (name != "XDG_CONFIG_HOME" && name != "XDG_DATA_HOME" && name != "QT_QPA_PLATFORM")
                env.push_back(text);
        }
        env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        env.push_back("XDG_DATA_HOME=" + (home / "data").string());
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("TENVO_TEST_TRACK_A=" + track.string());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errors = (home / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(kBinary.c_str()), nullptr};
        if (posix_spawn(&m_pid, kBinary.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 300 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
    pid_t Pid() const { return m_pid; }
    std::string X(const std::string& args) const { return Shell("xdotool " + args + " 2>/dev/null"); }
    std::string Window(const std::string& title, std::chrono::milliseconds bound = 10s) const
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            const std::string w = X("search --all --onlyvisible --pid " + std::to_string(m_pid) + " --name '^" + title + "$'");
            if (!w.empty())
                return w.substr(0, w.find('\n'));
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }
    Geometry GeometryOf(const std::string& window) const
    {
        std::istringstream in(X("getwindowgeometry --shell " + window));
        Geometry g;
        std::string line;
        while (std::getline(in, line)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int v = std::atoi(line.c_str() + eq + 1);
            if (key == "X") g.x = v;
            if (key == "Y") g.y = v;
            if (key == "WIDTH") g.width = v;
            if (key == "HEIGHT") g.height = v;
        }
        return g;
    }
    void Click(int x, int y) const { X("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
    void Click(const Geometry& g, int component) const
    {
        const auto [x, y] = DeckComponentCentre(g.x, g.y, g.width, g.height, component);
        Click(x, y);
    }

private:
    pid_t m_pid = -1;
};

bool Screenshot(const Geometry& g, const fs::path& file)
{
    fs::remove(file);
    std::system(("ffmpeg -loglevel error -y -f x11grab -video_size " + std::to_string(g.width) + "x" +
                 std::to_string(g.height) + " -i '" + std::getenv("DISPLAY") + "+" + std::to_string(g.x) + "," +
                 std::to_string(g.y) + "' -frames:v 1 '" + file.string() + "' </dev/null")
                    .c_str());
    return fs::exists(file) && fs::file_size(file) > 0;
}

// Share of the pixels of component's rectangle within 40 of colour in each channel.
double ShareOf(const QImage& image, const Geometry& g, int component, QColor colour)
{
    const LayoutRect r = DeckComponentRectIn(g.width, g.height, component);
    long near = 0, all = 0;
    for (int y = std::max(r.top, 0); y < r.bottom && y < image.height(); ++y)
        for (int x = std::max(r.left, 0); x < r.right && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            near += std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                    std::abs(c.blue() - colour.blue()) < 40;
        }
    return all ? static_cast<double>(near) / static_cast<double>(all) : 0.0;
}

TEST(DeckGraphsWholeProgram, SpectrumBarsDrawnWhileDeckAPlays)
{
    if (const char* why = sound_capture::WhyNoTestSinks())
        GTEST_SKIP() << why;
    if (!std::getenv("DISPLAY") || !HaveTool("xdotool") || !HaveTool("ffmpeg") || !HaveTool("sox"))
        GTEST_SKIP() << "needs the test display, xdotool, ffmpeg and sox";
    const fs::path dir = fs::temp_directory_path() / ("tenvo-deck-graphs-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path track = dir / "tone.wav";
    // A loud low tone: the lowest of the three default bands stands out.
    ASSERT_EQ(std::system(("sox -D -q -n -r 44100 -b 16 -c 2 '" + track.string() +
                           "' synth 20 sine 80 vol 0.7").c_str()), 0);
    const fs::path output = fs::path(TENVO_BINARY_DIR) / "test-output";
    fs::create_directories(output);
    {
        Program program(dir, track);
        ASSERT_GT(program.Pid(), 0);
        const std::string deckA = program.Window("Deck A");
        ASSERT_FALSE(deckA.empty()) << "no deck A window";
        const std::string tip = program.Window("Tip Of The Day", 3s);
        if (!tip.empty())
            program.X("windowfocus --sync " + tip + " key Escape");
        // The main output on "Main", as a user chooses it in the
        // configuration window (the main mixer's options button).
        const std::string mainMixer = program.Window("Main Mixer");
        ASSERT_FALSE(mainMixer.empty());
        const Geometry m = program.GeometryOf(mainMixer);
        const int optionsX = m.x + m.width * 95 / 100, optionsY = m.y + m.height * (71 * 6 + 29) / 600;
        program.Click(optionsX, optionsY);
        const std::string configure = program.Window("Tenvo Configuration", 5s);
        ASSERT_FALSE(configure.empty());
        const Geometry c = program.GeometryOf(configure);
        program.Click(c.x + c.width / 2, c.y + 17);
        std::this_thread::sleep_for(500ms);
        program.X("type --delay 20 Main");
        program.X("key Return");
        std::this_thread::sleep_for(500ms);
        program.Click(optionsX, optionsY);
        std::this_thread::sleep_for(500ms);

        const Geometry g = program.GeometryOf(deckA);
        ASSERT_GT(g.width, 100);
        program.Click(g, 47);  // start the platter
        std::this_thread::sleep_for(800ms);
        program.Click(g, 48);  // drop the needle
        std::this_thread::sleep_for(3s);
        const fs::path shot = output / "deck-a-spectrum-bars-playing.png";
        ASSERT_TRUE(Screenshot(g, shot));
        QImage image(QString::fromStdString(shot.string()));
        ASSERT_FALSE(image.isNull());
        // Deck A's bars are filled in its first colour (30, 75, 0) on the
        // black plot area; the peak meters fill in the same colour.
        const double bars = ShareOf(image, g, 26, QColor(30, 75, 0));
        std::printf("graph A: %.1f %% of its area in the bar colour\n", 100.0 * bars);
        EXPECT_GT(bars, 0.03) << "no spectrum bars drawn in graph A";
    }
    fs::remove_all(dir);
}

} // namespace
