// The main mixer's refill handler with both decks playing: two blocks per
// refill, one from each deck, to both outputs (offline devices). Each block
// comes from the real CDaxDeck::GetNextBlock: the deck's ring, its meters,
// its equalizer window's banks (both channels, writing back) and its display
// banks (both channels): four Process calls per block. Reports the 99th
// percentile of the handler's time as a share of the 26.7 ms block period,
// per number type and bank size.

#include "bench/offscreen_app.h"
#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "engine/disc_rings.h"
#include "engine/mixer_engine.h"
#include "mixers/deck_link.h"
#include "mixers/equalizer.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/dsp/convolution.h"
#include "platform/sound/offline_sound_output.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kBlockPeriodSeconds = 1176.0 / 44100.0;

QApplication& App()
{
    return OffscreenApp("refill_bench");
}

void FillRing(int d)
{
    for (int slot = 0; slot < kForwardRingSlots; ++slot) {
        auto* samples = reinterpret_cast<std::int16_t*>(g_forwardRingData[d][slot]);
        for (int i = 0; i < kBlockFrames; ++i) {
            const double t = (slot * kBlockFrames + i) / 44100.0;
            samples[2 * i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * t) +
                                                       2000.0 * std::sin(2.0 * 3.14159265 * 5100.0 * t));
            samples[2 * i + 1] = static_cast<std::int16_t>(6000.0 * std::sin(2.0 * 3.14159265 * 97.0 * t));
        }
    }
}

// A deck as the hub meets it: loaded, its forward ring full, its equalizer
// window in own-equalizer mode and on, its graphs at the same band count.
struct BenchDeck {
    std::unique_ptr<CDaxDeck> deck = std::make_unique<CDaxDeck>();
    CDaxEqualizer equalizer;
    CDaxDeckInfo info;
    std::unique_ptr<CDaxDeckLink> link;

    BenchDeck(int d, int bands, int taps)
    {
        deck->deckIndex = d;
        deck->loaded = 1;
        deck->equalizer = &equalizer;
        deck->deckInfo = &info;
        equalizer.SetDeck(d);
        equalizer.SetOwnEqualizerMode();
        equalizer.SetOnButton(true);
        const int windowBands = std::min(bands, CDaxEqualizer::kMaxBands);
        equalizer.ChangeBandCount(windowBands, true);
        deck->plotBandCount = bands;
        auto setUp = [&](auto& bank) {
            bank.SetBandCount(bands);
            if (taps > 0)
                for (int b = 0; b < bands; ++b) bank.SetBandTaps(b, taps);
            for (int b = 0; b < bands; ++b) bank.SetBandGain(b, 0.4f + 0.05f * (b % 12));
        };
        for (auto* bank : {&equalizer.leftBank16, &equalizer.rightBank16, &deck->displayBank16[0], &deck->displayBank16[1]})
            setUp(*bank);
        for (auto* bank : {&equalizer.leftBankFloat, &equalizer.rightBankFloat, &deck->displayBankFloat[0],
                           &deck->displayBankFloat[1]})
            setUp(*bank);
        link = std::make_unique<CDaxDeckLink>(deck.get());
    }
};

