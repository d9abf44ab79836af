// The main mixer's graphs-and-meters update with two real decks: which
// updates draw, the RMS bars and texts, the beat lights, the meter switches
// and the 3D graph's feed.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "mixers/graph_3d.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "mixers/mixer_meters.h"
#include "tests/mixers/hub_fakes.h"
#include "tests/mixers/two_deck_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class MainMixerGraphsTest : public ::testing::Test, protected TwoDeckMixer {
protected:
    int block = 0;

    void SetUp() override
    {
        for (int d = 0; d < 2; ++d) {
            g_deckOutputLow[d] = 0;
            g_deckDiscBufferLow[d] = 0;
        }
        g_uiOverloaded = 0;
        g_graphNumberType = 0;
        BuildMixer();
        mixer.SetDeckColorLeds(true);
        mixer.SetBeatMeterLeds(true);
        for (int d = 0; d < 2; ++d) {
            deck[d]->Graphs().SetGraphType("Bars");
            deck[d]->Graphs().SetPlotBandCount(6);
            deck[d]->Graphs().SetBeatFindMode("Man");
            deck[d]->Graphs().SetBeatLedBand(1);
        }
        g_deckPlaying[0] = 1;
    }
    void TearDown() override
    {
        g_uiOverloaded = 0;
        for (int d = 0; d < 2; ++d) {
            g_deckPlaying[d] = 0;
            g_deckMetersOff[d] = 0;
            g_deckOutputLow[d] = 0;
            deck[d]->Shutdown();
        }
        mixer.SetMainOutputForTest(nullptr);
        g_hMainMixer = nullptr;
    }
    // Deck A's next output block: every slot holds the same levels.
    void Levels(float rms, double lowBand)
    {
        for (int s = 0; s < kOutputSlots; ++s) {
            deck[0]->rmsLeft[s] = deck[0]->rmsRight[s] = rms;
            for (int side = 0; side < 2; ++side)
                for (int b = 0; b < 6; ++b)
                    deck[0]->graphData[s].bandLevelDouble[side][b] = b == 0 ? lowBand : 1000.0;
        }
    }
    platform::LRESULT Update(bool nextBlock = true)
    {
        if (nextBlock)
            block = (block + 1) % kOutputSlots;
        output.forwardPlay = block * 4704;
        return mixer.OnMessage(WM_APP_UPDATE_GRAPHS_AND_METERS, 0, 0);
    }
};

// A deck is redrawn once per output block; an overloaded interface or a low
// buffer stops the whole update (-1) and changes no display; a deck that is
// not playing or has its meters off is left as it was.
TEST_F(MainMixerGraphsTest, DrawsOnceABlockAndStopsWhenOverloadedOrLow)
{
    Levels(87.3f, 100000.0);
    ASSERT_EQ(Update(), 0);
    EXPECT_EQ(mixer.GraphRedraws(), 1);
    EXPECT_EQ(deck[0]->Graphs().DrawCount(), 1);
    EXPECT_EQ(deck[1]->Graphs().DrawCount(), 0);
    ASSERT_EQ(Update(false), 0);
    EXPECT_EQ(mixer.GraphRedraws(), 1);

    struct Gate {
        const char* name;
        platform::Interlocked* flag;
        platform::LRESULT result;
    };
    const Gate gates[] = {
        {"overloaded", &g_uiOverloaded, -1},
        {"output low", &g_deckOutputLow[0], -1},
        {"disc buffer low", &g_deckDiscBufferLow[0], -1},
        {"meters off", &g_deckMetersOff[0], 0},
        {"not playing", nullptr, 0},
    };
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.name);
        if (gate.flag)
            *gate.flag = 1;
        else
            g_deckPlaying[0] = 0;
        const std::string text = mixer.rmsText[0].StateTextA();
        const std::vector<double> bars = mixer.graphs[0].Plot(1).Data();
        const int lit = mixer.rmsLights[0][0].Value();
        EXPECT_EQ(Update(), gate.result);
        EXPECT_EQ(mixer.GraphRedraws(), 1);
        EXPECT_EQ(deck[0]->Graphs().DrawCount(), 1);
        EXPECT_EQ(mixer.rmsText[0].StateTextA(), text);
        EXPECT_EQ(mixer.graphs[0].Plot(1).Data(), bars);
        EXPECT_EQ(mixer.rmsLights[0][0].Value(), lit);
        if (gate.flag)
            *gate.flag = 0;
        else
            g_deckPlaying[0] = 1;
    }
    EXPECT_EQ(mixer.GraphUpdatesDropped(), 3);
    ASSERT_EQ(Update(), 0);
    EXPECT_EQ(mixer.GraphRedraws(), 2);
    // The main graph shows the deck's spectrum, the low band highest.
    const std::vector<double>& bars = mixer.graphs[0].Plot(1).Data();
    ASSERT_GE(bars.size(), 7u);
    EXPECT_EQ(std::max_element(bars.begin(), bars.end()) - bars.begin(), 1);
}

