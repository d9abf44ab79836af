// The whole program on its own virtual screens of 1280 x 1024 and 800 x 600:
// both mixers open laid out, every visible control lies inside its window
// and no two overlap, read from the real X windows (each control is a native
// window here), at start and after the windows are resized. Screenshots go
// to build/test-output/e2e/.

#include <gtest/gtest.h>

#include <chrono>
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
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kBinary = TENVO_BINARY_DIR "/tenvo";

fs::path OutputFolder()
{
    fs::path folder = fs::path(TENVO_BINARY_DIR) / "test-output" / "e2e";
    fs::create_directories(folder);
    return folder;
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

bool HaveTool(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd,
            const fs::path& stderrFile)
{
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 3);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + 5s;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

std::vector<std::string> Environment(const std::map<std::string, std::optional<std::string>>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (!changes.count(text.substr(0, text.find('='))))
            result.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value)
            result.push_back(name + "=" + *value);
    return result;
}

struct XRect {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

// A private X server of the given size.
struct Display {
    Display(int width, int height, const fs::path& folder)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        pid = Spawn({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
                    Environment({}), fds[1], folder / "xvfb.log");
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 100) > 0) {
                char c[16];
                const ssize_t n = read(fds[0], c, sizeof c);
                if (n <= 0)
                    break;
                number.append(c, static_cast<std::size_t>(n));
            }
        }
        close(fds[0]);
        const std::size_t end = number.find('\n');
        if (end != std::string::npos) {
            number.resize(end);
            name = ":";
            name += number;
        }
    }
    ~Display() { Stop(pid); }
    std::string Run(const std::string& command) const { return RunCommand("DISPLAY=" + name + " " + command); }

    pid_t pid = -1;
    std::string name;
};

