/*
 * Answers size queries from the metrics fixed by SetScreenMetrics, else from the primary screen,
 * else from the values last read there. Qt is asked on the user-interface thread alone; other
 * threads get the cached copy, which holds the struct's defaults until a first read. One mutex
 * guards both the fixed and the cached set.
 */
#include "platform/window/screen_metrics.h"

#include "platform/window/window.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <mutex>
#include <optional>

namespace platform {
namespace {

std::mutex g_mutex;
std::optional<ScreenMetrics> g_fixed;
ScreenMetrics g_lastRead;  // the screen's, as last read on the user-interface thread

ScreenMetrics ReadScreen()
{
    ScreenMetrics metrics;
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    if (!screen)
        return metrics;
    const QRect area = screen->availableGeometry();
    if (area.width() <= 0 || area.height() <= 0)
        return metrics;
    // Win32 counts the full-screen height without the caption bar (caption + border).
    metrics.fullScreenWidth = area.width();
    // An area 768 high with an 18 pixel caption gives 768 - 19 = 749; a very low screen still
    // gives 1.
    metrics.fullScreenHeight = std::max(1, area.height() - (metrics.captionHeight + 1));
    return metrics;
}

} // namespace

ScreenMetrics GetScreenMetrics()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_fixed)
            return *g_fixed;
        if (!IsUiThread())
            return g_lastRead;
    }
    // Read without the lock, so other threads do not wait while Qt is asked.
    const ScreenMetrics metrics = ReadScreen();
    std::lock_guard lock(g_mutex);
    g_lastRead = metrics;
    // Fixed metrics may have been set while the lock was free, and they win.
    return g_fixed ? *g_fixed : metrics;
}

int GetSystemMetrics(int index)
{
    const ScreenMetrics m = GetScreenMetrics();
    switch (index) {
    case SM_CXICON:
        return m.iconWidth;
    case SM_CYICON:
        return m.iconHeight;
    case SM_CXFULLSCREEN:
        return m.fullScreenWidth;
    case SM_CYFULLSCREEN:
        return m.fullScreenHeight;
    case SM_CYSIZE:
        return m.captionHeight;
    case SM_CXFRAME:
        return m.frameWidth;
    case SM_CYFRAME:
        return m.frameHeight;
    case SM_CYSMSIZE:
        return m.smallCaptionHeight;
    default:
        return 0;
    }
}

void SetScreenMetrics(const ScreenMetrics& metrics)
{
    std::lock_guard lock(g_mutex);
    g_fixed = metrics;
}

void ResetScreenMetrics()
{
    std::lock_guard lock(g_mutex);
    g_fixed.reset();
}

} // namespace platform
