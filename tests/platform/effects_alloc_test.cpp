// Processing, resetting and changing parameters of a prepared effect
// allocate nothing: the test counts every allocation its thread makes.
#include "platform/sound/effects/effect.h"

#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// For each effect kind, in mono and stereo, the test builds and prepares an effect, notes the
// thread's allocation count, then runs 200 blocks of noise through it with parameter changes and
// one reset in between. The count must not have moved by the end.
TEST(SoundEffectAllocations, ProcessResetAndParameterChangesAllocateNothing)
{
    if (!AllocCounter::Available())
        GTEST_SKIP() << "allocations are not counted under the sanitizer";
    AllocCounter::CountThisThread();
    for (int k = 0; k < kEffectKindCount; ++k) {
        for (int channels : {1, 2}) {
            auto effect = CreateSoundEffect(static_cast<EffectKind>(k));
            ASSERT_NE(effect, nullptr);
            effect->Prepare(48000, channels);
            std::vector<float> block(static_cast<std::size_t>(kSoundEffectMaxFrames) * channels);
            unsigned seed = 1;

            // Taken after creation, Prepare and the block buffer, so what those allocate stays out
            // of the difference.
            const long before = AllocCounter::Count();
            for (int round = 0; round < 200; ++round) {
                for (float& v : block) {
                    seed = seed * 1664525u + 1013904223u;
                    // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 and
                    // subtracting 0.5 gives samples from -0.5 up to just below 0.5.
                    v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
                }
                if (round % 10 == 5) {
                    // What the deck slides do while the effect runs.
                    if (auto* e = EffectAs<SoundEffectEcho>(effect.get())) e->SetAllParameters({50, 40, 100.0f + round, 100.0f + round, 0});
                    if (auto* e = EffectAs<SoundEffectWavesReverb>(effect.get())) e->SetAllParameters({0, 0, 500.0f + round, 0.5f});
                    // Only rounds ending in 5 get here, so the last value alternates: round 5
                    // gives -5, round 15 gives 5.
                    if (auto* e = EffectAs<SoundEffectParamEq>(effect.get())) e->SetAllParameters({1000, 12, round % 20 - 10.0f});
                    if (auto* e = EffectAs<SoundEffectGargle>(effect.get())) e->SetAllParameters({static_cast<std::uint32_t>(round), 1});
                }
                // Late enough that parameters have already changed 15 times, with 50 blocks still
                // to run on the reset state.
                if (round == 150) effect->Reset();
                effect->Process(block.data(), round % 2 ? kSoundEffectMaxFrames : 333);
            }
            EXPECT_EQ(AllocCounter::Count() - before, 0) << "kind " << k << ", channels " << channels;
        }
    }
    AllocCounter::CountThisThread(false);
}

} // namespace
} // namespace platform
