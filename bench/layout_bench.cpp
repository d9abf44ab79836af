// CDaxLayout::RepositionAll of 100 components (font-scaled, grouped, with
// insets and ratios), alternating between two window sizes so every control
// really moves: its time and the heap allocations it makes (none expected).
// The controls are plain models; a view attached to them is Qt's cost.
//
// The main mixer's full re-layout on a resize, with its views shown (as a
// user dragging the window edge): the window moves to a new size, its size
// handler lays out all 78 controls and Qt moves their widgets; then Qt's
// pending events (the repaint) are served.

#include "bench/offscreen_app.h"
#include "engine/notification_waiters.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/controls/ni_controls.h"
#include "platform/window/screen_metrics.h"
#include "tests/support/alloc_counter.h"
#include "ui/layout.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <chrono>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QApplication& App()
{
    return OffscreenApp("layout_bench");
}

void BM_RepositionAll100(benchmark::State& state)
{
    App();
    platform::SetScreenMetrics(platform::ScreenMetrics{});
    std::vector<std::unique_ptr<CNiButton>> controls;
    for (int i = 0; i < CDaxLayout::kMaxComponents; ++i)
        controls.push_back(std::make_unique<CNiButton>(1000 + i));
    CDaxLayout layout;
    // 40 single cells (half of them font-scaled), then 20 groups of 3.
    for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>(i % 10) * 0.1f;
        const float y = static_cast<float>(i / 10) * 0.1f;
        if (i % 2)
            layout.AddNiFontComponentScaled(controls[i].get(), x, y, 0.1f, 0.1f, 12);
        else
            layout.AddComponent(controls[i].get(), x, y, 0.1f, 0.1f);
        layout.SetComponentPixelRect(layout.Count() - 1, 1, 1, 1, 1);
        layout.SetComponentSizeRatio(layout.Count() - 1, 0.8f);
    }
    for (int g = 0; g < 20; ++g) {
        CNiButton* members[3];
        for (int k = 0; k < 3; ++k)
            members[k] = controls[40 + g * 3 + k].get();
        layout.AddComponentGroup(reinterpret_cast<platform::Control* const*>(members), 3,
                                 static_cast<float>(g % 5) * 0.2f, 0.4f + static_cast<float>(g / 5) * 0.15f, 0.2f,
                                 0.15f, g % 2 == 0, g % 3 == 0);
    }
    layout.CalculateLayout(141);
    const LayoutRect sizes[2] = {{0, 0, 359, 409}, {0, 0, 900, 700}};
    int which = 0;
    layout.RepositionAll(sizes[1]);
    AllocCounter::Reset();
    AllocCounter::CountThisThread(true);
    long iterations = 0;
    for (auto _ : state) {
        layout.RepositionAll(sizes[which]);
        which = 1 - which;
        ++iterations;
    }
    AllocCounter::CountThisThread(false);
    state.counters["components"] = layout.Count();
    state.counters["allocations_per_call"] =
        AllocCounter::Available() ? static_cast<double>(AllocCounter::Count()) / static_cast<double>(iterations) : -1;
    platform::ResetScreenMetrics();
}
BENCHMARK(BM_RepositionAll100)->Unit(benchmark::kMicrosecond);

void BM_MainMixerRelayoutOnResize(benchmark::State& state)
{
    App();
    platform::SetScreenMetrics(platform::ScreenMetrics{});
    {
        CDaxHeadphonesMixer phones;
        CDaxMainMixer mixer;
        phones.SetUpWindow(mixer.Handle());
        mixer.Init(nullptr, nullptr, &phones);
        mixer.SetUpToolTipsAndLayout(0);
        mixer.Show(true);
        QCoreApplication::processEvents();
        int step = 0;
        double layoutSeconds = 0.0;
        for (auto _ : state) {
            // A drag: the window grows by a few pixels at a time.
            const int grow = step % 60;
            const auto start = std::chrono::steady_clock::now();
            mixer.SetWindowRect(LayoutRect{100, 50, 560 + 3 * grow, 500 + 2 * grow});
            layoutSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            QCoreApplication::processEvents();
            ++step;
        }
        state.counters["resize_and_layout_ms"] = 1000.0 * layoutSeconds / static_cast<double>(step);
        state.counters["components"] = mixer.Layout().Count();
        mixer.KillAllTimers();
    }
    StopAllNotificationWaiters(std::chrono::milliseconds(2000));
    platform::ResetScreenMetrics();
}
BENCHMARK(BM_MainMixerRelayoutOnResize)->Unit(benchmark::kMillisecond);

} // namespace
