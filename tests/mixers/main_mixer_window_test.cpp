// The main mixer's own controls and window management: cross fader and its
// curves, auto-pan, the stacking of the headphones mixer and the 3D graph,
// the resolution switch, the stored window places and the one-shot timers.

#include "core/app_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "engine/notification_waiters.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/registry/registry.h"
#include "platform/window/manual_timer_clock.h"
#include "platform/window/screen_metrics.h"
#include "tests/support/program_run.h"
#include "tests/support/test_window.h"
#include "ui/layout_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A 1280 x 1024 screen (large class) with fixed frame and caption sizes.
platform::ScreenMetrics Screen(int width, int height)
{
    // The fields not set here keep their defaults, so the arguments decide the full-screen size
    // alone.
    platform::ScreenMetrics m;
    m.fullScreenWidth = width;
    m.fullScreenHeight = height;
    return m;
}

// Gives each test a main mixer and a headphones mixer wired together over a settings folder of its
// own, a fixed screen size and a clock moved by hand. The root window stands in for the program's
// main dialog and records the messages sent to it. Member order matters, because destruction runs
// backwards: the mixer goes before the headphones mixer it points to, and the root window before
// the list its handler writes into.
class MainMixerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = program_run::TempFolder("mixwin");
        platform::SetRegistryFolder(folder.string());
        platform::SetScreenMetrics(Screen(1280, 1004));
        // The settings take the screen size from this source and not from the metrics above, so
        // the two must agree. Default() passes the same 1280 and 1004.
        CDaxSettings::SetFullScreenSizeSource([] { return FullScreenSize{1280, 1004}; });
        g_hRootDlg = root.Handle();
        g_startupComplete = 1;
        // The headphones mixer gets its window, with the main mixer as parent, before Init is
        // handed a pointer to it; the layout comes last, once both are wired.
        phones.SetUpWindow(mixer.Handle());
        mixer.Init(nullptr, nullptr, &phones);
        mixer.SetUpToolTipsAndLayout(0);
    }
    void TearDown() override
    {
        // Timers stop first, while the windows and globals they may use are still there.
        mixer.KillAllTimers();
        g_hRootDlg = nullptr;
        g_startupComplete = 0;
        // These globals outlive the fixture. A test that stops between two presses of the
        // resolution button would otherwise leave the small class on for the next one.
        platform::InterlockedExchange(g_smallScreen, 0);
        CDaxSettings::SetFullScreenSizeSource(nullptr);
        platform::ResetScreenMetrics();
        EXPECT_TRUE(StopAllNotificationWaiters(std::chrono::milliseconds(2000)));
        fs::remove_all(folder);
    }
    // Shifts both edges by the same amount, so the height stays as it was.
    static LayoutRect Moved(LayoutRect r, int dy)
    {
        r.top += dy;
        r.bottom += dy;
        return r;
    }
    // Reads g_smallScreen at the moment of the call, so the same dialog id can give another
    // rectangle after a resolution switch.
    LayoutRect Default(int dialogId) const
    {
        const WindowRect r = CDaxSettings::GetDefaultWindowRect(dialogId, 0, g_smallScreen.load() != 0, 1280, 1004);
        return LayoutRect{r.left, r.top, r.right, r.bottom};
    }

    fs::path folder;
    std::vector<platform::UINT> rootMessages;
    TestWindow root{[this](platform::UINT msg, platform::WPARAM, platform::LPARAM) {
        rootMessages.push_back(msg);
        return platform::LRESULT{0};
    }};
    // No test passes the clock to the mixers; Advance alone moves their timers, so no test has to
    // wait in real time.
    platform::ManualTimerClock clock;
    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;
};

