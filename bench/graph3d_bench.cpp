// The 3D graph window's redraw with both decks at 24 bands and 80 rows: one
// graphs-and-meters update (both decks' history and redraw) and the surface
// drawn on screen. Run under a display with QT_QPA_PLATFORM=xcb (Xvfb renders
// with Mesa's software renderer). Counters: draw_ms, the mean time one
// on-screen draw holds the interface thread (the renderer works on it);
// longest_ms; share_every, the share of the interface thread those draws
// would take at the graphs thread's rate (one update every four 1176-frame
// blocks, about 18.75 a second) were every update drawn; share_bound, at the
// main mixer's bound of one surface redraw every 0.25 s.
// The second argument is the view's set-up: 0 as it was (the library's
// default format with 8 samples, click-to-select, a new data array on every
// update), 1 as the program has it now. The hold-back between refills is off
// in both: it moves draws, it does not shorten them.

#include "mixers/graph_3d.h"
#include "platform/controls/graph3d_view.h"
#include "tests/support/graph_3d_window.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

void BM_Graph3DUpdate(benchmark::State& state)
{
    const bool sideBySide = state.range(0) != 0;
    platform::Graph3DView::DrawOptions options;
    if (state.range(1) == 0) {
        options.samples = 8;
        options.selection = true;
        options.reuseData = false;
    }
    options.holdBack = false;
    platform::Graph3DView::SetDrawOptions(options);
    Graph3DWindow window;
    CDax3DGraph& graph = window.graph;
    graph.SetSplitJoin(sideBySide ? "Join" : "Split");
    window.ShowPlot(420, 340);
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    std::vector<double> levels(24);
    int tick = 0;
    const std::vector<platform::Graph3DView*> views = platform::Graph3DView::ViewsIn(graph.View());
    if (views.empty()) {
        state.SkipWithError("no 3D view");
        return;
    }
    const platform::Graph3DView::DrawStats before = views.front()->Stats();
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
    const platform::Graph3DView::DrawStats& after = views.front()->Stats();
    const long draws = after.draws - before.draws;
    const double drawMs = draws ? (after.totalMs - before.totalMs) / static_cast<double>(draws) : 0.0;
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["draw_ms"] = drawMs;
    state.counters["longest_ms"] = after.longestMs;
    state.counters["share_every"] = drawMs * 18.75 / 1000.0;
    state.counters["share_bound"] = drawMs * 4.0 / 1000.0;
    state.SetLabel(std::string(sideBySide ? "side by side" : "averaged") + (state.range(1) ? ", now" : ", as it was"));
    graph.Show(false);
    platform::Graph3DView::SetDrawOptions({});
}
// The set-ups alternate so that both see the same load from the machine.
BENCHMARK(BM_Graph3DUpdate)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

// The window's own work alone, without a view: both histories and surfaces.
void BM_Graph3DHistoryAndSurface(benchmark::State& state)
{
    Graph3DWindow window;
    CDax3DGraph& graph = window.graph;
    graph.SetSplitJoin(state.range(0) ? "Join" : "Split");
    std::vector<double> levels(24, 1000.0);
    for (auto _ : state)
        for (int deck = 0; deck < 2; ++deck) {
            graph.UpdateHistory(deck, levels.data(), 24);
            graph.Redraw(deck);
        }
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
