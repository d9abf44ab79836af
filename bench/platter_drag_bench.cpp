// A platter drag to the first changed output sample: deck A plays a tone on
// the main output (an offline device rendered here period by period); the
// hand holds the platter still, which stops the sound, then moves it
// forwards, which starts it again. Measured: the frames rendered after the
// drag event before the output changes (the device renders 512-frame
// periods, so a command reaches it at the start of the next period), and the
// user-interface thread's time from the knob's value change to the output's
// play command having run.

#include "bench/offscreen_app.h"
#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/mixer_engine.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/sound/offline_sound_output.h"
#include "platform/sound/sound_mixer.h"
#include "tests/mixers/hub_fakes.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPeriod = platform::SoundMixer::kPeriodFrames;

QApplication& App()
{
    return OffscreenApp("platter_drag_bench");
}

double Peak(const std::vector<float>& v, std::size_t from = 0)
{
    double p = 0.0;
    for (std::size_t i = from; i < v.size(); ++i)
        p = std::max(p, static_cast<double>(std::fabs(v[i])));
    return p;
}

void BM_PlatterDragToFirstChangedSample(benchmark::State& state)
{
    App();
    auto mainOut = platform::OfflineSoundOutput::Create("DragMain");
    auto phonesOut = platform::OfflineSoundOutput::Create("DragPhones");
    RepeatingToneDeck feed(441.0);
    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;
    phones.SetUpWindow(mixer.Handle());
    mixer.Init(nullptr, nullptr, &phones);
    mixer.SetDeckForTest(0, &feed);
    mixer.MainEngine()->Init(mainOut->Id(), "DragMain", false);
    mixer.deckLevel[0].SetValue(1.0);
    mixer.crossFader.SetValue(-1.0);
    g_actualEqLatencyBlocks[0] = 10;
    g_deckSourceType[0] = 1;
    mixer.OnMessage(WM_APP_DECK_RECONFIGURED, 0, 44100);

    // The deck window whose platter the hand moves; its messages go to the mixer.
    CDaxDeckInfo info;
    CDaxPlayList list;
    auto deck = std::make_unique<CDaxDeck>();
    info.SetUpWindow(deck->Handle(), 0);
    list.SetUpWindow(deck->Handle(), 0);
    deck->InitDeck(0, mixer.Handle(), &info, nullptr, &list);
    CNiKnob& knob = *deck->Turntable().Knob();

    mixer.OnMessage(WM_APP_DECK_PLAY, 0, 1);
    g_deckPlaying[0] = 1;
    std::vector<float> out;
    const auto render = [&](int periods) {
        for (int i = 0; i < periods; ++i) {
            mixer.OnMessage(WM_APP_REFILL, 0, 0);
            out.clear();
            mainOut->Advance(kPeriod, &out);
        }
    };
    render(40);
    if (Peak(out) < 0.001) {
        state.SkipWithError("the deck is not heard on the offline output");
        return;
    }
    const auto at = [&](double value, double& dx, double& dy) {
        const double a = knob.AngleOfValue(value) * 3.14159265358979 / 180.0;
        dx = 100.0 * std::cos(a);
        dy = 100.0 * std::sin(a);
    };

    std::vector<double> frames, handler;
    for (auto _ : state) {
        state.PauseTiming();
        // Touch and hold: the sound stops (it fades out).
        double value = knob.Value(), dx = 0, dy = 0;
        at(value, dx, dy);
        knob.UserPress(platform::kMouseLeft, 0, 0, 0, dx, dy);
        // The touch's first measurement (a press on the mark itself changes
        // no value): timer 17's tick while the hand holds still.
        deck->OnTimer(DeckTimer::kTurntable);
        int guard = 0;
        do {
            out.clear();
            mainOut->Advance(kPeriod, &out);
        } while (Peak(out) > 1e-6 && ++guard < 200);
        // The drag event.
        value += 0.01;
        value -= std::floor(value);
        at(value, dx, dy);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        knob.UserDrag(dx, dy);
        const auto end = std::chrono::steady_clock::now();
        state.PauseTiming();
        handler.push_back(std::chrono::duration<double>(end - start).count());
        long n = 0;
        for (int p = 0; p < 50; ++p) {
            out.clear();
            mainOut->Advance(kPeriod, &out);
            mixer.OnMessage(WM_APP_REFILL, 0, 0);
            std::size_t i = 0;
            while (i < out.size() && std::fabs(out[i]) <= 1e-6)
                ++i;
            if (i < out.size()) {
                n += static_cast<long>(i / 2);
                break;
            }
            n += kPeriod;
        }
        frames.push_back(static_cast<double>(n));
        knob.UserRelease(platform::kMouseLeft, 0, 0, 0);
        render(8);
        state.ResumeTiming();
    }
    // Iterations whose sound never stopped at the touch, or never came back
    // within 50 periods of the drag, are counted apart, not averaged in.
    std::vector<double> heard;
    for (double f : frames)
        if (f < 50.0 * kPeriod)
            heard.push_back(f);
    std::sort(heard.begin(), heard.end());
    std::sort(handler.begin(), handler.end());
    state.counters["not_resumed"] = static_cast<double>(frames.size() - heard.size());
    if (!heard.empty()) {
        state.counters["frames_to_change_median"] = heard[heard.size() / 2];
        state.counters["frames_to_change_max"] = heard.back();
    }
    state.counters["period_frames"] = kPeriod;
    state.counters["handler_p50_us"] = handler[handler.size() / 2] * 1e6;
    state.counters["handler_p99_us"] = handler[static_cast<std::size_t>(0.99 * static_cast<double>(handler.size() - 1))] * 1e6;
    g_deckPlaying[0] = 0;
    deck->Shutdown();
}
BENCHMARK(BM_PlatterDragToFirstChangedSample)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
