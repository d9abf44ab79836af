/*
 * Builds two graphs, their gain slides and three buttons in a layout, hands them to a deck graph
 * pair, and checks what the pair does to them. Calls go into the pair, and results are read back
 * from the plots, axes, captions and geometry of the controls. The number of graphs decides where
 * deck B's bars are drawn, so it is switched in several tests. The fixture adds both groups and
 * calculates the layout before Init, and keeps the group indices because SetNumGraphs needs them.
 */
#include "mixers/deck_graph_pair.h"

#include "platform/window/screen_metrics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const CNiColor kRed(255, 0, 0);
const CNiColor kBlue(0, 0, 255);

// A window of two graphs side by side with the three buttons above them,
// laid out as the mixers do.
struct PairFixture : ::testing::Test {
    void SetUp() override
    {
        // Default metrics keep the layout's sizes independent of the screen the tests run on;
        // TearDown undoes this.
        platform::SetScreenMetrics(platform::ScreenMetrics{});
        for (CNiSlide& s : gain) {
            s.GetAxis().SetMinMax(0.0, 1.0);
            // A gain of 1.0 leaves plotted values as given, so tests that ignore the slides can
            // compare with their own input.
            s.SetValue(1.0);
        }
        typeA.SetStateTexts("Bars");
        typeB.SetStateTexts("Bars");
        split.SetStateTexts("2");
        platform::Control* buttons[3] = {&typeA, &split, &typeB};
        typeGroup = layout.AddComponentGroup(buttons, 3, 0, 0, 0.3f, 0.15f, false, false);
        platform::Control* graphControls[2] = {&graphs[0], &graphs[1]};
        graphsGroup = layout.AddComponentGroup(graphControls, 2, 0.3f, 0, 0.7f, 0.7f, false, false);
        layout.CalculateLayout(143);
        // The same controls again under their own types: an array of CNiGraph pointers does not
        // convert to an array of Control pointers, so Init cannot take the arrays above.
        CNiGraph* g[2] = {&graphs[0], &graphs[1]};
        CNiSlide* s[2] = {&gain[0], &gain[1]};
        CNiButton* b[3] = {&typeA, &split, &typeB};
        pair.Init(g, s, b, &layout);
        pair.SetColors(kRed, kBlue);
    }
    void TearDown() override { platform::ResetScreenMetrics(); }

    // Entry 0 stays zero and bands 1 to 24 hold v, so a band's number is also its index.
    std::vector<double> Spectrum(double v) const
    {
        std::vector<double> s(25, v);
        s[0] = 0.0;
        return s;
    }
    std::vector<std::vector<double>> Scope(double v) const { return std::vector<std::vector<double>>(3, std::vector<double>(100, v)); }

    CNiGraph graphs[2] = {CNiGraph(1061), CNiGraph(1062)};
    CNiSlide gain[2] = {CNiSlide(1058), CNiSlide(1060)};
    CNiButton typeA{1021}, split{1023}, typeB{1022};
    CDaxLayout layout;
    // Replaced in SetUp by the indices AddComponentGroup returns.
    int typeGroup = -1, graphsGroup = -1;
    // Declared after the controls and layout it is given pointers to, so it is destroyed before
    // them.
    CDaxDeckGraphPair pair;
    const LayoutRect window{0, 0, 400, 300};
};

TEST_F(PairFixture, JoinedOrSplitDecidesWhereDeckBIsDrawn)
{
    struct Case {
        // Joined, deck B's bars use plot 2 of the first graph; split, plot 1 of the second.
        int graphs;
        int barsGraph, barsPlot; // where deck B's bars go
    } cases[] = {{1, 0, 2}, {2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graphs);
        pair.SetNumGraphs(graphsGroup, c.graphs, typeGroup, window);
        EXPECT_EQ(pair.GetNumGraphs(), c.graphs);
        EXPECT_EQ(split.Caption(), c.graphs == 1 ? "1" : "2");
        // Emptied so that the bars checked below come from this pass and not from the previous
        // case.
        graphs[0].ClearData();
        graphs[1].ClearData();
        pair.PlotDeck(1, 12, Spectrum(2.0));
        const std::vector<double>& bars = graphs[c.barsGraph].Plot(c.barsPlot).Data();
        ASSERT_EQ(bars.size(), 25u);
        EXPECT_EQ(bars[12], 2.0);
        EXPECT_EQ(bars[13], 0.0); // only n bands
        // The second graph's axis follows deck B's 12 bands even when joined, where the bars
        // themselves are on the first graph.
        EXPECT_EQ(graphs[1].XAxis().GetMaximum(), 12.0);
        // The scope of deck B always goes to the second graph.
        pair.StoreDoubles(1, Scope(5.0));
        EXPECT_EQ(graphs[1].Plot(3).Data().size(), 100u);
        // The layout: joined shows one graph over the whole group and hides
        // deck B's type button.
        layout.RepositionAll(window);
        // The group takes 0.7 of a 400 wide window, about 280. Joined, one graph gets it whole,
        // above 200; split, two equal graphs get about 140, above 100.
        if (c.graphs == 1) {
            EXPECT_EQ(graphs[1].Geometry().width, 0);
            EXPECT_EQ(typeB.Geometry().width, 0);
            EXPECT_GT(graphs[0].Geometry().width, 200);
        } else {
            EXPECT_GT(graphs[1].Geometry().width, 100);
            EXPECT_EQ(graphs[0].Geometry().width, graphs[1].Geometry().width);
        }
    }
}

