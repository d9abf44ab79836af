// Cost of one device period (512 stereo frames at 44100 Hz) through each
// standard effect, and through the longest equalizer chain (12 bands) with
// an effect behind it, as a deck's forward buffer carries them.
#include "platform/sound/effects/effect.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kFrames = 512;

// Gives the same noise on each call, because the generator restarts at 1, so the benchmarks begin
// with equal input. The top 24 bits of the seed fit a float exactly and map to -0.5 up to just
// below 0.5: the first seed, 1015568748, gives 3967065 and then about -0.264.
std::vector<float> Block()
{
    std::vector<float> b(kFrames * 2);
    unsigned seed = 1;
    for (float& v : b) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return b;
}

void BM_Effect(benchmark::State& state)
{
    auto effect = platform::CreateSoundEffect(static_cast<platform::EffectKind>(state.range(0)));
    effect->Prepare(44100, 2);
    auto block = Block();
    for (auto _ : state) {
        // The call gets a single buffer, which is not refilled between iterations.
        effect->Process(block.data(), kFrames);
        benchmark::DoNotOptimize(block.data());
    }
    // Indexed by the number that is cast to EffectKind above, so the order must follow the enum
    // and a new kind needs a name here.
    static const char* const kNames[] = {"chorus", "compressor", "distortion", "echo",
                                         "flanger", "gargle", "reverb", "parametric eq (flat)"};
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_Effect)->DenseRange(0, platform::kEffectKindCount - 1);

void BM_TwelveBandChainWithReverb(benchmark::State& state)
{
    std::vector<std::unique_ptr<platform::SoundEffect>> chain;
    for (int i = 0; i < 12; ++i) {
        auto eq = platform::CreateSoundEffect(platform::EffectKind::ParamEq);
        eq->Prepare(44100, 2);
        // The first parameter runs from 80 to 960, so no two bands are alike.
        platform::EffectAs<platform::SoundEffectParamEq>(eq.get())->SetAllParameters({80.0f * (i + 1), 3.0f, 6.0f});
        chain.push_back(std::move(eq));
    }
    chain.push_back(platform::CreateSoundEffect(platform::EffectKind::WavesReverb));
    chain.back()->Prepare(44100, 2);
    auto block = Block();
    for (auto _ : state) {
        for (auto& e : chain) e->Process(block.data(), kFrames);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_TwelveBandChainWithReverb);

} // namespace