// RMS: a full-scale sine (87.30 dB) lights 7 of 9 once the bar has caught
// up (3 a step) and reads "87.3" after ten blocks; silence darkens the bar
// and reads "0.0" ten blocks later.
TEST_F(MainMixerGraphsTest, RmsBarsAndTextsFromFullScaleAndSilence)
{
    const auto lit = [&] {
        int n = 0;
        for (const CNiButton& light : mixer.rmsLights[0])
            n += light.Value();
        return n;
    };
    Levels(87.30f, 0.0);
    const int rising[] = {3, 6, 7, 7};
    for (int expected : rising) {
        ASSERT_EQ(Update(), 0);
        EXPECT_EQ(lit(), expected);
    }
    for (int i = 0; i < 6; ++i)
        Update();
    EXPECT_EQ(mixer.rmsText[0].StateTextA(), "87.3");
    Levels(0.0f, 0.0);
    const int falling[] = {4, 1, 0};
    for (int expected : falling) {
        Update();
        EXPECT_EQ(lit(), expected);
    }
    for (int i = 0; i < 7; ++i)
        Update();
    EXPECT_EQ(mixer.rmsText[0].StateTextA(), "0.0");
}

// The beat light: the band level between the cursors colours light 1182
// between the deck's two colours and drives the 12-light beat bar.
TEST_F(MainMixerGraphsTest, BeatLightFollowsTheBandLevel)
{
    // Five equal updates weigh 3.3 in all: the band settles at 0.6 of the axis.
    Levels(50.0f, 0.6 * 280000.0 / 3.3);
    for (int i = 0; i < 6; ++i)
        Update();
    const double level = deck[0]->GraphRangeRatio();
    EXPECT_NEAR(level, 0.6, 1e-6);
    EXPECT_EQ(mixer.beatLight[0].OffColor(),
              mixer_meters::BeatLightColour(deck[0]->GetColor1(), deck[0]->GetColor2(), level));
    int lit = 0;
    for (const CNiButton& light : mixer.beatLights[0])
        lit += light.Value();
    EXPECT_EQ(lit, 7);
}

// Deck B's meter switch off greys both decks' lights, clears the RMS texts
// and stops deck B's graphs; on again brings them back. Stored.
TEST_F(MainMixerGraphsTest, MeterSwitchCoversBothDecksLights)
{
    Levels(87.3f, 100000.0);
    for (int i = 0; i < 3; ++i)
        Update();
    mixer.metersButton[1].SetValue(true);
    mixer.metersButton[1].SetValue(false);
    EXPECT_EQ(g_deckMetersOff[1].load(), 1);
    EXPECT_FALSE(CDaxSettings().GetMetersEnabled(1));
    EXPECT_EQ(mixer.rmsText[0].StateTextA(), "0.0");
    for (const CNiButton& light : mixer.rmsLights[0]) {
        EXPECT_FALSE(light.Value());
        EXPECT_EQ(light.OffColor(), CNiColor(128, 128, 128));
    }
    EXPECT_EQ(mixer.beatLight[0].OffColor(), CNiColor(128, 128, 128));
    mixer.metersButton[1].SetValue(true);
    EXPECT_EQ(g_deckMetersOff[1].load(), 0);
    EXPECT_TRUE(CDaxSettings().GetMetersEnabled(1));
    EXPECT_EQ(mixer.beatLight[0].OffColor(), deck[0]->GetColor1());
}

// The 3D graph takes every update into its history, entries 1 .. n of the
// mono bands; its surface is redrawn at most once per interval and deck.
TEST_F(MainMixerGraphsTest, Graph3DTakesEveryUpdateAndRedrawsAtABoundedRate)
{
    CDax3DGraph graph;
    graph.SetUpWindow(mixer.Handle());
    graph.SetPlotMode(true);
    graph.SetSplitJoin("Split");
    mixer.Set3DGraph(&graph);
    mixer.show3DGraph.SetValue(true);  // the window itself comes 750 ms later
    double now = 100.0;
    mixer.SetClock([&] { return now; });
    mixer.Set3DRedrawInterval(0.25);
    Levels(50.0f, 100000.0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(Update(), 0);
        now += 0.05;  // twenty updates in one second
        EXPECT_EQ(graph.PointCount(0), 6);
        EXPECT_DOUBLE_EQ(graph.History(0)[0], deck[0]->Graphs().MonoDisplay()[1] / 280000.0);
    }
    EXPECT_EQ(mixer.Graph3DRedraws(), 4);
    // A range cursor of the deck graph becomes the 3D graph's range.
    deck[0]->GetControls().graphRange.Pointer(2).SetValue(140000.0);
    platform::PumpUntil([] { return false; }, std::chrono::milliseconds(20));
    Update();
    EXPECT_DOUBLE_EQ(graph.History(0)[0], deck[0]->Graphs().MonoDisplay()[1] / 140000.0);
    mixer.show3DGraph.SetValue(false);
    mixer.Set3DGraph(nullptr);
}

} // namespace
