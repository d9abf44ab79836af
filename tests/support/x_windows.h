#pragma once
// The program's windows on an X display, as a user sees and drives them:
// found by title with xdotool, measured, clicked and typed into; and a
// private X server (Xvfb, with a window manager when asked) for a test that
// needs a display of its own.

#include "tests/support/program_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace x_windows {

// What a shell command printed.
inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

inline bool HaveTool(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The text's lines that are not empty.
inline std::set<std::string> Lines(const std::string& text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.insert(line);
    return out;
}

inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A window's client area on the screen.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// One X display: `name` ":N", or "" for this process's DISPLAY.
class Display {
public:
    explicit Display(std::string name = {}) : m_name(std::move(name)) {}
    // The display's name as a DISPLAY value.
    std::string Name() const
    {
        if (!m_name.empty())
            return m_name;
        const char* own = std::getenv("DISPLAY");
        return own != nullptr ? own : "";
    }
    // A shell command on this display: what it printed.
    std::string Run(const std::string& command) const { return Output(Prefix() + command); }
    // xdotool with these arguments: what it printed (its complaints dropped).
    std::string X(const std::string& args) const { return Run("xdotool " + args + " 2>/dev/null"); }
    // xdotool with these arguments succeeded.
    bool XSucceeds(const std::string& args) const { return std::system((Prefix() + "xdotool " + args).c_str()) == 0; }

    // The program's visible windows whose title matches the regular
    // expression `title` ("" for any window, even one without a title).
    std::set<std::string> Windows(pid_t pid, const std::string& title = "") const
    {
        return Lines(X(Search(pid, title)));
    }
    // The first of them, "" when there is none.
    std::string Window(pid_t pid, const std::string& title) const { return FirstLine(X(Search(pid, title))); }
    // The first of them once there is one, looking every 50 ms for at most
    // `bound`; "" when none came.
    std::string WaitForWindow(pid_t pid, const std::string& title, std::chrono::milliseconds bound) const
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            const std::string w = Window(pid, title);
            if (!w.empty())
                return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // The first of the program's windows, not among `before`, whose title
    // starts with `prefix` (a tool tip that shows meanwhile is not it), once
    // one comes within `bound`; "" when none came.
    std::string WaitForNewWindow(pid_t pid, const std::set<std::string>& before, const std::string& prefix,
                                 std::chrono::milliseconds bound) const
    {
        std::string found;
        program_run::WaitFor(
            [&] {
                for (const std::string& w : Windows(pid, "."))
                    if (!before.count(w) && X("getwindowname " + w).rfind(prefix, 0) == 0)
                        found = w;
                return !found.empty();
            },
            bound);
        return found;
    }
    // Types text into a dialog and takes it with Return, until the dialog
    // goes. On a busy machine the dialog may map before its field takes the
    // keys; a user whose typing went nowhere selects the field's text and
    // types again: up to 4 tries, each given 5 s. `focus` is the xdotool
    // command that gives the dialog the keys: windowfocus on a display
    // without a window manager, windowactivate with one. False when the
    // dialog stayed.
    bool EnterIntoDialog(pid_t pid, const std::string& dialog, const std::string& text, const std::string& focus) const
    {
        bool closed = false;
        for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            X(focus + " --sync " + dialog + " key ctrl+a type --delay 10 '" + text + "'");
            X(focus + " --sync " + dialog + " key Return");
            closed = program_run::WaitFor([&] { return !Windows(pid, ".").count(dialog); },
                                          std::chrono::seconds(5));
        }
        return closed;
    }

    Geometry GeometryOf(const std::string& window) const
    {
        std::istringstream in(X("getwindowgeometry --shell " + window));
        Geometry g;
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int v = std::atoi(line.c_str() + eq + 1);
            if (key == "X")
                g.x = v;
            if (key == "Y")
                g.y = v;
            if (key == "WIDTH")
                g.width = v;
            if (key == "HEIGHT")
                g.height = v;
        }
        return g;
    }
    // A click at a point on the screen, once the pointer is there.
    void Click(int x, int y) const
    {
        X("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    // A click at fractions of a client area on the screen.
    void Click(const Geometry& g, double fx, double fy) const
    {
        Click(g.x + static_cast<int>(g.width * fx), g.y + static_cast<int>(g.height * fy));
    }
    // `clicks` clicks (60 ms apart) at fractions of the window's size, the
    // pointer placed relative to the window. False when the window had no
    // size or xdotool failed.
    bool ClickIn(const std::string& window, double fx, double fy, int clicks = 1) const
    {
        const Geometry g = GeometryOf(window);
        if (g.width <= 0 || g.height <= 0)
            return false;
        return XSucceeds("mousemove --window " + window + " " + std::to_string(static_cast<int>(fx * g.width)) + " " +
                         std::to_string(static_cast<int>(fy * g.height)) + " click --repeat " +
                         std::to_string(clicks) + " --delay 60 1 >/dev/null 2>&1");
    }

private:
    std::string Prefix() const { return m_name.empty() ? std::string() : "DISPLAY=" + m_name + " "; }
    static std::string Search(pid_t pid, const std::string& title)
    {
        return "search --all --onlyvisible --pid " + std::to_string(pid) +
               (title.empty() ? std::string() : " --name '" + title + "'");
    }

    std::string m_name;
};

// An X server of its own (Xvfb) of the given size, with a window manager
// (openbox) when asked; both end with it. Name() is "" when it did not come up.
class PrivateDisplay {
public:
    PrivateDisplay(int width, int height, const std::filesystem::path& folder, bool windowManager = false)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        m_xvfb = program_run::Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
                                    program_run::Environment({}), folder / "xvfb.log", fds[1]);
        close(fds[1]);
        // Xvfb writes the display's number once it takes connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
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
        if (end == std::string::npos) {
            Report(folder, "Xvfb gave no display number");
            return;
        }
        // The number comes once it listens; a client that connects is the proof.
        const std::string name = ":" + number.substr(0, end);
        if (!program_run::WaitFor(
                [&] {
                    return std::system(("DISPLAY=" + name + " xdotool getdisplaygeometry >/dev/null 2>&1").c_str()) ==
                           0;
                },
                std::chrono::seconds(10), std::chrono::milliseconds(100))) {
            Report(folder, "no client could connect to Xvfb's display " + name);
            return;
        }
        m_name = name;
        m_folder = folder;
        if (windowManager) {
            m_wm = program_run::Spawn({"openbox"}, program_run::Environment({{"DISPLAY", m_name}}),
                                      folder / "openbox.log");
            // Time for it to take the screen before any window maps.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay()
    {
        program_run::Kill(m_wm);
        if (!m_name.empty() && m_xvfb > 0 && program_run::Ended(m_xvfb))
            Report(m_folder, "Xvfb ended before the test did");
        program_run::Stop(m_xvfb, std::chrono::seconds(5));
    }
    const std::string& Name() const { return m_name; }
    Display On() const { return Display(m_name); }

private:
    // What went wrong, with Xvfb's log: its folder is gone once the test ends.
    static void Report(const std::filesystem::path& folder, const std::string& what)
    {
        std::ifstream log(folder / "xvfb.log");
        std::ostringstream text;
        text << log.rdbuf();
        std::printf("%s; Xvfb's log:\n%s\n", what.c_str(), text.str().c_str());
        std::fflush(stdout);
    }

    pid_t m_xvfb = -1, m_wm = -1;
    std::string m_name;
    std::filesystem::path m_folder;
};

} // namespace x_windows
