/*
 * Works the equalizer window through its own slides, buttons, selector and cursors, and checks the
 * four filter banks, the response graph, the stored settings and the messages sent to the deck. A
 * slide or button changes the left and right banks in both the 16-bit and the float form, and the
 * graph is then drawn from the form that g_eqIntegerPath selects for the deck. Simple cases use
 * the bare object; the others set up the window with a recording deck and a manual clock. Delayed
 * redesigns happen there only when a test advances that clock.
 */
#include "mixers/equalizer.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "platform/registry/registry.h"
#include "platform/window/manual_timer_clock.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

class EqualizerTest : public ::testing::Test {
protected:
    std::unique_ptr<CDaxEqualizer> eq = std::make_unique<CDaxEqualizer>();
    void SetUp() override
    {
        // This global outlives a test, and one test below leaves it at 1, so it is put back before
        // the next starts.
        g_eqIntegerPath[0] = 0;
        eq->SetDeck(0);
        eq->SetOwnEqualizerMode();
    }
};

TEST_F(EqualizerTest, StartsAtThreeBands)
{
    // Built without SetDeck or a mode, so three bands must come from construction alone.
    CDaxEqualizer fresh;
    EXPECT_EQ(fresh.bandCount, 3);
    EXPECT_EQ(fresh.leftBank16.GetBandCount(), 3);
    EXPECT_EQ(fresh.rightBankFloat.GetBandCount(), 3);
}

TEST_F(EqualizerTest, FewerBandsMoveTheSelectorOntoTheLastOne)
{
    eq->ChangeBandCount(6, true);
    // Bands count from 0: 5 is the last of six. With two bands the axis ends at 1, and a selector
    // left at 5 would point past the banks.
    eq->bandSelector.SetValue(5);
    eq->ChangeBandCount(2, true);
    EXPECT_EQ(eq->SelectedBand(), 1);
    EXPECT_EQ(eq->bandSelector.GetAxis().GetMaximum(), 1.0);
    // The cursors follow: band 1 of 2 has no upper edge to move.
    EXPECT_TRUE(eq->responseGraph.Cursor(1).IsVisible());
    EXPECT_FALSE(eq->responseGraph.Cursor(2).IsVisible());
    // Cursor positions are indices on the graph's frequency axis, the unit GetBandFrequencyIndex
    // returns; its second argument is 0 for the lower edge and 1 for the upper.
    EXPECT_EQ(eq->responseGraph.Cursor(1).X(), eq->leftBankFloat.GetBandFrequencyIndex(1, 0));
}

TEST_F(EqualizerTest, SlidesDriveTheBanksAndIsolateKeepsTheSelectedBand)
{
    eq->ChangeBandCount(6, true);
    eq->bandSlides[4].SetValue(1.5);
    EXPECT_FLOAT_EQ(eq->leftBank16.GetBandGain(4), 1.5f);
    EXPECT_FLOAT_EQ(eq->rightBankFloat.GetBandGain(4), 1.5f);
    eq->bandSelector.SetValue(2);
    // Button 1 is the left one. Band 2 keeps its gain of 1.0 and the others drop to 0, band 4 from
    // 1.5.
    eq->isolate.UserMouseDown(1, 0, 0, 0);
    for (int b = 0; b < 6; ++b) EXPECT_EQ(eq->bandSlides[b].Value(), b == 2 ? 1.0 : 0.0) << b;
    // A right click returns a band to unity.
    eq->bandSlides[3].UserMouseUp(2, 0, 0, 0);
    EXPECT_EQ(eq->bandSlides[3].Value(), 1.0);
}

TEST_F(EqualizerTest, DirectSoundModeDrawsAStaircaseAtTwelveBands)
{
    eq->SetDirectSoundMode();
    eq->ChangeBandCount(12, true);
    // Gains run from 0.04 to 0.48 and differ for every band, so a step drawn from the wrong slide
    // would show.
    for (int b = 0; b < 12; ++b) eq->bandSlides[b].SetValue(0.04 * (b + 1));
    eq->UpdateResponsePlot();
    for (int i = 0; i < 150; ++i) {
        // Each band covers 12 points, which uses 144 of the 150. Point 149 would give band 12, so
        // the minimum holds the last six points on band 11.
        const int k = std::min(i / 12, 11);
        EXPECT_NEAR(eq->ResponseCurve()[i], 0.04 * (k + 1) * 192.66, 1e-3) << i;
    }
    // Here the slide alone must redraw the curve, without UpdateResponsePlot: 0.5 * 192.66 =
    // 96.33.
    eq->bandSlides[0].SetValue(0.5);
    EXPECT_NEAR(eq->ResponseCurve()[0], 96.33, 1e-3);
}

