/*
 * Writes standard looks into a CNiGraph: axis ranges, divisions, and the style, colour and
 * visibility of plots 1 to 3. No state is kept here, so what a function does not set stays as the
 * previous look left it. Calling one after another therefore layers their settings, and the last
 * call wins where they overlap.
 */
#include "ui/graph_setup.h"

#include <algorithm>

namespace {

constexpr int kPlots = 3;
constexpr double kScopeHalfRange = 65536.0 * 0.5;

} // namespace

void ClearGraphPlots(CNiGraph& graph) { graph.ClearData(); }

void ConfigureSpectrumGraph(CNiGraph& graph, int plotCount, const CNiColor* colours)
{
    graph.ClearData();
    // A count of 5 becomes 3 and -1 becomes 0, which hides all three plots. When given, colours
    // must hold at least the clamped count of entries.
    plotCount = std::clamp(plotCount, 0, kPlots);
    graph.YAxis().SetMinMax(0.0, 280000.0);
    // Runs over all three plots, so that plots shown by an earlier call with a larger count are
    // switched off again.
    for (int p = 1; p <= kPlots; ++p) {
        CNiPlot& plot = graph.Plot(p);
        if (p > plotCount) {
            plot.SetVisible(false);
            continue;
        }
        plot.SetVisible(true);
        plot.SetStyle(CNiPlot::Style::Bars);
        plot.SetFilled(true);
        plot.SetLineWidth(1);
        if (colours)
            plot.SetColor(colours[p - 1]);
    }
}

void ConfigureScopeGraph(CNiGraph& graph, CNiColor colour)
{
    graph.YAxis().SetMinMax(-kScopeHalfRange, kScopeHalfRange);
    graph.XAxis().SetMinMax(0.0, 99.0);
    graph.XAxis().SetMajorDivisions(10);
    graph.YAxis().SetMajorDivisions(10);
    for (int p = 1; p <= kPlots; ++p) {
        CNiPlot& plot = graph.Plot(p);
        plot.SetVisible(true);
        plot.SetStyle(CNiPlot::Style::Line);
        plot.SetFilled(false);
        plot.SetLineWidth(1);
        plot.SetColor(colour);
    }
}

void ConfigureImageGraph(CNiGraph& graph, bool on)
{
    graph.XAxis().SetTicksVisible(false);
    graph.YAxis().SetTicksVisible(false);
    // The on look does not show the plots that the off look hid; one of the plot configurations
    // has to do that.
    if (on) {
        graph.SetPlotAreaColor(CNiColor(0, 0, 0));
        return;
    }
    for (int p = 1; p <= kPlots; ++p)
        graph.Plot(p).SetVisible(false);
    graph.SetPlotAreaColor(CNiColor(128, 128, 128));
}

// Unlike the spectrum look it keeps the graph's data and line widths.
void Configure3DSpectrumGraph(CNiGraph& graph, int plotCount, const CNiColor* colours)
{
    plotCount = std::clamp(plotCount, 0, kPlots);
    graph.YAxis().SetMinMax(-kScopeHalfRange, kScopeHalfRange);
    graph.XAxis().SetMinMax(0.0, 99.0);
    for (int p = 1; p <= kPlots; ++p) {
        CNiPlot& plot = graph.Plot(p);
        plot.SetVisible(p <= plotCount);
        if (p > plotCount)
            continue;
        plot.SetStyle(CNiPlot::Style::Line);
        plot.SetFilled(false);
        if (colours)
            plot.SetColor(colours[p - 1]);
    }
}

void SetGraphYAxisLog(CNiGraph& graph)
{
    // A graph without an axis of this name is left unchanged.
    if (CNiAxis* axis = graph.AxisByName("YAxis-1"))
        axis->SetLabelsVisible(false);
}

void SetGraphYAxisLinear(CNiGraph& graph)
{
    if (CNiAxis* axis = graph.AxisByName("YAxis-1"))
        axis->SetLabelsVisible(true);
}

void ConfigureScopeAxes(CNiGraph& graph)
{
    graph.XAxis().SetMinMax(0.0, 199.0);
    graph.YAxis().SetMinMax(-1.2, 1.2);
}
