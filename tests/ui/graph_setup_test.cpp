/*
 * Runs the graph set-up functions on a CNiGraph and reads back its axes, plots, colours and data.
 * Each test keeps one graph through several calls, so a later set-up has to replace what an
 * earlier one left behind. The order of the calls within a test is therefore part of what it
 * checks.
 */
#include "ui/graph_setup.h"

#include <gtest/gtest.h>

namespace {

TEST(GraphSetupTest, SpectrumUsesTheGivenPlotsAndClearsTheData)
{
    CNiGraph graph(1);
    // Gives the graph data first, so that the empty plot below shows the set-up cleared it.
    graph.PlotY(std::vector<double>{1, 2, 3});
    const CNiColor colours[2] = {CNiColor(255, 0, 0), CNiColor(0, 0, 255)};
    ConfigureSpectrumGraph(graph, 2, colours);
    EXPECT_TRUE(graph.Plot(1).Data().empty());
    EXPECT_EQ(graph.YAxis().GetMinimum(), 0.0);
    EXPECT_EQ(graph.YAxis().GetMaximum(), 280000.0);
    EXPECT_TRUE(graph.Plot(1).IsVisible());
    EXPECT_TRUE(graph.Plot(2).IsVisible());
    EXPECT_FALSE(graph.Plot(3).IsVisible());
    // Plots count from 1 and the colours from 0, so plot 2 takes colours[1].
    EXPECT_EQ(graph.Plot(2).GetColor(), colours[1]);
    EXPECT_EQ(graph.Plot(1).GetStyle(), CNiPlot::Style::Bars);
    // Going from two plots to one must hide the plot that the first call showed.
    ConfigureSpectrumGraph(graph, 1, colours);
    EXPECT_FALSE(graph.Plot(2).IsVisible());
}

TEST(GraphSetupTest, ScopeImageAndAxes)
{
    CNiGraph graph(1);
    ConfigureScopeGraph(graph, CNiColor(0, 255, 0));
    EXPECT_EQ(graph.YAxis().GetMinimum(), -32768.0);
    EXPECT_EQ(graph.YAxis().GetMaximum(), 32768.0);
    EXPECT_EQ(graph.XAxis().GetMaximum(), 99.0);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_TRUE(graph.Plot(p).IsVisible());
        EXPECT_EQ(graph.Plot(p).GetColor(), CNiColor(0, 255, 0));
        EXPECT_EQ(graph.Plot(p).GetStyle(), CNiPlot::Style::Line);
    }
    ConfigureImageGraph(graph, false);
    EXPECT_EQ(graph.PlotAreaColor(), CNiColor(128, 128, 128));
    // The scope set-up had made plot 2 visible, so this fails if the image set-up leaves the plots
    // alone.
    EXPECT_FALSE(graph.Plot(2).IsVisible());
    EXPECT_FALSE(graph.XAxis().TicksVisible());
    ConfigureImageGraph(graph, true);
    EXPECT_EQ(graph.PlotAreaColor(), CNiColor(0, 0, 0));

    Configure3DSpectrumGraph(graph, 2);
    // Hidden by the image set-up just before, so the 3D set-up has to show it again.
    EXPECT_TRUE(graph.Plot(2).IsVisible());
    EXPECT_FALSE(graph.Plot(3).IsVisible());

    SetGraphYAxisLog(graph);
    EXPECT_FALSE(graph.AxisByName("YAxis-1")->LabelsVisible());
    SetGraphYAxisLinear(graph);
    EXPECT_TRUE(graph.AxisByName("YAxis-1")->LabelsVisible());

    graph.PlotY(std::vector<double>{1, 2});
    ClearGraphPlots(graph);
    EXPECT_TRUE(graph.Plot(1).Data().empty());
}

} // namespace