TEST_F(EqualizerTest, DrawnCurveIsTheBanksOwnResponse)
{
    for (int integerPath : {0, 1}) {
        // Switched before the slides move, so that their redraw already reads the banks of the
        // chosen path.
        g_eqIntegerPath[0] = integerPath;
        eq->ChangeBandCount(6, true);
        eq->bandSlides[1].SetValue(0.3);
        eq->bandSlides[4].SetValue(1.7);
        const float* total = integerPath ? eq->leftBank16.GetTotalResponse() : eq->leftBankFloat.GetTotalResponse();
        // Plot 13 holds the total curve. Band b has plot b + 1, so plot 5 further down is band 4.
        const auto& drawn = eq->responseGraph.Plot(13).Data();
        ASSERT_EQ(drawn.size(), 150u);
        for (int i = 0; i < 150; ++i) {
            EXPECT_FLOAT_EQ(eq->ResponseCurve()[i], total[i]);
            EXPECT_FLOAT_EQ(static_cast<float>(drawn[i]), total[i]);
        }
        // Each band's plot is its response times its gain.
        float r[150];
        (integerPath ? eq->leftBank16.GetBandResponse(4, r) : eq->leftBankFloat.GetBandResponse(4, r));
        EXPECT_NEAR(eq->responseGraph.Plot(5).Data()[70], r[70] * 1.7, 1e-3);
    }
}

TEST_F(EqualizerTest, UpperEdgeDraggedBelowTheLowerSnapsOntoIt)
{
    eq->ChangeBandCount(6, true);
    eq->bandSelector.SetValue(2);
    // Cursor 1 is the lower edge of the selected band and cursor 2 the upper one.
    const double lower = eq->responseGraph.Cursor(1).X();
    ASSERT_GT(eq->responseGraph.Cursor(2).X(), lower);
    eq->responseGraph.UserMoveCursor(2, lower - 10, 0);
    EXPECT_EQ(eq->responseGraph.Cursor(2).X(), lower);
    // The edge applied is the snapped one, in every bank.
    const double f = eq->leftBankFloat.GetAxisStart() * std::pow(eq->leftBankFloat.GetAxisRatio(), lower);
    EXPECT_NEAR(eq->leftBank16.GetBandEdgeHz(2, 1), f, 1e-6 * f);
    EXPECT_NEAR(eq->rightBankFloat.GetBandEdgeHz(2, 1), f, 1e-6 * f);
    // A move that keeps the order moves the edge there.
    eq->responseGraph.UserMoveCursor(2, lower + 20, 0);
    EXPECT_EQ(eq->responseGraph.Cursor(2).X(), lower + 20);
}

// The window set up as the root dialog does, on a manual timer clock, with
// the deck as a window that records what it is told.
class EqualizerWindowTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    // Stands before eq, so the manual clock is in place when SetUp creates the window and its
    // timers.
    platform::ManualTimerClock clock;
    std::vector<std::pair<platform::WPARAM, platform::LPARAM>> latency;
    int closed = 0;
    // Counts a close only when it carries the equalizer's dialog id, and keeps both parameters of
    // latency messages so that their order can be compared.
    TestWindow deck{[this](platform::UINT msg, platform::WPARAM w, platform::LPARAM l) {
        if (msg == WM_APP_LATENCY_DISPLAY)
            latency.emplace_back(w, l);
        else if (msg == WM_APP_WINDOW_CLOSED && w == CDaxEqualizer::kDialogId)
            ++closed;
        return platform::LRESULT{0};
    }};
    std::unique_ptr<CDaxEqualizer> eq;

    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so nothing runs without the temporary
        // folder.
        ASSERT_TRUE(root.isValid());
        // Settings go to the temporary folder, so tests neither read nor change the user's own.
        platform::SetRegistryFolder(root.path().toStdString());
        g_eqIntegerPath[1] = 0;
        eq = std::make_unique<CDaxEqualizer>();
        eq->SetUpWindow(1, deck.Handle());
        eq->SetOwnEqualizerMode();
    }
    void TearDown() override
    {
        // The window goes first, while the deck's handle and the temporary folder are still in
        // place.
        eq.reset();
        platform::SetRegistryFolder("");
    }
    // Runs a check on all four banks, so a change that misses one side or one sample format fails.
    template <class F> void EachBank(F check)
    {
        check(eq->leftBankFloat);
        check(eq->rightBankFloat);
        check(eq->leftBank16);
        check(eq->rightBank16);
    }
};