TEST_F(PairFixture, SplittingReappliesTheGraphTypes)
{
    pair.SetNumGraphs(graphsGroup, 1, typeGroup, window);
    EXPECT_TRUE(graphs[0].Plot(2).IsVisible()); // both decks on the first graph
    EXPECT_EQ(graphs[0].Plot(2).GetColor(), kBlue);
    pair.SetNumGraphs(graphsGroup, 2, typeGroup, window);
    EXPECT_FALSE(graphs[0].Plot(2).IsVisible());
    EXPECT_EQ(graphs[1].Plot(1).GetColor(), kBlue);
    pair.SetNumGraphs(graphsGroup, 5, typeGroup, window); // neither: captions stay
    EXPECT_EQ(pair.GetNumGraphs(), 2);

    pair.SetGraphType(0, "Scope");
    EXPECT_EQ(pair.GetGraphTypeText(0), "Scope");
    // The axis of a scope spans the signed 16-bit range, so its minimum shows that the type
    // reached the graph and not just the text.
    EXPECT_EQ(graphs[0].YAxis().GetMinimum(), -32768.0);
    pair.SetGraphType(0, "Lines"); // unknown: nothing
    EXPECT_EQ(pair.GetGraphTypeText(0), "Scope");
    // There is no deck 2, and asking for its type gives an empty text.
    EXPECT_EQ(pair.GetGraphTypeText(2), "");
}

TEST_F(PairFixture, GainScalesBarsAndScope)
{
    gain[0].SetValue(0.0);
    pair.PlotDeck(0, 24, Spectrum(100.0));
    pair.StoreDoubles(0, Scope(1000.0));
    EXPECT_EQ(graphs[0].Plot(1).Data()[5], 0.0);
    EXPECT_EQ(graphs[0].Plot(2).Data()[50], 0.0);
    gain[0].SetValue(0.5);
    // 1001 at a gain of 0.5 is 500.5, but the plot holds 500: the integer path does not keep the
    // half.
    const std::vector<std::int32_t> ints(25, 1001);
    pair.PlotDeckInts(0, 24, ints);
    EXPECT_EQ(graphs[0].Plot(1).Data()[24], 500.0);
    pair.StoreInts(0, std::vector<std::vector<std::int32_t>>(3, std::vector<std::int32_t>(100, 7)));
    EXPECT_EQ(graphs[0].Plot(1).Data()[99], 7.0); // integer scopes are not scaled
    // Too many bands or too short a vector stays inside the copies.
    pair.PlotDeck(0, 40, std::vector<double>(5, 1.0));
    // Five values have 4 as their last index, so the 40 bands asked for are cut to 4.
    EXPECT_EQ(graphs[0].XAxis().GetMaximum(), 4.0);
}

TEST_F(PairFixture, DisabledDeckKeepsItsDataAndComesBackWithItsType)
{
    // The type is chosen before the split is applied again, and must survive both that and the
    // disabling below.
    pair.SetGraphType(1, "Scope");
    pair.SetNumGraphs(graphsGroup, 2, typeGroup, window);
    pair.StoreDoubles(1, Scope(3.0));
    pair.SetDeckEnabled(1, false);
    EXPECT_FALSE(typeB.IsEnabled());
    EXPECT_FALSE(graphs[1].Plot(1).IsVisible());
    EXPECT_EQ(graphs[1].PlotAreaColor(), CNiColor(128, 128, 128));
    // Disabling only hides the plot and greys the area; the samples stay for when the deck
    // returns.
    EXPECT_EQ(graphs[1].Plot(1).Data()[0], 3.0);
    pair.SetDeckEnabled(1, true);
    EXPECT_TRUE(typeB.IsEnabled());
    EXPECT_TRUE(graphs[1].Plot(1).IsVisible());
    EXPECT_EQ(graphs[1].YAxis().GetMaximum(), 32768.0); // still a scope
    EXPECT_EQ(graphs[1].Plot(1).Data()[0], 3.0);

    pair.SetEnabled(false);
    EXPECT_FALSE(split.IsEnabled());
    EXPECT_FALSE(typeA.IsEnabled());
    pair.SetDeckEnabled(0, true); // stays off while the pair is off
    EXPECT_FALSE(typeA.IsEnabled());
    pair.SetEnabled(true);
    EXPECT_TRUE(typeA.IsEnabled());
    EXPECT_TRUE(split.IsEnabled());

    pair.SetNumberType(0, 1);
    EXPECT_TRUE(graphs[0].YAxis().LabelsVisible());
    pair.SetNumberType(1, 0);
    EXPECT_FALSE(graphs[1].YAxis().LabelsVisible());
}

} // namespace
