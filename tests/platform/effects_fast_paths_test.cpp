// The effects' fast paths must give exactly what their general paths give:
// a chain of equalizer sections run as one pass against each section over
// the block in turn, whatever the number of sections and the block length
// (the one-pass kernels skew the sections against each other, so the ends
// of a block are where they can go wrong), and the stereo loops against the
// loop for any channel count.
#include "platform/sound/effects/biquad.h"
#include "platform/sound/effects/param_eq_effect.h"

#include <gtest/gtest.h>

#include <memory>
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
    // A kernel the processor lacks falls back to a simpler one, so on such a
    // machine some rounds repeat another kernel's.
    using Kernel = Biquad::Kernel;
    for (Kernel kernel : {Kernel::Portable, Kernel::Avx2, Kernel::Avx512})
    for (int count : {1, 2, 3, 5, 12, 13, 16}) {
        for (int frames : {1, 2, 7, 11, 512}) {
            SCOPED_TRACE(testing::Message() << "kernel " << static_cast<int>(kernel) << ", " << count
                                            << " sections, " << frames << " frames");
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
                Biquad::ProcessStereoCascade(kernel, sections.data(), count, a.data(), frames);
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

TEST(EffectsFastPaths, StereoMatchesTheFirstTwoOfThreeChannels)
{
    for (EffectKind kind : {EffectKind::Chorus, EffectKind::Flanger, EffectKind::Echo, EffectKind::ParamEq}) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind));
        auto stereo = CreateSoundEffect(kind);
        auto three = CreateSoundEffect(kind);
        for (auto* e : {stereo.get(), three.get()}) {
            if (auto* eq = EffectAs<SoundEffectParamEq>(e)) eq->SetAllParameters({1000.0f, 6.0f, 9.0f});
            if (auto* echo = EffectAs<SoundEffectEcho>(e)) echo->SetAllParameters({50.0f, 70.0f, 20.0f, 31.0f, 1});
            if (auto* ch = EffectAs<SoundEffectChorus>(e))
                ch->SetAllParameters({60.0f, 40.0f, 30.0f, 3.0f, DSFXCHORUS_WAVE_SIN, 12.0f, 3});
        }
        stereo->Prepare(44100, 2);
        three->Prepare(44100, 3);
        for (unsigned block = 0; block < 6; ++block) {
            const int frames = 100 + 97 * static_cast<int>(block);
            std::vector<float> a = Noise(frames, 21 + block);
            std::vector<float> b(static_cast<std::size_t>(frames) * 3);
            for (int f = 0; f < frames; ++f) {
                b[3 * f] = a[2 * f];
                b[3 * f + 1] = a[2 * f + 1];
                b[3 * f + 2] = a[2 * f];
            }
            stereo->Process(a.data(), frames);
            three->Process(b.data(), frames);
            for (int f = 0; f < frames; ++f) {
                ASSERT_EQ(a[2 * f], b[3 * f]) << "frame " << f << " of block " << block;
                ASSERT_EQ(a[2 * f + 1], b[3 * f + 1]) << "frame " << f << " of block " << block;
            }
        }
    }
}

} // namespace
} // namespace platform
