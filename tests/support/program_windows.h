#pragma once
// The whole program on an X display for a test's scope, driven as a user
// would: its windows found by title, measured, clicked, typed into and
// pictured. It gets a close request (SIGTERM, 3 s to end) when the scope
// ends.

#include "tests/support/program_run.h"
#include "tests/support/screenshot.h"
#include "tests/support/x_windows.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

class ProgramWindows {
public:
    using Geometry = x_windows::Geometry;

    // display: ":N", or "" for this process's DISPLAY (left as it is for the
    // program too).
    ProgramWindows(const std::string& display, program_run::Changes changes, const std::filesystem::path& stderrFile)
        : m_display(display), m_program(WithDisplay(display, std::move(changes)), stderrFile)
    {
    }
    pid_t Pid() const { return m_program.Pid(); }
    const x_windows::Display& Display() const { return m_display; }
    std::string X(const std::string& args) const { return m_display.X(args); }
    // The first visible window of the program with that title, "" when none
    // came within `bound`: as long as a start-up may take on a loaded machine.
    std::string Window(const std::string& title,
                       std::chrono::milliseconds bound = std::chrono::seconds(20)) const
    {
        std::string window = m_display.WaitForWindow(Pid(), "^" + title + "$", bound);
        if (window.empty() && m_program.RestartIfDisplayRefused())
            window = m_display.WaitForWindow(Pid(), "^" + title + "$", bound);
        return window;
    }
    // The tip of the day greets the user over the main mixer: closed with
    // Escape if it comes within `bound`, and waited out, so that a click meant
    // for the window below does not land on it.
    void CloseTipOfTheDay(std::chrono::milliseconds bound) const
    {
        const std::string tip = Window("Tip Of The Day", bound);
        if (tip.empty())
            return;
        X("windowfocus --sync " + tip + " key Escape");
        for (int i = 0; i < 30 && !Window("Tip Of The Day", std::chrono::milliseconds(100)).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Geometry GeometryOf(const std::string& window) const { return m_display.GeometryOf(window); }
    void Click(int x, int y) const { m_display.Click(x, y); }
    // A click at fractions of a window's client area.
    void Click(const Geometry& g, double fx, double fy) const { m_display.Click(g, fx, fy); }
    bool Screenshot(const Geometry& g, const std::filesystem::path& file) const
    {
        return screenshot::Save(m_display, g, file);
    }

private:
    static program_run::Changes WithDisplay(const std::string& display, program_run::Changes changes)
    {
        if (!display.empty())
            changes["DISPLAY"] = display;
        return changes;
    }

    x_windows::Display m_display;
    mutable program_run::Program m_program;
};