TEST_F(EqualizerWindowTest, TapsSlideMovesWithinOneHundredMillisecondsMakeOneRedesign)
{
    eq->ChangeBandCount(6, true);
    eq->bandSelector.SetValue(2);
    // Flushed here so that the timer measured below is started by the slide and not by the
    // selector.
    clock.Advance(100ms); // the selector's own taps display
    const int before = eq->leftBankFloat.GetBandTaps(2);
    // Moves come at 0, 30 and 60 ms, and the loop ends at 90 ms. A timer restarted by each move
    // would not fire until 160 ms.
    for (int taps : {120, 180, 240}) {
        eq->tapsSlide.SetValue(taps);
        EXPECT_TRUE(eq->IsTapsTimerPending());
        clock.Advance(30ms);
    }
    // Not yet: 90 ms since the first move.
    EachBank([&](const auto& bank) { EXPECT_EQ(bank.GetBandTaps(2), before); });
    // This reaches 100 ms after the first move. The one redesign takes the slide's latest value,
    // 240; 120 and 180 never reach the banks.
    clock.Advance(10ms);
    EXPECT_FALSE(eq->IsTapsTimerPending());
    EachBank([](const auto& bank) { EXPECT_EQ(bank.GetBandTaps(2), 240); });
    EXPECT_EQ(eq->tapsDisplay.Caption(), "240");
    // The drawn band is the redesigned one.
    float r[150];
    eq->leftBankFloat.GetBandResponse(2, r);
    EXPECT_NEAR(eq->responseGraph.Plot(3).Data()[75], r[75], 1e-4);
}

TEST_F(EqualizerWindowTest, TwelveBandsWaitSevenHundredFiftyMillisecondsAndTellTheDeck)
{
    eq->bandCountButtons[0].UserMouseDown(1, 0, 0, 0);
    // The window's count changes at the press, while the banks keep three bands until the delay
    // ends.
    EXPECT_EQ(eq->bandCount, 12);
    // The latency messages are posted, so the deck sees them only once the queue is pumped.
    platform::PumpMessages();
    EXPECT_EQ(latency, (decltype(latency){{0, 0}}));
    clock.Advance(700ms);
    EachBank([](const auto& bank) { EXPECT_EQ(bank.GetBandCount(), 3); });
    // The waiting window still draws and filters what the banks hold.
    std::int16_t left[1176] = {}, right[1176] = {};
    eq->SetOnButton(true);
    // bandCount says 12 while the banks hold 3, so this call must cope with the two disagreeing.
    eq->ShowLevels16(left, right, true);
    clock.Advance(50ms);
    EachBank([](const auto& bank) { EXPECT_EQ(bank.GetBandCount(), 12); });
    EXPECT_EQ(eq->bandSelector.GetAxis().GetMaximum(), 11.0);
    for (int b = 0; b < 12; ++b) EXPECT_EQ(eq->bandSlides[b].Value(), 1.0) << b;
    platform::PumpMessages();
    // The first parameter is 0 when the wait begins and 1 once the twelve bands are in place.
    EXPECT_EQ(latency, (decltype(latency){{0, 0}, {1, 0}}));
    // The other counts change at once; a right press does nothing.
    const int counts[4] = {12, 6, 3, 2};
    // From 12 this order gives 2, 6 and 3 bands. Each differs from the one held, so a right press
    // that did act would be noticed.
    for (int k : {3, 1, 2}) {
        const int held = eq->bandCount;
        eq->bandCountButtons[k].UserMouseDown(2, 0, 0, 0);
        EXPECT_EQ(eq->bandCount, held);
        eq->bandCountButtons[k].UserMouseDown(1, 0, 0, 0);
        EXPECT_EQ(eq->bandCount, counts[k]);
        EachBank([&](const auto& bank) { EXPECT_EQ(bank.GetBandCount(), counts[k]); });
    }
}