// Arguments: number type (1 = 16-bit, 0 = float), bands, taps (0 = the
// default table), kernel path.
void BM_RefillBothDecksBothOutputs(benchmark::State& state)
{
    App();
    const int integer = static_cast<int>(state.range(0));
    const int bands = static_cast<int>(state.range(1));
    const int taps = static_cast<int>(state.range(2));
    const auto path = static_cast<platform::KernelPath>(state.range(3));
    if (!platform::ForceKernelPath(path)) {
        state.SkipWithError("processor lacks this kernel path");
        return;
    }
    state.SetLabel(std::string(integer ? "16-bit " : "float ") + platform::KernelPathName(path));
    auto mainOut = platform::OfflineSoundOutput::Create("BenchMain");
    auto phonesOut = platform::OfflineSoundOutput::Create("BenchPhones");
    for (int d = 0; d < 2; ++d) {
        ForwardRingWakeEvent[d] = std::make_unique<platform::Event>();
        ReverseRingWakeEvent[d] = std::make_unique<platform::Event>();
        g_deckDiscBufferLow[d] = 0;
        g_deckOutputLow[d] = 0;
        g_deckMetersOff[d] = 0;
        g_eqIntegerPath[d] = integer;
        FillRing(d);
    }
    g_uiOverloaded = 0;
    g_graphNumberType = 0;
    {
        CDaxHeadphonesMixer phones;
        CDaxMainMixer mixer;
        phones.SetUpWindow(mixer.Handle());
        mixer.Init(nullptr, nullptr, &phones);
        BenchDeck decks[2] = {BenchDeck(0, bands, taps), BenchDeck(1, bands, taps)};
        mixer.SetDeckForTest(0, decks[0].link.get());
        mixer.SetDeckForTest(1, decks[1].link.get());
        mixer.MainEngine()->Init(mainOut->Id(), "BenchMain", false);
        phones.SelectDevice(nullptr, "BenchPhones");
        phones.Engine()->Init(phonesOut->Id(), "BenchPhones", false);
        for (int d = 0; d < 2; ++d) {
            g_actualEqLatencyBlocks[d] = 10;
            mixer.OnMessage(WM_APP_DECK_RECONFIGURED, d, 44100);
            mixer.OnMessage(WM_APP_DECK_PLAY, d, 1);
            g_deckPlaying[d] = 1;
        }
        if (!mixer.MainEngine()->IsForwardPlaying(0) || !phones.Engine()->IsForwardPlaying(1)) {
            state.SkipWithError("outputs not playing");
            return;
        }
        std::vector<double> times;
        times.reserve(1 << 16);
        int deck = 0;
        long delivered = 0;
        for (auto _ : state) {
            // The rings' filler threads keep the rings full between refills.
            state.PauseTiming();
            for (auto& flag : g_forwardRingFlags[deck]) flag = 1;
            const int before = decks[deck].deck->forwardReadIndex;
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            mixer.OnMessage(WM_APP_REFILL, static_cast<platform::WPARAM>(deck), 0);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            state.PauseTiming();
            delivered += (decks[deck].deck->forwardReadIndex - before + kForwardRingSlots) % kForwardRingSlots;
            // The devices play on between refills, equalizer included: two
            // blocks per deck between its refills, so that every refill
            // feeds two blocks (the catching-up case, the longest refill).
            if (deck == 1) {
                mainOut->Advance(2 * kBlockFrames);
                phonesOut->Advance(2 * kBlockFrames);
            }
            deck = 1 - deck;
            state.ResumeTiming();
        }
        if (delivered == 0) {
            state.SkipWithError("no refill took a block from a deck");
            return;
        }
        std::sort(times.begin(), times.end());
        const double p99 = times[static_cast<std::size_t>(0.99 * static_cast<double>(times.size() - 1))];
        const double p50 = times[times.size() / 2];
        state.counters["p99_ms"] = p99 * 1000.0;
        state.counters["p50_ms"] = p50 * 1000.0;
        state.counters["p99_of_block_pct"] = 100.0 * p99 / kBlockPeriodSeconds;
        state.counters["blocks_per_refill"] = static_cast<double>(delivered) / static_cast<double>(times.size());
        g_deckPlaying[0] = g_deckPlaying[1] = 0;
    }
    platform::ClearForcedKernelPath();
}

void RefillArgs(benchmark::internal::Benchmark* b)
{
    for (int path = 0; path <= 2; ++path)
        for (int integer : {1, 0}) {
            b->Args({integer, 12, 0, path});
            b->Args({integer, 24, 500, path});
        }
}
BENCHMARK(BM_RefillBothDecksBothOutputs)->Apply(RefillArgs)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
