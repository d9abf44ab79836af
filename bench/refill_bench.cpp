// The main mixer's refill handler with both decks playing: two blocks per
// refill to both outputs (offline devices), the 12-band parametric equalizer
// on. Reports the 99th percentile of the handler's time as a fraction of the
// 26.7 ms block period.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "engine/mixer_engine.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/sound/offline_sound_output.h"
#include "tests/mixers/hub_fakes.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kBlockPeriodSeconds = 1176.0 / 44100.0;

// A playing deck whose output is always short of blocks, its effect the
// equalizer.
class HungryDeck : public ScriptedDeck {
public:
    HungryDeck()
    {
        for (int i = 0; i < kBlockFrames; ++i)
            m_block[2 * i] = m_block[2 * i + 1] =
                static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / 44100.0));
    }
    std::int32_t GetNextBlock(std::int32_t, void* destination) override
    {
        std::memcpy(destination, m_block, sizeof m_block);
        return 0;
    }
    std::string GetEffectName() override { return "Equalizer"; }
    float GetEffectParameter(int) override { return 0.5f; }

private:
    std::int16_t m_block[kBlockStereoSamples];
};

QApplication& App()
{
    static int argc = 1;
    static char name[] = "refill_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

void BM_RefillBothDecksBothOutputs(benchmark::State& state)
{
    App();
    auto mainOut = platform::OfflineSoundOutput::Create("BenchMain");
    auto phonesOut = platform::OfflineSoundOutput::Create("BenchPhones");
    HungryDeck decks[2];
    {
        CDaxHeadphonesMixer phones;
        CDaxMainMixer mixer;
        phones.SetUpWindow(mixer.Handle());
        mixer.Init(nullptr, nullptr, &phones);
        mixer.SetDeckForTest(0, &decks[0]);
        mixer.SetDeckForTest(1, &decks[1]);
        mixer.MainEngine()->Init(mainOut->Id(), "BenchMain", false);
        phones.SelectDevice(nullptr, "BenchPhones");
        phones.Engine()->Init(phonesOut->Id(), "BenchPhones", false);
        for (int d = 0; d < 2; ++d) {
            g_actualEqLatencyBlocks[d] = 10;
            mixer.OnMessage(WM_APP_DECK_RECONFIGURED, d, 44100);
            mixer.OnMessage(WM_APP_EQ_BAND_COUNT, d, 12);
            mixer.OnMessage(WM_APP_EQ_ENABLE, d, 1);
            for (int b = 0; b < 12; ++b)
                mixer.OnMessage(WM_APP_EQ_BAND_LEVEL, MakeDeckBand(d, b), FloatToLParam(0.3f + 0.03f * b));
            mixer.OnMessage(WM_APP_DECK_PLAY, d, 1);
            g_deckPlaying[d] = 1;
        }

        if (!mixer.MainEngine()->IsForwardPlaying(0) || !phones.Engine()->IsForwardPlaying(1) ||
            !mixer.MainEngine()->Device()->EqualizerOn(0) || mixer.MainEngine()->Device()->BandCount(1) != 12) {
            state.SkipWithError("outputs not playing with the equalizer on");
            return;
        }
        std::vector<double> times;
        times.reserve(1 << 16);
        int deck = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            mixer.OnMessage(WM_APP_REFILL, static_cast<platform::WPARAM>(deck), 0);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            // The devices play on between refills, equalizer included.
            if (deck == 1) {
                state.PauseTiming();
                mainOut->Advance(kBlockFrames);
                phonesOut->Advance(kBlockFrames);
                state.ResumeTiming();
            }
            deck = 1 - deck;
        }
        std::sort(times.begin(), times.end());
        const double p99 = times[static_cast<std::size_t>(0.99 * static_cast<double>(times.size() - 1))];
        const double p50 = times[times.size() / 2];
        state.counters["p99_ms"] = p99 * 1000.0;
        state.counters["p50_ms"] = p50 * 1000.0;
        state.counters["p99_of_block_pct"] = 100.0 * p99 / kBlockPeriodSeconds;
        g_deckPlaying[0] = g_deckPlaying[1] = 0;
    }
}
BENCHMARK(BM_RefillBothDecksBothOutputs)->Iterations(4000)->Unit(benchmark::kMicrosecond);

} // namespace
