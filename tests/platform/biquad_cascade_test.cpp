// A chain of equalizer sections run as one pass must give exactly what
// running each section over the block in turn gives, whatever the number of
// sections and the block length (the one-pass kernels skew the sections
// against each other, so the ends of a block are where they can go wrong).
#include "platform/sound/effects/biquad.h"
#include "platform/sound/effects/param_eq_effect.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

std::vector<float> Noise(int frames, unsigned seed)
{
    std::vector<float> v(static_cast<std::size_t>(frames) * 2);
    for (float& x : v) {
        seed = seed * 1103515245u + 12345u;
        x = static_cast<float>(static_cast<int>(seed >> 16) % 20001 - 10000);
    }
    return v;
}

TEST(BiquadCascade, OnePassMatchesSectionAfterSection)
{
    for (int count : {1, 2, 3, 5, 12, 13, 16}) {
        for (int frames : {1, 2, 7, 11, 512}) {
            SCOPED_TRACE(testing::Message() << count << " sections, " << frames << " frames");
            std::vector<Biquad> one(static_cast<std::size_t>(count)), each(one.size());
            std::vector<Biquad*> sections;
            for (int k = 0; k < count; ++k) {
                const auto c = Biquad::Peaking(44100, 60.0 * (k + 1) * (k + 1), 0.5 + 0.1 * k,
                                               (k % 2 ? -1.0 : 1.0) * (3.0 + k));
                one[k].Resize(2);
                one[k].SetCoefficients(c);
                each[k].Resize(2);
                each[k].SetCoefficients(c);
                sections.push_back(&one[k]);
            }
            // Several blocks in a row, so the states carried over count too.
            for (unsigned block = 0; block < 3; ++block) {
                std::vector<float> a = Noise(frames, 11 + block), b = a;
                Biquad::ProcessStereoCascade(sections.data(), count, a.data(), frames);
                for (Biquad& s : each)
                    for (int f = 0; f < frames; ++f)
                        for (int c = 0; c < 2; ++c) {
                            float& x = b[2 * static_cast<std::size_t>(f) + c];
                            x = static_cast<float>(s.Step(x, c));
                        }
                ASSERT_EQ(a, b) << "block " << block;
            }
        }
    }
}

TEST(BiquadCascade, BandsInOnePassMatchSeparateProcessCalls)
{
    std::vector<std::unique_ptr<SoundEffect>> one, each;
    std::vector<ParamEqEffect*> bands;
    for (int k = 0; k < 12; ++k) {
        // A flat band in the middle is skipped by both.
        const DSFXParamEq p{200.0f * (k + 1), 12.0f, k == 5 ? 0.0f : 1.0f + k};
        for (auto* list : {&one, &each}) {
            list->push_back(CreateSoundEffect(EffectKind::ParamEq));
            EffectAs<SoundEffectParamEq>(list->back().get())->SetAllParameters(p);
            list->back()->Prepare(44100, 2);
        }
        bands.push_back(dynamic_cast<ParamEqEffect*>(one.back().get()));
        ASSERT_NE(bands.back(), nullptr);
    }
    for (unsigned block = 0; block < 4; ++block) {
        std::vector<float> a = Noise(300, 3 + block), b = a;
        ParamEqEffect::ProcessBands(bands.data(), 12, a.data(), 300);
        for (auto& e : each) e->Process(b.data(), 300);
        ASSERT_EQ(a, b) << "block " << block;
    }
}

} // namespace
} // namespace platform
