/*
 * Closes the main mixer's window as a user would and checks which message reaches a test window
 * set up as the root dialog. The close must travel from the Qt widget through the mixer to
 * g_hRootDlg, so that handle is set before the mixer is built.
 */
#include "core/app_globals.h"
#include "core/messages.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/window/window.h"
#include "tests/support/test_window.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

// Matches the full title and returns the first hit, or null if no top-level widget has it.
QWidget* TopLevel(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title)
            return w;
    return nullptr;
}

} // namespace

// The main mixer's close box shuts the whole program down; its window stays
// until the shutdown destroys it.
TEST(MainMixerClose, CloseBoxAsksTheRootDialogToShutDown)
{
    std::vector<platform::UINT> received;
    TestWindow root([&](platform::UINT msg, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
        received.push_back(msg);
        return 0;
    });
    g_hRootDlg = root.Handle();
    {
        CDaxHeadphonesMixer phones;
        CDaxMainMixer mixer;
        phones.SetUpWindow(mixer.Handle());
        mixer.Init(nullptr, nullptr, &phones);
        mixer.Show(true);
        QWidget* view = TopLevel("Main Mixer");
        ASSERT_NE(view, nullptr);
        view->close();
        // Pumping ends with the first message or after two seconds, so a missing message fails the
        // size check below and does not hang the test.
        platform::PumpUntil([&] { return !received.empty(); }, std::chrono::milliseconds(2000));
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], static_cast<platform::UINT>(WM_APP_SHUTDOWN));
        EXPECT_TRUE(view->isVisible());
    }
    g_hRootDlg = nullptr;
    g_hMainMixer = nullptr;
}
