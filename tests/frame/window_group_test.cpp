// The window group without a window manager (the offscreen display): the
// handlers themselves take the windows off the screen and bring them back,
// with the decks' meters and the graphs thread following.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "frame/root_dialog.h"
#include "mixers/main_mixer.h"
#include "platform/registry/registry.h"
#include "platform/system/platform_facts.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/support/good_platform.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Each test builds its dialog as a local, so the dialog is destroyed before TearDown withdraws the
// injected facts and the registry folder it ran on.
class WindowGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        platform::SetRegistryFolder(folder.path().toStdString());
        platform::InjectPlatformFacts(GoodPlatformFacts());
        // Stored before a dialog exists, so that start-up already finds the tip switched off.
        CDaxSettings().SetShowTipOfTheDay(false);
    }
    void TearDown() override
    {
        platform::InjectPlatformFacts(std::nullopt);
        platform::SetRegistryFolder("");
    }
    // Lists the visible top-level widgets other than the dialog itself. Qt promises no order for
    // them, so they are sorted by address and two lists can be compared directly.
    static std::vector<QWidget*> Shown(const CTenvoDlg& dialog)
    {
        std::vector<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != dialog.Widget() && w->isVisible())
                shown.push_back(w);
        std::sort(shown.begin(), shown.end());
        return shown;
    }
    QTemporaryDir folder;
    platform::ScriptedDialogs dialogs;
};

TEST_F(WindowGroupTest, MinimiseAllTakesEveryWindowAndTheMetersAwayRestoreAllBringsThemBack)
{
    // The decks start out different, so the restore has to tell them apart: deck 0 gets its meters
    // back, while deck 1, switched off by the user, stays off.
    CDaxSettings().SetMetersEnabled(1, false);
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    const std::vector<QWidget*> before = Shown(dialog);
    // Guards against an empty start, with which the later checks on hidden and restored windows
    // would prove nothing.
    ASSERT_GE(before.size(), 4u);
    ASSERT_NE(dialog.GraphsThread(), nullptr);

    platform::SendMessage(dialog.Handle(), WM_APP_MINIMISE_ALL, 0, 0);
    EXPECT_EQ(g_allMinimised.load(), 1);
    EXPECT_TRUE(Shown(dialog).empty());
    EXPECT_EQ(g_deckMetersOff[0].load(), 1);
    EXPECT_EQ(g_deckMetersOff[1].load(), 1);
    EXPECT_EQ(dialog.GraphsThread(), nullptr);
    // Not stored: the next start and the restore use the user's switches.
    EXPECT_TRUE(CDaxSettings().GetMetersEnabled(0));

    platform::SendMessage(dialog.Handle(), WM_APP_RESTORE_ALL, 0, 0);
    EXPECT_EQ(g_allMinimised.load(), 0);
    // The same widget addresses are expected, so the windows must be hidden and shown again rather
    // than replaced by others.
    EXPECT_EQ(Shown(dialog), before);
    EXPECT_EQ(g_deckMetersOff[0].load(), 0);
    EXPECT_EQ(g_deckMetersOff[1].load(), 1);
    EXPECT_NE(dialog.GraphsThread(), nullptr);
}

TEST_F(WindowGroupTest, AGraphDoubleClickKeepsOnlyThatWindowsGraphsLive)
{
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // This first message must leave the state on; only then does the off state after the second
    // one show that the second message changed it.
    platform::SendMessage(dialog.Handle(), WM_APP_GRAPH_DBLCLICK, 129, 1);
    EXPECT_TRUE(CDaxSettings().GetThreeDGraphEnabledState());
    platform::SendMessage(dialog.Handle(), WM_APP_GRAPH_DBLCLICK, CDaxMainMixer::kDialogId, 1117);
    EXPECT_FALSE(CDaxSettings().GetThreeDGraphEnabledState());
}

} // namespace
