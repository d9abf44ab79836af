#pragma once
// Pictures of what a test showed, kept under the build's test-output/
// folder for people to look at.

#include "platform/controls/graph3d_view.h"
#include "tests/support/x_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace screenshot {

// test-output/ (or a folder in it) in the build folder, made when missing.
inline std::filesystem::path OutputFolder(const std::string& sub = "")
{
    std::filesystem::path folder = std::filesystem::path(TENVO_BINARY_DIR) / "test-output";
    if (!sub.empty())
        folder /= sub;
    std::filesystem::create_directories(folder);
    return folder;
}

// This process's windows handle their events (and draw) for ms before a
// picture is taken of them.
inline void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// This process's events are handled until the window is on screen and drawn,
// its 3D surfaces included (their first draw on a software renderer takes a
// while, and the picture comes with the second: the first after a show only
// takes the window's size), at most boundMs. True when it was.
inline bool WaitUntilPainted(QWidget* window, int boundMs = 10000)
{
    auto drawn = [window] {
        QWindow* handle = window->window()->windowHandle();
        if (!window->isVisible() || !handle || !handle->isExposed())
            return false;
        for (const platform::Graph3DView* view : platform::Graph3DView::ViewsIn(window))
            if (view->isVisible() && platform::Graph3DView::OpenGLAvailable() && view->Stats().draws < 2)
                return false;
        return true;
    };
    QElapsedTimer t;
    t.start();
    while (!drawn() && t.elapsed() < boundMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The paints that followed the last draw.
    QApplication::processEvents(QEventLoop::AllEvents);
    return drawn();
}

// The rectangle g of the display into file (ffmpeg's X11 grab). True when a
// picture was written.
inline bool Save(const x_windows::Display& display, const x_windows::Geometry& g, const std::filesystem::path& file)
{
    std::filesystem::remove(file);
    std::system(("ffmpeg -loglevel error -y -f x11grab -video_size " + std::to_string(g.width) + "x" +
                 std::to_string(g.height) + " -i '" + display.Name() + "+" + std::to_string(g.x) + "," +
                 std::to_string(g.y) + "' -frames:v 1 '" + file.string() + "' </dev/null")
                    .c_str());
    return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
}

// The whole of this process's display, with whichever standard tool there is.
inline bool SaveScreen(const std::filesystem::path& file)
{
    using x_windows::HaveTool;
    const char* display = std::getenv("DISPLAY");
    std::filesystem::remove(file);
    if (HaveTool("xwd") && HaveTool("convert"))
        std::system(("xwd -root -silent | convert xwd:- '" + file.string() + "' 2>/dev/null").c_str());
    else if (HaveTool("import"))
        std::system(("import -window root '" + file.string() + "' 2>/dev/null").c_str());
    else if (HaveTool("ffmpeg") && display != nullptr)
        std::system(("ffmpeg -loglevel error -y -f x11grab -i '" + std::string(display) + "' -frames:v 1 '" +
                     file.string() + "' </dev/null")
                        .c_str());
    return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
}

} // namespace screenshot