// Geometry of a window and its map state, from xwininfo.
std::optional<XRect> WindowInfo(const Display& display, const std::string& id, bool* viewable)
{
    const std::string info = display.Run("xwininfo -id " + id + " 2>/dev/null");
    XRect r;
    r.id = id;
    // "  Label: number" lines.
    const auto field = [&](const std::string& label) -> std::optional<int> {
        const std::size_t at = info.find("  " + label + ":");
        if (at == std::string::npos)
            return std::nullopt;
        try {
            return std::stoi(info.substr(at + label.size() + 3));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const auto x = field("Relative upper-left X"), y = field("Relative upper-left Y"), w = field("Width"),
               h = field("Height");
    if (!x || !y || !w || !h)
        return std::nullopt;
    r.x = *x;
    r.y = *y;
    r.width = *w;
    r.height = *h;
    if (viewable)
        *viewable = info.find("Map State: IsViewable") != std::string::npos;
    return r;
}

std::vector<std::string> Children(const Display& display, const std::string& id)
{
    std::vector<std::string> ids;
    std::istringstream lines(display.Run("xwininfo -children -id " + id + " 2>/dev/null"));
    std::string line;
    bool inList = false;
    while (std::getline(lines, line)) {
        if (line.find("child") != std::string::npos && line.find(':') != std::string::npos) {
            inList = true;
            continue;
        }
        const std::size_t start = line.find_first_not_of(' ');
        if (inList && start != std::string::npos && line.compare(start, 2, "0x") == 0)
            ids.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return ids;
}

std::string FindWindow(const Display& display, pid_t pid, const std::string& title)
{
    const std::string out = display.Run("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                                        title + "$' 2>/dev/null | head -n1");
    if (out.empty())
        return {};
    std::ostringstream hex;
    hex << "0x" << std::hex << std::stoul(out);
    return hex.str();
}

// Every visible control inside the window and no two overlapping.
void CheckWindow(const Display& display, const std::string& window, const std::string& label, int minimumControls)
{
    SCOPED_TRACE(label);
    const std::optional<XRect> frame = WindowInfo(display, window, nullptr);
    ASSERT_TRUE(frame) << "window " << window << " gone";
    std::vector<XRect> shown;
    for (const std::string& child : Children(display, window)) {
        bool viewable = false;
        const std::optional<XRect> r = WindowInfo(display, child, &viewable);
        if (r && viewable && r->width > 0 && r->height > 0)
            shown.push_back(*r);
    }
    EXPECT_GE(static_cast<int>(shown.size()), minimumControls)
        << display.Run("xwininfo -children -id " + window + " 2>&1");
    for (const XRect& r : shown) {
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= frame->width && r.y + r.height <= frame->height)
            << r.id << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height << " outside "
            << frame->width << "x" << frame->height;
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const XRect& a = shown[i];
            const XRect& b = shown[j];
            const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                                 b.y < a.y + a.height;
            EXPECT_FALSE(overlap) << a.id << " (" << a.x << "," << a.y << " " << a.width << "x" << a.height
                                  << ") overlaps " << b.id << " (" << b.x << "," << b.y << " " << b.width << "x"
                                  << b.height << ")";
        }
    }
}

bool Screenshot(const Display& display, int width, int height, const fs::path& file)
{
    fs::remove(file);
    display.Run("ffmpeg -loglevel error -y -f x11grab -video_size " + std::to_string(width) + "x" +
                std::to_string(height) + " -i " + display.name + " -frames:v 1 '" + file.string() +
                "' </dev/null");
    return fs::exists(file) && fs::file_size(file) > 0;
}

class MixerWindowsTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(MixerWindowsTest, ControlsInsideTheirWindowsAndApartAtStartAndAfterResize)
{
    const auto [width, height] = GetParam();
    if (!fs::exists(kBinary))
        GTEST_SKIP() << "no program at " << kBinary;
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool", "ffmpeg"})
        if (!HaveTool(tool))
            GTEST_SKIP() << "no " << tool;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const fs::path folder = fs::temp_directory_path() / ("tenvo-mixers-" + size + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    Display display(width, height, folder);
    ASSERT_FALSE(display.name.empty()) << ReadFile(folder / "xvfb.log");
    const fs::path report = folder / "report";
    const pid_t program = Spawn({kBinary},
                                Environment({{"QT_QPA_PLATFORM", std::nullopt},
                                             {"DISPLAY", display.name},
                                             {"QT_USE_NATIVE_WINDOWS", "1"},
                                             {"TENVO_STARTUP_REPORT", report.string()},
                                             {"XDG_CONFIG_HOME", (folder / "config").string()}}),
                                -1, folder / "stderr");
    ASSERT_GT(program, 0);
    const auto deadline = Clock::now() + 20s;
    while (!fs::exists(report) && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(report)) << ReadFile(folder / "stderr");
    std::this_thread::sleep_for(500ms);

    const std::string mixer = FindWindow(display, program, "Main Mixer");
    const std::string phones = FindWindow(display, program, "Headphones Mixer");
    EXPECT_FALSE(mixer.empty());
    EXPECT_FALSE(phones.empty());
    EXPECT_TRUE(Screenshot(display, width, height, OutputFolder() / ("mixers-" + size + ".png")));
    const bool small = width <= 800 || height <= 600;
    if (!mixer.empty())
        CheckWindow(display, mixer, "main mixer at " + size, small ? 25 : 60);
    if (!phones.empty())
        CheckWindow(display, phones, "headphones mixer at " + size, 9);

    // Bigger and then smaller than they opened.
    for (const double scale : {1.4, 0.8}) {
        for (const std::string& window : {mixer, phones}) {
            if (window.empty())
                continue;
            const std::optional<XRect> r = WindowInfo(display, window, nullptr);
            ASSERT_TRUE(r);
            display.Run("xdotool windowsize " + window + " " + std::to_string(static_cast<int>(r->width * scale)) +
                        " " + std::to_string(static_cast<int>(r->height * scale)));
        }
        std::this_thread::sleep_for(700ms);
        const std::string step = size + "-resized-" + std::to_string(static_cast<int>(scale * 10));
        EXPECT_TRUE(Screenshot(display, width, height, OutputFolder() / ("mixers-" + step + ".png")));
        if (!mixer.empty())
            CheckWindow(display, mixer, "main mixer " + step, small ? 25 : 60);
        if (!phones.empty())
            CheckWindow(display, phones, "headphones mixer " + step, 9);
    }
    Stop(program);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Screens, MixerWindowsTest,
                         ::testing::Values(std::make_pair(1280, 1024), std::make_pair(800, 600)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
