// The root dialog's window group: every program window minimised and
// restored together, and the graph double click that keeps one window's
// graphs live.

#include "frame/root_dialog.h"

#include "core/app_globals.h"
#include "core/settings.h"
#include "mixers/graph_3d.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// How long a window manager gets to take a minimised window off the screen
// before the window is hidden instead.
constexpr auto kMinimiseBound = 500ms;

bool OnScreen(const QWidget* view)
{
    const QWindow* window = view->windowHandle();
    return view->isVisible() && window && window->isExposed();
}

} // namespace

platform::LRESULT CTenvoDlg::OnMinimiseAll()
{
    platform::InterlockedExchange(g_allMinimised, 1);
    for (int deck = 0; deck < 2; ++deck)
        SetDeckMetersEnabled(deck, false);
    // The program's windows are not owned by this dialog on this platform:
    // each shown one is minimised, in the order the program made them.
    if (m_minimised.empty()) {
        for (QWidget* view : QApplication::topLevelWidgets()) {
            if (view == Widget() || !view->isVisible())
                continue;
            m_minimised.push_back({view, false});
            view->showMinimized();
        }
    }
    // Without a window manager nothing takes a minimised window off the
    // screen: those windows are hidden.
    platform::PumpUntil([this] {
        for (const MinimisedWindow& w : m_minimised)
            if (OnScreen(w.view))
                return false;
        return true;
    }, kMinimiseBound);
    for (MinimisedWindow& w : m_minimised) {
        if (OnScreen(w.view)) {
            w.hidden = true;
            w.view->hide();
        }
    }
    return 0;
}

platform::LRESULT CTenvoDlg::OnRestoreAll()
{
    platform::InterlockedExchange(g_allMinimised, 0);
    const std::vector<MinimisedWindow> windows = std::move(m_minimised);
    m_minimised.clear();
    const QList<QWidget*> alive = QApplication::topLevelWidgets();
    for (const MinimisedWindow& w : windows) {
        // A window closed meanwhile is gone from the list.
        if (!alive.contains(w.view))
            continue;
        w.view->showNormal();
        w.view->raise();
    }
    CDaxSettings settings;
    for (int deck = 0; deck < 2; ++deck)
        SetDeckMetersEnabled(deck, settings.GetMetersEnabled(deck));
    return 0;
}

platform::LRESULT CTenvoDlg::OnGraphDoubleClicked(int dialogId, int controlId)
{
    // Which window's graphs stay live; every other window's go off.
    const bool deck = dialogId == 131;
    const bool graph3D = dialogId == 129;
    const bool mainMixer = dialogId == CDaxMainMixer::kDialogId;
    const bool phones = dialogId == CDaxHeadphonesMixer::kDialogId;
    (void)controlId;
    (void)deck;
    if (m_graph3D)
        m_graph3D->ShowImage(graph3D, false);
    if (m_mainMixer)
        m_mainMixer->GraphPair().SetEnabled(mainMixer);
    if (m_phones)
        m_phones->GraphPair().SetEnabled(phones);
    return 0;
}