TEST_F(MainMixerWindowTest, CrossFaderCursorFollowsTheFader)
{
    // The curve has 99 points, 0 to 98, and the expected cursor is (value + 1) * 49 with the
    // fraction cut off: 0.5 gives 73.5, hence 73, and -0.3 gives 34.3, hence 34.
    struct Case {
        double value;
        double cursor;
    } cases[] = {{1.0, 98}, {0.0, 49}, {0.5, 73}, {-0.3, 34}, {-1.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        mixer.crossFader.SetValue(c.value);
        EXPECT_EQ(mixer.curvePlot.Cursor(1).X(), c.cursor);
        EXPECT_TRUE(mixer.IsCrossFaderMoving());
    }
    // The moving state ends by a timer and not by a call, so it has to be gone after 250 ms
    // without a change.
    clock.Advance(250ms);
    EXPECT_FALSE(mixer.IsCrossFaderMoving());
    // A right click centres it.
    mixer.crossFader.UserMouseUp(platform::kMouseRight, 0, 0, 0);
    // The last case left the fader at -1, so the 0 can only come from the click.
    EXPECT_EQ(mixer.crossFader.Value(), 0.0);
    mixer.balance.SetValue(0.4);
    mixer.balance.UserMouseUp(platform::kMouseRight, 0, 0, 0);
    EXPECT_EQ(mixer.balance.Value(), 0.0);
}

TEST_F(MainMixerWindowTest, CurveSelectorRebuildsBothCurvesAndIsStored)
{
    // Copied before the selector moves, to show further down that the reference curve does not
    // follow it.
    const std::vector<double> reference = mixer.referenceCurves[0].Plot(1).Data();
    ASSERT_EQ(reference.size(), 99u);
    mixer.curveSelector.SetValue(0.0);
    const std::vector<double> ramp = mixer.curvePlot.Plot(2).Data();
    ASSERT_EQ(ramp.size(), 99u);
    // Index 49 is the middle of the 99 points, where a straight ramp from 0 to 1 stands at one
    // half.
    EXPECT_NEAR(ramp[49], 0.5, 0.02); // the straight ramp
    mixer.curveSelector.SetValue(1.0);
    EXPECT_NE(mixer.curvePlot.Plot(2).Data(), ramp);
    // The plot shows the main mixer's curve; comparing it with the headphones engine's shows that
    // both were rebuilt with the same parameter.
    EXPECT_EQ(mixer.curvePlot.Plot(2).Data(), phones.Engine()->GetCurveVector(1));
    EXPECT_EQ(mixer.referenceCurves[0].Plot(1).Data(), reference);
    EXPECT_FLOAT_EQ(CDaxSettings().GetMainMixerXFaderCurveParameter(), 1.0f);
}

TEST_F(MainMixerWindowTest, StoredCurveEqualToTheSlidesStartValueStillReachesBothEngines)
{
    // The engines end set-up on the last reference curve (c = 1); the slide
    // starts at -1, so a stored -1 changes no value.
    const double start = mixer.curveSelector.Value();
    // The slide sees no change here, so the rebuild and the storing cannot depend on its
    // value-changed event.
    mixer.SetCurveSelector(start);
    // A separate engine builds the expected curve, so the check does not lean on either engine
    // under test.
    CDaxMixerEngine probe(0, nullptr);
    probe.BuildCrossfaderCurve(static_cast<float>(start));
    EXPECT_EQ(mixer.curvePlot.Plot(2).Data(), probe.GetCurveVector(1));
    EXPECT_EQ(phones.Engine()->GetCurveVector(1), probe.GetCurveVector(1));
    EXPECT_FLOAT_EQ(CDaxSettings().GetMainMixerXFaderCurveParameter(), static_cast<float>(start));
}

TEST_F(MainMixerWindowTest, AutoPanOffRestoresTheSavedBalance)
{
    // 0.3 is the balance in force when auto-pan goes on, and so the one to come back. The -0.7 set
    // during the pan must not replace it.
    mixer.balance.SetValue(0.3);
    mixer.autoPan.SetValue(true);
    clock.Advance(100ms);
    clock.Advance(100ms);
    EXPECT_NE(mixer.balance.Value(), 0.3);
    mixer.balance.SetValue(-0.7); // the user moves it meanwhile
    mixer.autoPan.SetValue(false);
    EXPECT_FLOAT_EQ(static_cast<float>(mixer.balance.Value()), 0.3f);
    // Shows that the pan timer has stopped too: 300 ms would be time enough for further steps, as
    // 200 ms were above.
    const double still = mixer.balance.Value();
    clock.Advance(300ms);
    EXPECT_EQ(mixer.balance.Value(), still);
}

TEST_F(MainMixerWindowTest, HeadphonesAndGraphStackUnderTheMainMixer)
{
    // 0.34 * 1004 is 341.36, cut to 341: how far below its default place the headphones mixer is
    // expected in the large class. The small class uses no offset.
    const int phonesOffset = static_cast<int>(0.34 * 1004);
    struct Case {
        bool small;
        int expectedOffset;
    } cases[] = {{false, phonesOffset}, {true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.small ? "small" : "large");
        mixer.SetUpToolTipsAndLayout(c.small ? 1 : 0);
        mixer.showPhones.SetValue(false);
        // The first pass ends with the 3D graph still on. Without this the next line would change
        // no value in the second pass, and the delayed show would not be started again.
        mixer.show3DGraph.SetValue(false);
        mixer.show3DGraph.SetValue(true); // the 3D graph first
        // The 3D graph appears by a one-shot timer, so it counts as shown only after the clock has
        // moved.
        clock.Advance(800ms);
        EXPECT_TRUE(mixer.Is3DGraphShown());
        mixer.showPhones.SetValue(true); // then the headphones mixer
        EXPECT_EQ(phones.GetWindowRect(), Moved(Default(143), c.expectedOffset));
        const LayoutRect graph = mixer.Last3DGraphRect();
        mixer.showPhones.SetValue(false); // hiding it leaves the graph
        EXPECT_EQ(mixer.Last3DGraphRect(), graph);
        EXPECT_TRUE(mixer.Is3DGraphShown());
    }
}

TEST_F(MainMixerWindowTest, OneShotTimersDoNotActAfterTheUserChangedHisMind)
{
    // The 3D graph switched off again before its delayed show.
    mixer.show3DGraph.SetValue(true);
    // Comes before any clock step, so the pending show fires, if at all, with the switch already
    // off.
    mixer.show3DGraph.SetValue(false);
    clock.Advance(800ms);
    EXPECT_FALSE(mixer.Is3DGraphShown());
    // A minimise undone before the group follows it.
    const auto minimiseAllSent = [this] {
        return std::count(rootMessages.begin(), rootMessages.end(), static_cast<platform::UINT>(WM_APP_MINIMISE_ALL));
    };
    mixer.Show(true);
    ui::MinimizeView(mixer.View());
    // Lets the minimise reach the mixer before the restore is asked for; otherwise the two could
    // cancel out and the timer would never be tested.
    QCoreApplication::processEvents();
    ui::RestoreView(mixer.View());
    QCoreApplication::processEvents();
    clock.Advance(800ms);
    EXPECT_EQ(minimiseAllSent(), 0);
    // Kept minimised, the group follows.
    ui::MinimizeView(mixer.View());
    QCoreApplication::processEvents();
    clock.Advance(800ms);
    // The count runs from the start of the test, so exactly 1 also shows that the undone minimise
    // sent nothing late.
    EXPECT_EQ(minimiseAllSent(), 1);
}

TEST_F(MainMixerWindowTest, WindowPlacesRoundTripThroughTheStore)
{
    mixer.Show(true);
    mixer.showPhones.SetValue(true);
    const LayoutRect mixerAt{100, 50, 560, 500};
    const LayoutRect phonesAt{600, 520, 900, 800};
    mixer.SetWindowRect(mixerAt);
    phones.SetWindowRect(phonesAt);
    mixer.SaveWindowLayout();
    CDaxSettings settings;
    // The store is keyed by dialog id, 141 for the main mixer and 143 for the headphones mixer,
    // and by screen class, here the large one.
    EXPECT_EQ(settings.GetWindowRect(141, 0, false), (WindowRect{100, 50, 560, 500}));
    EXPECT_TRUE(settings.GetWindowShown(143, 0, false));

    // Both windows are moved away first, so the rectangles checked below can only come from the
    // store.
    mixer.SetWindowRect(LayoutRect{0, 0, 300, 300});
    phones.SetWindowRect(LayoutRect{0, 0, 300, 300});
    mixer.ApplyWindowLayout();
    EXPECT_EQ(mixer.GetWindowRect(), mixerAt);
    EXPECT_EQ(phones.GetWindowRect(), phonesAt);
    EXPECT_TRUE(mixer.showPhones.Value());

    // Home: the main mixer to its default place, which is not stored.
    mixer.OnResetPositionsMouseDown(platform::kMouseRight);
    // The right button does nothing here; only the left one resets the places.
    EXPECT_EQ(mixer.GetWindowRect(), mixerAt);
    mixer.OnResetPositionsMouseDown(platform::kMouseLeft);
    EXPECT_EQ(mixer.GetWindowRect(), Default(141));
    EXPECT_EQ(phones.GetWindowRect(), Default(143));
    EXPECT_EQ(settings.GetWindowRect(141, 0, false), (WindowRect{100, 50, 560, 500}));
}

TEST_F(MainMixerWindowTest, ResolutionTwiceReturnsEveryWindow)
{
    mixer.Show(true);
    mixer.showPhones.SetValue(true);
    const LayoutRect mixerAt{120, 40, 600, 480};
    const LayoutRect phonesAt{620, 500, 960, 780};
    mixer.SetWindowRect(mixerAt);
    phones.SetWindowRect(phonesAt);
    ASSERT_EQ(mixer.resolutionButton.Caption(), "Hi");

    mixer.resolutionButton.UserMouseDown(platform::kMouseLeft, 0, 0, 0);
    EXPECT_EQ(mixer.resolutionButton.Caption(), "Low");
    EXPECT_EQ(g_smallScreen.load(), 1);
    // The small class hides the RMS texts and bars, and the beat lights.
    EXPECT_EQ(mixer.rmsText[0].Geometry().width, 0);
    EXPECT_EQ(mixer.rmsLights[1][4].Geometry().width, 0);
    EXPECT_EQ(mixer.beatLight[0].Geometry().width, 0);
    // Default() now reads g_smallScreen as 1, so this is the small class's default place and not
    // the rectangle set by hand.
    EXPECT_EQ(mixer.GetWindowRect(), Default(141));

    mixer.resolutionButton.UserMouseDown(platform::kMouseRight, 0, 0, 0); // any button
    EXPECT_EQ(mixer.resolutionButton.Caption(), "Hi");
    EXPECT_EQ(g_smallScreen.load(), 0);
    // The test never saves the layout itself, so the first press must have kept the large class's
    // places for the second one to bring back.
    EXPECT_EQ(mixer.GetWindowRect(), mixerAt);
    EXPECT_EQ(phones.GetWindowRect(), phonesAt);
    EXPECT_TRUE(mixer.showPhones.Value());
    EXPECT_GT(mixer.rmsText[0].Geometry().width, 0);
}

TEST_F(MainMixerWindowTest, LayoutGivesEveryControlItsTextsAndToolTip)
{
    // Set before the layout call, which hands out the tool tips; the call in SetUp came too early
    // for it.
    g_toolTipsOn = 1;
    mixer.SetUpToolTipsAndLayout(0);
    const CDaxLayout& layout = mixer.Layout();
    EXPECT_EQ(layout.Count(), 78); // every control the window binds
    EXPECT_EQ(mixer.crossFader.ToolTipText(), "main cross fader 'B', 'N', 'Shift-B', and 'Shift-N'");
    EXPECT_EQ(mixer.rmsLights[0][0].ToolTipText(), "deck A rms decibel meter");
    // The tip sits on the first light of the meter; the one next to it has none.
    EXPECT_EQ(mixer.rmsLights[0][1].ToolTipText(), "");
    EXPECT_EQ(mixer.endButton.ToolTipText(), "full screen: 'End'");
    mixer.SetUpToolTipsAndLayout(1);
    EXPECT_EQ(mixer.Layout().Count(), 77); // the overload light keeps its place
    EXPECT_EQ(mixer.endButton.ToolTipText(), "full screen: \"End\"");
    // TearDown does not put this global back, so the test does.
    g_toolTipsOn = 0;
}

} // namespace
