// The deck window's graphs, peak meters and beat level as the main mixer's
// update draws them: what reaches graphs A and B, the meters and the label
// from known slot data.

#include "decks/deck.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "tests/support/deck_parts.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

class DeckGraphsTest : public ::testing::Test {
protected:
    MessageRecorder mixer;
    std::unique_ptr<CDaxDeckInfo> info;
    std::unique_ptr<CDaxPlayList> list;
    std::unique_ptr<CDaxDeck> deck;

    void SetUp() override
    {
        g_deckMetersOff[0] = 0;
        g_graphNumberType = 0;
        g_deckPlaying[0] = 0;
        MakeDeckParts(0, mixer.Handle(), info, list, deck);
        g_deckPlaying[0] = 1;
    }
    void TearDown() override
    {
        g_deckPlaying[0] = 0;
        g_graphNumberType = 0;
        deck->Shutdown();
    }
    CDaxDeckControls& C() { return deck->GetControls(); }
    CDaxDeckGraphs& G() { return deck->Graphs(); }
    static int Highest(const std::vector<double>& v)
    {
        return static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
    }
};

// Bars: each new slot is drawn once while the deck plays, entry 0 stays
// empty and the loud band has the highest bar, in both number types; with
// two channels graph B shows the right channel.
TEST_F(DeckGraphsTest, BarsDrawEachNewSlotOnceFromTheChosenChannels)
{
    for (int numberType : {0, 1}) {
        SCOPED_TRACE(numberType);
        g_graphNumberType = numberType;
        G().SetGraphType("Bars");
        G().SetPlotBandCount(6);
        ASSERT_EQ(deck->plotBandCount, 6);
        EXPECT_EQ(C().graphA.XAxis().GetMaximum(), 6.0);
        for (int slot = 10; slot < 14; ++slot) {
            auto& d = deck->graphData[slot];
            for (int b = 0; b < 6; ++b) {
                const double left = b == 2 ? 200000.0 : 1000.0 * b;
                const double right = b == 4 ? 150000.0 : 500.0;
                d.bandLevelDouble[0][b] = left;
                d.bandLevelDouble[1][b] = right;
                d.bandLevelInt[0][b] = static_cast<std::int32_t>(left);
                d.bandLevelInt[1][b] = static_cast<std::int32_t>(right);
            }
        }
        G().SetGraphChannelCount(1);
        const long before = G().DrawCount();
        deck->UpdateGraphs(10);
        deck->UpdateGraphs(10);
        EXPECT_EQ(G().DrawCount(), before + 1);
        const std::vector<double>& bars = C().graphA.Plot(1).Data();
        ASSERT_EQ(bars.size(), 25u);
        EXPECT_EQ(bars[0], 0.0);
        EXPECT_EQ(Highest(bars), 3);  // band 2, the left channel's loud band
        EXPECT_EQ(G().MonoDisplay()[3] > 0, true);

        G().SetGraphChannelCount(2);
        EXPECT_TRUE(C().graphB.IsVisible());
        deck->UpdateGraphs(11);
        EXPECT_EQ(Highest(C().graphA.Plot(1).Data()), 3);
        EXPECT_EQ(Highest(C().graphB.Plot(1).Data()), 5);

        // A stopped deck keeps its last picture.
        g_deckPlaying[0] = 0;
        const long drawn = G().DrawCount();
        deck->UpdateGraphs(12);
        EXPECT_EQ(G().DrawCount(), drawn);
        g_deckPlaying[0] = 1;
        // Meters off: nothing at all.
        g_deckMetersOff[0] = 1;
        deck->UpdateGraphs(13);
        EXPECT_EQ(G().DrawCount(), drawn);
        g_deckMetersOff[0] = 0;
    }
}

// Scope: the mono trace (or left and right with two channels) times the
// gain; the integer form truncates the gain, so 0.5 draws a flat trace.
TEST_F(DeckGraphsTest, ScopeTracesFollowChannelsAndGain)
{
    G().SetGraphType("Scope");
    G().SetPlotBandCount(3);
    auto& d = deck->graphData[20];
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 100; ++i) {
            d.traceDouble[r][0][i] = 100.0 * (r + 1) + i;
            d.traceDouble[r][1][i] = -50.0 * (r + 1);
            d.traceInt[r][0][i] = 100 * (r + 1) + i;
            d.traceInt[r][1][i] = -50 * (r + 1);
        }
    C().sumScope.SetValue(false);
    struct Row {
        int numberType;
        int channels;
        double gain;
        double expectA;  // plot 2's point 10
        double expectB;
    };
    const Row rows[] = {
        {0, 1, 2.0, 2.0 * (200.0 + 10 - 100) * 0.5, 0},
        {0, 2, 2.0, 2.0 * 210.0, 2.0 * -100.0},
        {1, 1, 1.9, 1.0 * (210 - 100), 0},
        {1, 1, 0.5, 0.0, 0},
    };
    int slot = 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.numberType << " " << row.channels << " " << row.gain);
        g_graphNumberType = row.numberType;
        G().SetGraphChannelCount(row.channels);
        G().SetScopeGain(static_cast<float>(row.gain));
        deck->graphData[slot] = d;
        deck->UpdateGraphs(slot);
        ASSERT_EQ(C().graphA.Plot(2).Data().size(), 100u);
        EXPECT_DOUBLE_EQ(C().graphA.Plot(2).Data()[10], row.expectA);
        if (row.channels == 2) {
            EXPECT_DOUBLE_EQ(C().graphB.Plot(2).Data()[10], row.expectB);
        }
        slot = slot == 20 ? 21 : 20;
    }
}

