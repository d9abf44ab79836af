// Processing, resetting and changing parameters of a prepared effect
// allocate nothing: this executable counts every global allocation.
#include "platform/sound/effects/effect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace platform {
namespace {

TEST(SoundEffectAllocations, ProcessResetAndParameterChangesAllocateNothing)
{
    for (int k = 0; k < kEffectKindCount; ++k) {
        for (int channels : {1, 2}) {
            auto effect = CreateSoundEffect(static_cast<EffectKind>(k));
            ASSERT_NE(effect, nullptr);
            effect->Prepare(48000, channels);
            std::vector<float> block(static_cast<std::size_t>(kSoundEffectMaxFrames) * channels);
            unsigned seed = 1;

            const long before = g_allocations.load();
            for (int round = 0; round < 200; ++round) {
                for (float& v : block) {
                    seed = seed * 1664525u + 1013904223u;
                    v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
                }
                if (round % 10 == 5) {
                    // What the deck slides do while the effect runs.
                    if (auto* e = EffectAs<SoundEffectEcho>(effect.get())) e->SetAllParameters({50, 40, 100.0f + round, 100.0f + round, 0});
                    if (auto* e = EffectAs<SoundEffectWavesReverb>(effect.get())) e->SetAllParameters({0, 0, 500.0f + round, 0.5f});
                    if (auto* e = EffectAs<SoundEffectParamEq>(effect.get())) e->SetAllParameters({1000, 12, round % 20 - 10.0f});
                    if (auto* e = EffectAs<SoundEffectGargle>(effect.get())) e->SetAllParameters({static_cast<std::uint32_t>(round), 1});
                }
                if (round == 150) effect->Reset();
                effect->Process(block.data(), round % 2 ? kSoundEffectMaxFrames : 333);
            }
            EXPECT_EQ(g_allocations.load() - before, 0) << "kind " << k << ", channels " << channels;
        }
    }
}

} // namespace
} // namespace platform
