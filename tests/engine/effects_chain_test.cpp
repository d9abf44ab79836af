// The deck's effect and parametric-equalizer chain on the offline output.
#include "engine/direct_sound.h"
#include "platform/sound/offline_sound_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// Deck 0 has buffers and deck 1 has none. Effects are checked from two sides: what is in the
// buffer's processing path, and which interfaces the device object holds. The two must agree after
// each change.
class EffectsChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        output = OfflineSoundOutput::Create("fx-test");
        ASSERT_EQ(ds.Open(nullptr, output->Id(), false), S_OK);
        ASSERT_EQ(ds.CreateDeckBuffers(0, 44100, false), S_OK);
    }
    int EffectCount(EffectKind kind)
    {
        int n = 0;
        std::shared_ptr<SoundEffect> e;
        // Asks for the first, second and later effect of one kind until the buffer has no more, so
        // the index that fails is the count.
        while (SUCCEEDED(ds.ForwardBuffer(0)->GetObjectInPath(kind, static_cast<std::uint32_t>(n), &e)))
            ++n;
        return n;
    }
    // Sums over every kind, so an old effect left behind by a replacement shows up even if the new
    // one is right.
    int TotalEffects()
    {
        int n = 0;
        for (int k = 0; k < kEffectKindCount; ++k)
            n += EffectCount(static_cast<EffectKind>(k));
        return n;
    }
    template <class T>
    typename T::ParameterBlock Params(EffectKind kind)
    {
        typename T::ParameterBlock p{};
        // The interface is used without a check, so the effect of this kind must already be on the
        // deck.
        EffectAs<T>(ds.EffectInterface(0, kind))->GetAllParameters(&p);
        return p;
    }
    std::shared_ptr<OfflineSoundOutput> output;
    CDaxDirectSound ds;
};

} // namespace

TEST(EffectsChainNames, EffectTable)
{
    // ParamEq doubles as the answer for no effect. Matching is case-sensitive, so "echo" ends
    // there as well.
    const std::pair<const char*, EffectKind> table[] = {
        {"Chorus", EffectKind::Chorus}, {"Compressor", EffectKind::Compressor},
        {"Distortion", EffectKind::Distortion}, {"Echo", EffectKind::Echo},
        {"Flanger", EffectKind::Flanger}, {"Gargle", EffectKind::Gargle},
        {"Reverb", EffectKind::WavesReverb}, {"No Effect", EffectKind::ParamEq},
        {"echo", EffectKind::ParamEq}, {"", EffectKind::ParamEq},
    };
    for (auto [name, kind] : table)
        EXPECT_EQ(CDaxDirectSound::GetEffectGuid(name), kind) << name;
}

TEST_F(EffectsChain, SingleEffectReplacesAPlayingBuffersEffects)
{
    EXPECT_EQ(ds.SetEffect(1, "Echo"), CO_E_NOTINITIALIZED);
    ASSERT_EQ(ds.SetEffect(0, "No Effect"), S_OK);
    EXPECT_EQ(TotalEffects(), 0);
    ds.PlayForward(0);
    // A playing buffer refuses: the deck stops, the effect goes on, it plays again.
    ASSERT_EQ(ds.SetEffect(0, "Echo"), S_OK);
    EXPECT_TRUE(ds.IsForwardPlaying(0));
    EXPECT_EQ(EffectCount(EffectKind::Echo), 1);
    EXPECT_EQ(TotalEffects(), 1);
    ASSERT_NE(ds.EffectInterface(0, EffectKind::Echo), nullptr);

    // Parameter numbers depend on the current effect. For Echo, 1 is the feedback and 2 sets the
    // left and right delay together.
    ds.SetEffectParameter(0, 1, 70.0f);
    ds.SetEffectParameter(0, 2, 250.0f);
    auto echo = Params<SoundEffectEcho>(EffectKind::Echo);
    EXPECT_EQ(echo.fFeedback, 70.0f);
    EXPECT_EQ(echo.fLeftDelay, 250.0f);
    EXPECT_EQ(echo.fRightDelay, 250.0f);
    // Out of the effect's range: refused, nothing changes.
    EXPECT_EQ(ds.SetEffectParameter(0, 1, 150.0f), S_OK);
    // The call above returned S_OK although the value was refused, so a caller cannot learn of the
    // refusal from the result.
    EXPECT_EQ(Params<SoundEffectEcho>(EffectKind::Echo).fFeedback, 70.0f);
    // Echo has no parameter 3; the call leaves the feedback alone.
    ds.SetEffectParameter(0, 3, 10.0f);
    EXPECT_EQ(Params<SoundEffectEcho>(EffectKind::Echo).fFeedback, 70.0f);

    ASSERT_EQ(ds.SetEffect(0, "Gargle"), S_OK);
    EXPECT_EQ(TotalEffects(), 1);
    // Values are cut to whole numbers, not rounded: 20.9 becomes 20 Hz, and 0.999 becomes 0, the
    // triangle wave. Only 1.0 reaches the square wave.
    ds.SetEffectParameter(0, 1, 20.9f);
    ds.SetEffectParameter(0, 2, 0.999f);
    EXPECT_EQ(Params<SoundEffectGargle>(EffectKind::Gargle).dwRateHz, 20u);
    EXPECT_EQ(Params<SoundEffectGargle>(EffectKind::Gargle).dwWaveShape, DSFXGARGLE_WAVE_TRIANGLE);
    ds.SetEffectParameter(0, 2, 1.0f);
    EXPECT_EQ(Params<SoundEffectGargle>(EffectKind::Gargle).dwWaveShape, DSFXGARGLE_WAVE_SQUARE);

    ASSERT_EQ(ds.SetEffect(0, "Reverb"), S_OK);
    ds.SetEffectParameter(0, 1, 2000.0f);
    ds.SetEffectParameter(0, 2, 0.5f);
    EXPECT_EQ(Params<SoundEffectWavesReverb>(EffectKind::WavesReverb).fReverbTime, 2000.0f);
    EXPECT_EQ(Params<SoundEffectWavesReverb>(EffectKind::WavesReverb).fHighFreqRTRatio, 0.5f);
    ASSERT_EQ(ds.SetEffect(0, "No Effect"), S_OK);
    EXPECT_EQ(TotalEffects(), 0);
    // With no effect on the deck the parameter has nowhere to go, and this still counts as
    // success.
    EXPECT_EQ(ds.SetEffectParameter(0, 1, 1.0f), S_OK);
}