// The peak meters rise at once and fall 0.15 dB an update; a silent block
// (-inf) reads as the meter's bottom, never as NaN; the label shows the
// higher meter's held level to one decimal.
TEST_F(DeckGraphsTest, PeakMetersFromFullScaleHalfScaleAndSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The held level falls in float steps of 0.15 from 96.
    const float held1 = 96.0f - 0.15f, held2 = held1 - 0.15f, held3 = held2 - 0.15f;
    struct Step {
        float left, right;
        double leftValue, rightValue;
        float labelLevel;
    };
    const Step steps[] = {
        {96.33f, 90.31f, 96.0, 90.31, 96.0f},  // full scale clamps to the axis top
        {90.31f, 90.31f, 90.31, 90.31, held1},  // -6 dB under a higher mark
        {-inf, -inf, 50.0, 50.0, held2},        // silence
        {std::nanf(""), 60.0f, 50.0, 60.0, held3},
    };
    G().SetPeakPowerMeterEnabled(true, false);
    EXPECT_EQ(C().peakValue.Caption(), "0.0");
    int slot = 30;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.labelLevel);
        deck->peakLeft[slot] = s.left;
        deck->peakRight[slot] = s.right;
        deck->UpdateGraphs(slot++);
        EXPECT_NEAR(C().leftPeakMeter.Pointer(1).Value(), s.leftValue, 1e-4);
        EXPECT_NEAR(C().rightPeakMeter.Pointer(1).Value(), s.rightValue, 1e-4);
        EXPECT_EQ(C().peakValue.Caption(), deck_meters::PeakLabelText(s.labelLevel));
    }
    EXPECT_EQ(deck_meters::PeakLabelText(96.0f), "96.0");
    EXPECT_EQ(deck_meters::PeakLabelText(held1), "95.8");
    G().SetPeakPowerMeterEnabled(false, false);
    EXPECT_EQ(C().peakValue.Caption(), "");
    EXPECT_FALSE(G().PeakMeterEnabled());
    EXPECT_FALSE(CDaxSettings().GetDeckPeakPowerMeterEnabled(0));
    G().SetPeakPowerMeterEnabled(true, false);
}

// A stored scope gain outside the slide's axis (0 .. 10) is clamped.
TEST_F(DeckGraphsTest, StoredScopeGainIsClampedToTheSlide)
{
    const struct {
        float stored;
        double shown;
    } rows[] = {{2.5f, 2.5}, {25.0f, 10.0}, {-3.0f, 0.0}, {std::nanf(""), 0.0},
                {std::numeric_limits<float>::infinity(), 10.0}};
    for (const auto& r : rows) {
        G().SetScopeGain(r.stored);
        EXPECT_DOUBLE_EQ(C().scopeGain.Value(), r.shown) << r.stored;
    }
}

// Moving range pointer 1 past pointer 2 puts it back 10 below, inside the
// axis, with one notice to the main mixer per move; the Y axis of the bars
// follows the range.
TEST_F(DeckGraphsTest, RangePointersKeepTheirOrderWithOneNoticeAMove)
{
    G().SetGraphType("Bars");
    CNiSlide& range = C().graphRange;
    range.Pointer(2).SetValue(100000.0);
    platform::PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    mixer.log.clear();
    range.Pointer(1).SetValue(150000.0);
    EXPECT_EQ(range.Pointer(1).Value(), 99990.0);
    EXPECT_EQ(C().graphA.YAxis().GetMinimum(), 99990.0);
    EXPECT_EQ(C().graphA.YAxis().GetMaximum(), 100000.0);
    platform::PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(mixer.Count(WM_APP_DECK_GRAPH_CURSOR), 1);
    // Pointer 2 moved below pointer 1 goes back 10 above it.
    range.Pointer(2).SetValue(0.0);
    EXPECT_LT(range.Pointer(1).Value(), range.Pointer(2).Value());
    EXPECT_GE(range.Pointer(1).Value(), 0.0);
    range.Pointer(1).SetValue(0.0);
    range.Pointer(2).SetValue(280000.0);
}

// The beat level: the chosen band's mono level between graph A's cursors;
// "Man" puts them at 0 and 280000; "Auto" widens them to the level.
TEST_F(DeckGraphsTest, BeatLevelBetweenTheCursors)
{
    G().SetGraphType("Bars");
    G().SetPlotBandCount(3);
    G().SetBeatFindMode("Man");
    G().SetBeatLedBand(2);
    auto& d = deck->graphData[40];
    for (int side = 0; side < 2; ++side)
        for (int b = 0; b < 3; ++b)
            d.bandLevelDouble[side][b] = b == 1 ? 140000.0 / 3.3 : 0.0;  // five updates weigh 3.3 in all
    for (int s = 40; s < 45; ++s) {
        deck->graphData[s] = d;
        deck->UpdateGraphs(s);
    }
    EXPECT_NEAR(deck->GraphRangeRatio(), 0.5, 1e-6);
    G().SetBeatFindMode("Auto");
    deck->graphData[45] = d;
    deck->UpdateGraphs(45);
    EXPECT_NEAR(C().graphA.Cursor(1).Y(), 0.0, 1e-9);
    EXPECT_NEAR(deck->GraphRangeRatio(), 0.5, 1e-6);
    const double level = G().MonoDisplay()[2];
    C().graphA.Cursor(1).SetY(level);
    C().graphA.Cursor(2).SetY(level);
    EXPECT_EQ(deck->GraphRangeRatio(), 1.0);
    G().SetBeatFindMode("Man");
}

} // namespace

