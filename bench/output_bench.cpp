// Output mixing cost: two decks on both outputs, forward buffers at +6 %
// tempo, one effect per deck and the 12-band parametric chain on, rendered
// by the offline device.
//  - OutputOneSecond: one second of both outputs; counter x_realtime is the
//    multiple of real time on one core.
//  - OutputLongestPeriod: the longest render of one 512-frame period of one
//    output over 20 s, as a fraction of the period (counter period_fraction).
#include "engine/direct_sound.h"
#include "platform/sound/offline_sound_output.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

struct TwoOutputs {
    std::shared_ptr<platform::OfflineSoundOutput> out[2];
    CDaxDirectSound ds[2];

    TwoOutputs()
    {
        const char* names[2] = {"bench-main", "bench-phones"};
        const char* effects[2] = {"Echo", "Chorus"};
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> noise(-2000, 2000);
        std::vector<std::int16_t> block(CDaxDirectSound::kBlockBytes / 2);
        for (int o = 0; o < 2; ++o) {
            out[o] = platform::OfflineSoundOutput::Create(names[o]);
            ds[o].Open(nullptr, out[o]->Id(), false);
            for (int d = 0; d < 2; ++d) {
                ds[o].CreateDeckBuffers(d, 44100, false);
                for (int b = 0; b < CDaxDirectSound::kBlocks; ++b) {
                    for (std::size_t i = 0; i < block.size(); i += 2) {
                        const double t = (b * 1176 + static_cast<double>(i / 2)) / 44100.0;
                        const auto v = static_cast<std::int16_t>(
                            8000 * std::sin(2 * M_PI * (220 + 110 * d) * t) + noise(rng));
                        block[i] = v;
                        block[i + 1] = static_cast<std::int16_t>(-v);
                    }
                    ds[o].WriteForwardBlock(d, block.data(), 0);
                }
                ds[o].SetEffect(d, effects[d]);
                ds[o].SetBandCount(d, 12);
                for (int band = 0; band < 12; ++band)
                    ds[o].SetBandGain(d, band, 0.3f + 0.04f * band);
                ds[o].SetForwardFrequency(d, 46746);  // +6 %
                ds[o].PlayForward(d);
            }
        }
    }
};

void OutputOneSecond(benchmark::State& state)
{
    TwoOutputs outputs;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        outputs.out[0]->Advance(44100);
        outputs.out[1]->Advance(44100);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["x_realtime"] = static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(OutputOneSecond)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void OutputLongestPeriod(benchmark::State& state)
{
    TwoOutputs outputs;
    const double period = 512.0 / 44100.0;
    double longest = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20 * 44100 / 512; ++i) {
            for (int o = 0; o < 2; ++o) {
                const auto t0 = std::chrono::steady_clock::now();
                outputs.out[o]->Advance(512);
                const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                if (t > longest)
                    longest = t;
            }
        }
    }
    state.counters["longest_us"] = longest * 1e6;
    state.counters["period_fraction"] = longest / period;
}
BENCHMARK(OutputLongestPeriod)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