TEST_F(EffectsChain, ChainBandsCentresAndBandwidths)
{
    struct Case { int n; float bandwidth; std::vector<float> centres; };
    // Bandwidth is 36 divided by the band count. Centres start at 80 Hz and grow by a fixed ratio:
    // 51.2, 12.8, 3.2 and 1.6 for 2, 3, 6 and 12 bands. For six bands the last would be 8388.608 *
    // 3.2, about 26844 Hz, and is held at 16000.
    const Case cases[] = {
        {2, 18, {80, 4096}},
        {3, 12, {80, 1024, 13107.2f}},
        {6, 6, {80, 256, 819.2f, 2621.44f, 8388.608f, 16000}},
        {12, 3, {80, 128, 204.8f, 327.68f, 524.288f, 838.86f, 1342.18f, 2147.48f, 3435.97f,
                 5497.56f, 8796.09f, 14073.75f}},
    };
    for (const Case& c : cases) {
        // The counts follow each other on the same deck, so each call must also remove the
        // previous bands. It switches the equalizer on by itself.
        ASSERT_EQ(ds.SetBandCount(0, c.n), S_OK);
        EXPECT_TRUE(ds.EqualizerOn(0));
        EXPECT_EQ(EffectCount(EffectKind::ParamEq), c.n);
        EXPECT_EQ(TotalEffects(), c.n);
        // Goes through all 12 slots, because slots above the current count must be null and not
        // keep an old band.
        for (int i = 0; i < 12; ++i) {
            auto* eq = EffectAs<SoundEffectParamEq>(ds.BandInterface(0, i));
            if (i >= c.n) {
                EXPECT_EQ(eq, nullptr);
                continue;
            }
            ASSERT_NE(eq, nullptr);
            DSFXParamEq p{};
            eq->GetAllParameters(&p);
            // The listed centres are rounded to two decimals, hence the fixed part of the
            // tolerance; the relative part covers float error at high frequencies.
            EXPECT_NEAR(p.fCenter, c.centres[i], 0.01 + c.centres[i] * 1e-5) << c.n << " " << i;
            EXPECT_NEAR(ds.GetBandFrequency(0, i), c.centres[i], 0.01 + c.centres[i] * 1e-5);
            EXPECT_EQ(p.fBandwidth, c.bandwidth);
            EXPECT_EQ(p.fGain, 0.0f);
        }
    }
    // More bands than the tables hold are refused.
    EXPECT_EQ(ds.SetBandCount(0, 13), E_INVALIDARG);
    EXPECT_EQ(ds.SetBandCount(0, 0), E_INVALIDARG);
    // A refused count leaves the previous one in place.
    EXPECT_EQ(ds.BandCount(0), 12);
}

