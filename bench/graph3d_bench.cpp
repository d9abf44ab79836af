// The 3D graph window's redraw with both decks at 24 bands and 80 rows: one
// graphs-and-meters update (both decks' history and redraw) and the surface
// drawn on screen. Run under a display (Xvfb renders with Mesa's software
// renderer); the figure times the rate the graphs thread paces.

#include "mixers/graph_3d.h"
#include "platform/registry/registry.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_Graph3DUpdate(benchmark::State& state)
{
    QTemporaryDir settings;
    platform::SetRegistryFolder(settings.path().toStdString());
    const bool sideBySide = state.range(0) != 0;
    CDax3DGraph graph;
    graph.SetUpWindow(nullptr);
    graph.SetPlotMode(true);
    graph.ShowImage(true, false);
    graph.SetSplitJoin(sideBySide ? "Join" : "Split");
    graph.SetMode("3D Plot");
    graph.Show(true);
    graph.View()->resize(420, 340);
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    std::vector<double> levels(24);
    int tick = 0;
    for (auto _ : state) {
        for (int deck = 0; deck < 2; ++deck) {
            for (int k = 0; k < 24; ++k)
                levels[static_cast<std::size_t>(k)] =
                    140000.0 * (1.0 + std::sin(0.3 * k + 0.2 * tick + deck));
            graph.UpdateHistory(deck, levels.data(), 24);
            graph.Redraw(deck);
        }
        // The surface is drawn when the loop serves the update request.
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        ++tick;
    }
    state.SetLabel(sideBySide ? "side by side" : "averaged");
    graph.Show(false);
    platform::SetRegistryFolder("");
}
BENCHMARK(BM_Graph3DUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The window's own work alone, without a view: both histories and surfaces.
void BM_Graph3DHistoryAndSurface(benchmark::State& state)
{
    QTemporaryDir settings;
    platform::SetRegistryFolder(settings.path().toStdString());
    CDax3DGraph graph;
    graph.SetUpWindow(nullptr);
    graph.SetPlotMode(true);
    graph.ShowImage(true, false);
    graph.SetSplitJoin(state.range(0) ? "Join" : "Split");
    std::vector<double> levels(24, 1000.0);
    for (auto _ : state)
        for (int deck = 0; deck < 2; ++deck) {
            graph.UpdateHistory(deck, levels.data(), 24);
            graph.Redraw(deck);
        }
    platform::SetRegistryFolder("");
}
BENCHMARK(BM_Graph3DHistoryAndSurface)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