TEST_F(EqualizerWindowTest, ResetTapsRedesignsEveryBandAndReturnsToTheSelectedOne)
{
    eq->ChangeBandCount(6, true);
    for (int b : {0, 4}) {
        eq->bandSelector.SetValue(b);
        // The first advance lets the selector's own display update pass, the second lets the new
        // taps reach the banks.
        clock.Advance(100ms);
        eq->tapsSlide.SetValue(400);
        clock.Advance(100ms);
    }
    // Without this, a slide move that had no effect would let the reset checks pass with nothing
    // to reset.
    ASSERT_EQ(eq->leftBank16.GetBandTaps(0), 400);
    std::vector<float> designed(150);
    eq->bandSelector.SetValue(3);
    clock.Advance(100ms);
    eq->resetTaps.UserMouseDown(1, 0, 0, 0);
    // An untouched bank with the same band count supplies the expected defaults, so no tap counts
    // are written here.
    CDaxFilterBankF fresh;
    fresh.SetBandCount(6);
    EachBank([&](const auto& bank) {
        for (int b = 0; b < 6; ++b) EXPECT_EQ(bank.GetBandTaps(b), fresh.GetBandTaps(b)) << b;
    });
    // The design follows the taps: band 0 responds as a fresh bank's does.
    float r[150], f[150];
    eq->leftBankFloat.GetBandResponse(0, r);
    fresh.GetBandResponse(0, f);
    for (int i = 0; i < 150; i += 10) EXPECT_NEAR(r[i], f[i], 1e-3) << i;
    EXPECT_EQ(eq->SelectedBand(), 3);
    // The reset goes through every band, so the slide and display have to be brought back to band
    // 3 afterwards.
    EXPECT_EQ(eq->tapsSlide.Value(), fresh.GetBandTaps(3));
    EXPECT_EQ(eq->tapsDisplay.Caption(), std::to_string(fresh.GetBandTaps(3)));
    // A timer left pending would redesign the band again after the reset.
    EXPECT_FALSE(eq->IsTapsTimerPending());
}

TEST_F(EqualizerWindowTest, FilterTypeAppliesToEveryBankAndAnUnknownNameChangesNothing)
{
    eq->ChangeBandCount(6, true);
    eq->bandSelector.SetValue(1);
    clock.Advance(100ms);
    eq->tapsSlide.SetValue(300);
    clock.Advance(100ms);
    // Used only to turn the name into the window type the four banks should report.
    CDaxFilterBankF blackman;
    blackman.SetWindow("Blackman");
    eq->SetFilterType("Blackman");
    EXPECT_EQ(eq->filterCombo.GetWindowText(), "Blackman");
    EachBank([&](const auto& bank) {
        EXPECT_EQ(bank.GetWindowType(), blackman.GetWindowType());
        // Redesigned with the default taps.
        EXPECT_NE(bank.GetBandTaps(1), 300);
    });
    // For a name it does not know, the combo stands at its last entry while the banks keep the
    // Blackman window.
    eq->SetFilterType("Kaiser");
    EXPECT_EQ(eq->filterCombo.GetCurSel(), eq->filterCombo.GetCount() - 1);
    EachBank([&](const auto& bank) { EXPECT_EQ(bank.GetWindowType(), blackman.GetWindowType()); });
    // The user's pick.
    eq->filterCombo.UserSelect(2);
    CDaxFilterBankF hamming;
    hamming.SetWindow("Hamming");
    EachBank([&](const auto& bank) { EXPECT_EQ(bank.GetWindowType(), hamming.GetWindowType()); });
}