TEST_F(EffectsChain, ChainWithEffectAndGainsKeptWhileOff)
{
    ASSERT_EQ(ds.SetEffect(0, "Flanger"), S_OK);
    EXPECT_EQ(ds.SetBandGain(0, 1, 1.0f), CO_E_NOTINITIALIZED);  // chain off: stored only
    // Gain runs from 0 to 1 and maps to -15 to +15 dB, so 0.5 would be 0 dB.
    EXPECT_EQ(ds.BandGain(0, 1), 15.0f);
    EXPECT_EQ(ds.SetBandGain(0, 3, 0.5f), CO_E_NOTINITIALIZED);  // band outside 0..2
    ds.PlayForward(0);
    // The chain is built on a playing deck, which must be playing again afterwards.
    ASSERT_EQ(ds.SetEffectChain(0, 1), S_OK);
    EXPECT_TRUE(ds.IsForwardPlaying(0));
    EXPECT_EQ(EffectCount(EffectKind::ParamEq), 3);
    EXPECT_EQ(EffectCount(EffectKind::Flanger), 1);
    DSFXParamEq p{};
    EffectAs<SoundEffectParamEq>(ds.BandInterface(0, 1))->GetAllParameters(&p);
    // The gain stored while the chain was off is applied when its bands are created.
    EXPECT_EQ(p.fGain, 15.0f);
    EXPECT_EQ(ds.SetBandGain(0, 0, 0.0f), S_OK);
    EffectAs<SoundEffectParamEq>(ds.BandInterface(0, 0))->GetAllParameters(&p);
    EXPECT_EQ(p.fGain, -15.0f);
    ds.SetEffectParameter(0, 2, 3.0f);
    EXPECT_EQ(Params<SoundEffectFlanger>(EffectKind::Flanger).fDelay, 3.0f);

    // Switching the chain off removes the effect too.
    ASSERT_EQ(ds.SetEffectChain(0, 0), S_OK);
    EXPECT_EQ(TotalEffects(), 0);

    // Releasing the deck drops all nineteen interfaces.
    ds.SetBandCount(0, 12);
    // Choosing an effect while the equalizer is on keeps the bands: band 11 is still there below.
    ds.SetEffect(0, "Chorus");
    ASSERT_NE(ds.BandInterface(0, 11), nullptr);
    ASSERT_NE(ds.EffectInterface(0, EffectKind::Chorus), nullptr);
    // The 12 bands and 7 effect kinds make up the nineteen. Any interface kept here would refer to
    // a buffer the deck no longer has.
    ds.ReleaseDeck(0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ds.BandInterface(0, i), nullptr);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(ds.EffectInterface(0, static_cast<EffectKind>(k)), nullptr);
    EXPECT_EQ(ds.EffectName(0), "Chorus");  // settings survive the buffers
    EXPECT_EQ(ds.SetEffectChain(0, 1), CO_E_NOTINITIALIZED);
}

TEST_F(EffectsChain, BandGainIsHeardOnATone)
{
    // A 1024 Hz tone through the three-band chain: the band at 1024 Hz at
    // +15 dB raises it about 5.6 times.
    {
        void *p1, *p2;
        std::uint32_t n1, n2;
        ds.ForwardBuffer(0)->Lock(0, 564480, &p1, &n1, &p2, &n2, 0);
        auto* s = static_cast<std::int16_t*>(p1);
        // An amplitude of 3000 leaves room for the boost: 5.6 times that is about 16900, below the
        // 16-bit limit, so clipping does not distort the ratio.
        for (int f = 0; f < 564480 / 4; ++f)
            s[2 * f] = s[2 * f + 1] = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 1024.0 * f / 44100));
        ds.ForwardBuffer(0)->Unlock(p1, n1, p2, n2);
    }
    // Plays 8192 frames unmeasured so the filter can settle, then takes the RMS of the next 8192.
    // The output is interleaved stereo, and the step of 2 reads the left channel only. Both
    // measurements use 32768 frames in all, so the tone never reaches the buffer's wrap, where its
    // phase would jump.
    auto level = [&] {
        std::vector<float> out;
        output->Advance(8192);
        output->Advance(8192, &out);
        double sum = 0;
        for (std::size_t i = 0; i < out.size(); i += 2)
            sum += out[i] * out[i];
        return std::sqrt(sum / (out.size() / 2));
    };
    ds.SetEffectChain(0, 1);
    ds.PlayForward(0);
    const double flat = level();
    // With all gains at 0 dB the chain should pass the tone unchanged: 3000 / 32768 is 0.0916
    // peak, or about 0.0647 RMS.
    EXPECT_NEAR(flat, 3000 / 32768.0 / std::sqrt(2.0), 0.003);
    // Changes the gain while the deck plays; the new level must be heard without a restart.
    ds.SetBandGain(0, 1, 1.0f);
    const double boosted = level();
    EXPECT_NEAR(boosted / flat, std::pow(10.0, 15.0 / 20), 0.6);
}
