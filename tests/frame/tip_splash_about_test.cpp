// The tip of the day, the splash screen and the about box.

#include "core/settings.h"
#include "frame/about_dlg.h"
#include "frame/splash_screen.h"
#include "frame/tip_of_the_day.h"
#include "platform/registry/registry.h"
#include "platform/window/manual_timer_clock.h"
#include "platform/window/screen_metrics.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Every test runs on a registry folder of its own, so it starts with nothing stored and leaves
// nothing to the next one.
class FrameWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test stores settings
        // without a valid folder.
        ASSERT_TRUE(settings.isValid());
        platform::SetRegistryFolder(settings.path().toStdString());
    }
    void TearDown() override
    {
        // This runs while the temporary folder still exists; the member's destructor deletes it
        // only afterwards.
        platform::SetRegistryFolder("");
        platform::ResetScreenMetrics();
    }
    QTemporaryDir settings;
};

} // namespace

TEST_F(FrameWindowsTest, StoredTipIndexIsClampedAndTheNextOneStored)
{
    const struct {
        // With eight tips, a stored 12 is held to 7 and shown, then (7 + 1) % 8 = 0 is stored; -3
        // is raised to 0 and 1 is stored.
        int stored, shown, storedBack;
    } cases[] = {{-3, 0, 1}, {0, 0, 1}, {5, 5, 6}, {7, 7, 0}, {8, 7, 0}, {12, 7, 0}};
    for (const auto& c : cases) {
        CDaxSettings().SetTipOfTheDayIndex(c.stored);
        CDaxTipOfTheDay tip;
        tip.SetUpWindow();
        tip.ShowNextTip();
        EXPECT_EQ(tip.TipText(), CDaxTipOfTheDay::kTips[static_cast<std::size_t>(c.shown)]) << c.stored;
        EXPECT_EQ(CDaxSettings().GetTipOfTheDayIndex(), c.storedBack) << c.stored;
    }
}

TEST_F(FrameWindowsTest, NextTipButtonCyclesThroughAllTipsWithTheLeftButtonOnly)
{
    // Starting at 6 takes three left presses across the wrap: tips 7, 0 and 1 are shown, and 0, 1
    // and 2 are stored.
    CDaxSettings().SetTipOfTheDayIndex(6);
    CDaxTipOfTheDay tip;
    tip.SetUpWindow();
    tip.ShowNextTip();
    EXPECT_EQ(tip.TipText(), CDaxTipOfTheDay::kTips[6]);
    // The first argument is the mouse button; button 2 must leave tip 6 in place.
    tip.nextTip.UserMouseDown(2, 0, 0, 0);
    EXPECT_EQ(tip.TipText(), CDaxTipOfTheDay::kTips[6]);
    for (int expected : {7, 0, 1}) {
        tip.nextTip.UserMouseDown(1, 0, 0, 0);
        EXPECT_EQ(tip.TipText(), CDaxTipOfTheDay::kTips[static_cast<std::size_t>(expected)]);
        EXPECT_EQ(CDaxSettings().GetTipOfTheDayIndex(), (expected + 1) % 8);
    }
}

TEST_F(FrameWindowsTest, TipWindowOpensTickedAndClearingTheBoxIsStoredAtOnce)
{
    // Nothing is stored beforehand, so the first tip and the ticked box come from the defaults.
    CDaxTipOfTheDay tip;
    tip.SetUpWindow();
    tip.ShowNextTip();
    tip.ShowCentredOn(100, 50, 800, 600);
    QWidget* view = tip.View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Tip Of The Day");
    auto* check = view->findChild<QCheckBox*>("showAtStartup");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(check->text(), "Show Tips At Startup");
    EXPECT_EQ(view->findChild<QLabel*>("tipText")->text().toStdString(), CDaxTipOfTheDay::kTips[0]);
    // The owner's rectangle starts at (100, 50) and measures 800 by 600, so its centre is (500,
    // 350); two pixels allow for integer rounding.
    const QRect r = view->geometry();
    EXPECT_NEAR(r.center().x(), 100 + 400, 2);
    EXPECT_NEAR(r.center().y(), 50 + 300, 2);
    // The setting is read back with the window still open, so storing can't wait for it to close.
    check->click();
    EXPECT_FALSE(CDaxSettings().GetShowTipOfTheDay());
    check->click();
    EXPECT_TRUE(CDaxSettings().GetShowTipOfTheDay());
}

TEST_F(FrameWindowsTest, SplashIsCentredEvenOnANarrowScreenAndHidesOnItsTimer)
{
    platform::ManualTimerClock clock;
    const struct {
        // Halves are cut towards zero: (1000 - 421) / 2 = 289.5 gives 289, and (300 - 421) / 2 =
        // -60.5 gives -60, not -61. Negative positions are kept, not clamped to the screen edge.
        int width, height, x, y;
    } cases[] = {{1280, 1000, 390, 289}, {400, 300, -50, -60}, {401, 301, -49, -60}};
    for (const auto& c : cases) {
        platform::ScreenMetrics m = platform::GetScreenMetrics();
        m.fullScreenWidth = c.width;
        m.fullScreenHeight = c.height;
        platform::SetScreenMetrics(m);
        CDaxSplashScreen splash;
        ASSERT_TRUE(splash.Create(5000, CDaxSplashScreen::kBitmapId, nullptr));
        EXPECT_TRUE(splash.Created());
        ASSERT_NE(splash.View(), nullptr);
        EXPECT_EQ(splash.View()->pos(), QPoint(c.x, c.y)) << c.width;
        EXPECT_EQ(splash.View()->size(), QSize(500, 421));
        EXPECT_TRUE(splash.View()->isVisible());
        // One millisecond short of the 5000 asked for, the splash must still be up; the next step
        // reaches the limit exactly.
        clock.Advance(4999ms);
        EXPECT_TRUE(splash.View()->isVisible());
        clock.Advance(1ms);
        EXPECT_FALSE(splash.View()->isVisible());
    }
    CDaxSplashScreen unknown;
    EXPECT_FALSE(unknown.Create(5000, 1, nullptr));
    EXPECT_EQ(unknown.View(), nullptr);
}

TEST_F(FrameWindowsTest, AboutBoxShowsTheVersionAndOkClosesIt)
{
    bool seen = false;
    // DoModal blocks in its own event loop, so the checks are queued first and run inside it, once
    // the box is the active modal widget. Accepting the box ends that loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), "About Tenvo");
        EXPECT_EQ(box->findChild<QLabel*>("aboutText")->text(), "Tenvo Version 1.2.5");
        box->accept();
    });
    EXPECT_EQ(CAboutDlg().DoModal(), QDialog::Accepted);
    // Without this, checks that never ran would go unnoticed.
    EXPECT_TRUE(seen);
}