TEST_F(EqualizerWindowTest, AntiClipLightsAndShowsTheAppliedGainsOnTheSecondPointers)
{
    const CNiColor calm = eq->antiClip.OnColor();
    eq->SetAntiClipButton(true);
    eq->SetOnButton(true);
    // A gain of 2 on a peak of 30000 asks for up to 60000, beyond the 32767 a 16-bit sample can
    // hold.
    for (int b = 0; b < 3; ++b) eq->bandSlides[b].SetValue(2.0);
    std::vector<std::int16_t> left(1176), right(1176);
    bool lit = false;
    // Stops at the first block that lights the warning, and allows four because the filters need
    // earlier samples before their output reaches full height.
    for (int round = 0; round < 4 && !lit; ++round) {
        // The phase runs on across blocks, so the sine has no jump at a block's start.
        for (int i = 0; i < 1176; ++i)
            left[i] = right[i] = static_cast<std::int16_t>(30000 * std::sin(0.05 * (i + 1176 * round)));
        eq->ShowLevels16(left.data(), right.data(), true);
        lit = eq->IsClipLightOn();
    }
    ASSERT_TRUE(lit);
    EXPECT_EQ(eq->antiClip.OnColor(), CNiColor(196, 10, 20));
    const float applied = eq->GetShownGain(0);
    EXPECT_LT(applied, 2.0f);
    // The second pointers are brought up to date on a timer, not by ShowLevels16 itself.
    clock.Advance(100ms);
    EXPECT_FLOAT_EQ(static_cast<float>(eq->bandSlides[0].Pointer(2).Value()), applied);
    // Quiet again (once the filters' history has passed): the button's own
    // colour.
    for (int round = 0; round < 3; ++round) {
        std::fill(left.begin(), left.end(), 0);
        std::fill(right.begin(), right.end(), 0);
        eq->ShowLevels16(left.data(), right.data(), true);
    }
    EXPECT_FALSE(eq->IsClipLightOn());
    EXPECT_EQ(eq->antiClip.OnColor(), calm);
}

TEST_F(EqualizerWindowTest, ButtonsAreStoredAndTheWindowLaysItselfOutByMode)
{
    eq->SetOnButton(true);
    eq->SetAntiClipButton(true);
    // Read through new settings objects for deck 1, so the state must have been stored and not
    // merely kept in the window.
    EXPECT_TRUE(CDaxSettings().GetEqOnState(1));
    EXPECT_TRUE(CDaxSettings().GetEqClipProtectOnState(1));
    eq->onButton.UserMouseDown(1, 0, 0, 0);
    EXPECT_FALSE(CDaxSettings().GetEqOnState(1));

    CDaxLayout& layout = eq->Layout();
    // Finds a component by its control's address and returns a copy, so it has to be called again
    // after a layout change. A control that is not in the layout gives a default component.
    auto componentOf = [&](const platform::Control& c) {
        for (int i = 0; i < layout.Count(); ++i)
            if (layout.ComponentAt(i).control == &c) return layout.ComponentAt(i);
        return CDaxLayout::Component{};
    };
    EXPECT_FLOAT_EQ(componentOf(eq->responseGraph).x, 0.22f);
    EXPECT_TRUE(componentOf(eq->tapsSlide).shown);
    eq->ChangeBandCount(6, true);
    // The selector's ends sit at the centres of the first and last band.
    const float w = 0.78f / 6;
    EXPECT_NEAR(componentOf(eq->bandSelector).x, 0.22f + w / 2, 1e-5);
    EXPECT_NEAR(componentOf(eq->bandSelector).w, 5 * w + 0.02f, 1e-5);
    // Slide 6 is the first one beyond six bands; it stays in the layout with no width.
    EXPECT_FLOAT_EQ(componentOf(eq->bandSlides[6]).w, 0.0f);

    eq->SetDirectSoundMode();
    // This mode hides the taps slide and the filter list, and the graph and slides start further
    // left, at 0.12 instead of 0.22.
    EXPECT_FLOAT_EQ(componentOf(eq->responseGraph).x, 0.12f);
    EXPECT_FLOAT_EQ(componentOf(eq->bandSlides[0]).x, 0.12f);
    EXPECT_FALSE(componentOf(eq->tapsSlide).shown);
    EXPECT_FALSE(eq->filterCombo.IsVisible());
    EXPECT_FALSE(eq->responseGraph.Cursor(1).IsVisible());
    EXPECT_FALSE(eq->responseGraph.Plot(1).IsVisible());

    // The close box tells the deck and hides the window.
    eq->Show(true);
    eq->OnCancel();
    // Checked without pumping messages, so the deck must have been told by the time OnCancel
    // returns.
    EXPECT_EQ(closed, 1);
}

}  // namespace
