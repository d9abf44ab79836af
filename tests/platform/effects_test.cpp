// The standard sound effects against synthetic signals: what each one does
// to a sine, an impulse or noise, their documented defaults and ranges, and
// that their state behaves across blocks, resets and re-preparation.
#include "platform/sound/effects/effect.h"
#include "platform/sound/effects/parameter_mailbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Signal = std::vector<float>;

// Samples come from one generator run across frames and channels, so the two sides of a stereo
// signal differ. The seed is passed by value: the same seed always gives the same signal, which
// lets a test build an input again and compare exactly.
Signal Noise(int frames, int channels, unsigned seed = 1)
{
    Signal s(static_cast<std::size_t>(frames) * channels);
    for (float& v : s) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so values run from -0.5 to just under 0.5 without
        // rounding.
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return s;
}

// Both sides get the same samples. The phase is computed afresh from the frame index instead of
// being summed up, so no error builds up over long signals.
Signal Sine(int frames, int channels, double hz, int rate, double amplitude)
{
    Signal s(static_cast<std::size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[static_cast<std::size_t>(f) * channels + c] =
                static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * f / rate));
    return s;
}

// The first impulse is at frame 0. A spacing beyond the signal length gives a single impulse, as
// in Impulses(4800, 2, 100000, 0), which sets just the left sample of frame 0. The spacing must be
// positive or the loop never ends.
Signal Impulses(int frames, int channels, int spacing, int channel = -1)
{
    Signal s(static_cast<std::size_t>(frames) * channels, 0.0f);
    for (int f = 0; f < frames; f += spacing)
        for (int c = 0; c < channels; ++c)
            if (channel < 0 || c == channel) s[static_cast<std::size_t>(f) * channels + c] = 1.0f;
    return s;
}

// Runs the effect over the whole signal in blocks of `block` frames.
void RunEffect(SoundEffect& effect, Signal& s, int channels, int block = 512)
{
    // Samples are interleaved, so the size must be a multiple of the channel count; a partial last
    // frame would be left unprocessed.
    const int frames = static_cast<int>(s.size()) / channels;
    // The signal is overwritten in place, so callers that compare keep a copy of the input. The
    // last block may be short: 22050 frames in blocks of 512 end with one of 34.
    for (int f = 0; f < frames; f += block)
        effect.Process(s.data() + static_cast<std::size_t>(f) * channels, std::min(block, frames - f));
}

// Amplitude of the `hz` component of one channel over [first, first + count).
double Amplitude(const Signal& s, int channels, int channel, double hz, int rate, int first, int count)
{
    // Correlates the signal with a cosine and a sine at one frequency. The reading is exact when
    // the window holds whole periods, such as 1000 Hz over 24000 frames at 48000 Hz, which is 500
    // periods; otherwise neighbouring frequencies leak in a little.
    double re = 0.0, im = 0.0;
    for (int n = 0; n < count; ++n) {
        const double v = s[static_cast<std::size_t>(first + n) * channels + channel];
        const double w = 2.0 * std::numbers::pi * hz * (first + n) / rate;
        re += v * std::cos(w);
        im += v * std::sin(w);
    }
    // A sine of amplitude A sums to A * count / 2 against its own frequency, hence the factor 2 /
    // count. Taking the hypotenuse makes the result independent of phase, so a delay in the effect
    // does not change it.
    return 2.0 * std::hypot(re, im) / count;
}

// For amplitude ratios: 0.5 gives about -6 dB. Energies need 10 * log10 instead, as in
// MeasuredReverbSeconds.
double Db(double ratio) { return 20.0 * std::log10(ratio); }

// Prepares first and sets the parameters afterwards. A refused block is reported with EXPECT
// because the ASSERT macros return without a value and cannot be used in a function that returns
// one.
template <class Typed>
std::unique_ptr<SoundEffect> Make(const typename Typed::ParameterBlock& params, int rate, int channels)
{
    auto effect = CreateSoundEffect(Typed::kKind);
    effect->Prepare(rate, channels);
    EXPECT_EQ(EffectAs<Typed>(effect.get())->SetAllParameters(params), S_OK);
    return effect;
}

// ---- Defaults and ranges ----------------------------------------------------

// One documented field: its range and default.
template <class P>
struct Field {
    std::string name;
    // Access goes through double so that float and integer members of a block can share one table
    // and one checking loop.
    std::function<double(const P&)> get;
    std::function<void(P&, double)> set;
    double min, max, def;
    bool integer;
};

// The block type and member type are deduced from the member pointer. Any member that is not
// floating point is marked as integer, which decides how CheckFields picks its out-of-range
// values.
template <class P, class T>
Field<P> F(const char* name, T P::*member, double min, double max, double def)
{
    return {name, [member](const P& p) { return static_cast<double>(p.*member); },
            [member](P& p, double v) { p.*member = static_cast<T>(v); }, min, max, def,
            !std::is_floating_point_v<T>};
}

template <class Typed>
void CheckFields(const std::vector<Field<typename Typed::ParameterBlock>>& fields)
{
    using P = typename Typed::ParameterBlock;
    auto effect = CreateSoundEffect(Typed::kKind);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->Kind(), Typed::kKind);
    auto* typed = EffectAs<Typed>(effect.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetAllParameters(nullptr), E_POINTER);

    // Read before Prepare, so the defaults must already be in place in a newly created effect.
    // This copy is also the base for the edge values below.
    P fresh{};
    ASSERT_EQ(typed->GetAllParameters(&fresh), S_OK);
    for (const auto& f : fields) EXPECT_FLOAT_EQ(f.get(fresh), f.def) << f.name << " default";

    // A twin that never sees a refused block must render the same.
    auto twin = CreateSoundEffect(Typed::kKind);
    // The twin receives the same accepted blocks in the same order, so both effects end with equal
    // settings and any difference in sound must come from a refused block.
    auto* twinTyped = EffectAs<Typed>(twin.get());
    effect->Prepare(44100, 2);
    twin->Prepare(44100, 2);

    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        for (double edge : {f.min, f.max}) {
            // Starting from the defaults moves one field at a time to its edge, so a refusal
            // points at that field.
            P p = fresh;
            f.set(p, edge);
            EXPECT_EQ(typed->SetAllParameters(p), S_OK) << edge;
            EXPECT_EQ(twinTyped->SetAllParameters(p), S_OK);
            P back{};
            typed->GetAllParameters(&back);
            EXPECT_FLOAT_EQ(f.get(back), edge);
        }
        // The last edge tried is the maximum, so this holds the defaults with the current field at
        // its maximum. Every refused block below must leave exactly this in force.
        P accepted{};
        typed->GetAllParameters(&accepted);
        std::vector<double> outside;
        if (f.integer) {
            // Stepping below a minimum of 0 needs a signed field, since a negative double has no
            // defined conversion to an unsigned type. So lWaveform is tried with -1 and dwRateHz
            // with 0, while dwWaveShape is tried above its range only.
            if (f.min > 0 || f.name[0] == 'l') outside.push_back(f.min - 1);
            outside.push_back(f.max + 1);
        } else {
            // The nearest floats outside the range show that the limits are exact. NaN needs its
            // own try because it compares false with everything, so a check written as v < min ||
            // v > max would let it through. It is not used for integers, where the conversion is
            // undefined.
            outside = {std::nextafter(static_cast<float>(f.min), -1e9f),
                       std::nextafter(static_cast<float>(f.max), 1e9f),
                       std::numeric_limits<double>::quiet_NaN()};
        }
        for (double bad : outside) {
            P p = accepted;
            f.set(p, bad);
            EXPECT_EQ(typed->SetAllParameters(p), E_INVALIDARG) << bad;
            P after{};
            typed->GetAllParameters(&after);
            // Comparing the whole block catches a refused call that had already stored some other
            // field.
            EXPECT_EQ(std::memcmp(&after, &accepted, sizeof(P)), 0) << bad;
        }
    }
    // Rendering comes after all the refusals because the getter alone cannot show whether a
    // refused value reached the processing state. Both copies start from the same noise, so exact
    // equality is expected.
    Signal a = Noise(4096, 2, 7), b = a;
    RunEffect(*effect, a, 2);
    RunEffect(*twin, b, 2);
    EXPECT_EQ(a, b) << "a refused block reached the audio";
}

// The order of rows matters slightly: the last row's field is still at its maximum when
// CheckFields renders its noise, with the other fields at their defaults.
TEST(SoundEffects, DefaultsAndRangesAreDirectSounds)
{
    CheckFields<SoundEffectChorus>({
        F("fWetDryMix", &DSFXChorus::fWetDryMix, 0, 100, 50),
        F("fDepth", &DSFXChorus::fDepth, 0, 100, 10),
        F("fFeedback", &DSFXChorus::fFeedback, -99, 99, 25),
        F("fFrequency", &DSFXChorus::fFrequency, 0, 10, 1.1),
        F("lWaveform", &DSFXChorus::lWaveform, 0, 1, 1),
        F("fDelay", &DSFXChorus::fDelay, 0, 20, 16),
        F("lPhase", &DSFXChorus::lPhase, 0, 4, 3),
    });
    CheckFields<SoundEffectCompressor>({
        F("fGain", &DSFXCompressor::fGain, -60, 60, 0),
        F("fAttack", &DSFXCompressor::fAttack, 0.01, 500, 10),
        F("fRelease", &DSFXCompressor::fRelease, 50, 3000, 200),
        F("fThreshold", &DSFXCompressor::fThreshold, -60, 0, -20),
        F("fRatio", &DSFXCompressor::fRatio, 1, 100, 3),
        F("fPredelay", &DSFXCompressor::fPredelay, 0, 4, 4),
    });
    CheckFields<SoundEffectDistortion>({
        F("fGain", &DSFXDistortion::fGain, -60, 0, -18),
        F("fEdge", &DSFXDistortion::fEdge, 0, 100, 15),
        F("fPostEQCenterFrequency", &DSFXDistortion::fPostEQCenterFrequency, 100, 8000, 2400),
        F("fPostEQBandwidth", &DSFXDistortion::fPostEQBandwidth, 100, 8000, 2400),
        F("fPreLowpassCutoff", &DSFXDistortion::fPreLowpassCutoff, 100, 8000, 8000),
    });
    CheckFields<SoundEffectEcho>({
        F("fWetDryMix", &DSFXEcho::fWetDryMix, 0, 100, 50),
        F("fFeedback", &DSFXEcho::fFeedback, 0, 100, 50),
        F("fLeftDelay", &DSFXEcho::fLeftDelay, 1, 2000, 500),
        F("fRightDelay", &DSFXEcho::fRightDelay, 1, 2000, 500),
        F("lPanDelay", &DSFXEcho::lPanDelay, 0, 1, 0),
    });
    CheckFields<SoundEffectFlanger>({
        F("fWetDryMix", &DSFXFlanger::fWetDryMix, 0, 100, 50),
        F("fDepth", &DSFXFlanger::fDepth, 0, 100, 100),
        F("fFeedback", &DSFXFlanger::fFeedback, -99, 99, -50),
        F("fFrequency", &DSFXFlanger::fFrequency, 0, 10, 0.25),
        F("lWaveform", &DSFXFlanger::lWaveform, 0, 1, 1),
        F("fDelay", &DSFXFlanger::fDelay, 0, 4, 2),
        F("lPhase", &DSFXFlanger::lPhase, 0, 4, 2),
    });
    CheckFields<SoundEffectGargle>({
        F("dwRateHz", &DSFXGargle::dwRateHz, 1, 1000, 20),
        F("dwWaveShape", &DSFXGargle::dwWaveShape, 0, 1, 0),
    });
    CheckFields<SoundEffectWavesReverb>({
        F("fInGain", &DSFXWavesReverb::fInGain, -96, 0, 0),
        F("fReverbMix", &DSFXWavesReverb::fReverbMix, -96, 0, 0),
        F("fReverbTime", &DSFXWavesReverb::fReverbTime, 0.001, 3000, 1000),
        F("fHighFreqRTRatio", &DSFXWavesReverb::fHighFreqRTRatio, 0.001, 0.999, 0.001),
    });
    CheckFields<SoundEffectParamEq>({
        F("fCenter", &DSFXParamEq::fCenter, 80, 16000, 8000),
        F("fBandwidth", &DSFXParamEq::fBandwidth, 1, 36, 12),
        F("fGain", &DSFXParamEq::fGain, -15, 15, 0),
    });
}

// ---- State across blocks, resets and formats ---------------------------------

TEST(SoundEffects, OutputIsIndependentOfBlockSizesAndResetsCleanly)
{
    // Walks the enumeration by number, so the kinds must run from 0 to kEffectKindCount - 1
    // without gaps, and a new kind is covered as soon as the count includes it.
    for (int k = 0; k < kEffectKindCount; ++k) {
        const auto kind = static_cast<EffectKind>(k);
        for (int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "kind " << k << ", channels " << channels);
            auto effect = CreateSoundEffect(kind);
            ASSERT_NE(effect, nullptr);
            // Non-trivial settings where the defaults would leave a path idle.
            if (auto* eq = EffectAs<SoundEffectParamEq>(effect.get()))
                eq->SetAllParameters({1000.0f, 6.0f, 9.0f});
            if (auto* gargle = EffectAs<SoundEffectGargle>(effect.get()))
                gargle->SetAllParameters({137, DSFXGARGLE_WAVE_TRIANGLE});
            // Unequal delays with crossing switched on make the two sides depend on each other, so
            // state kept wrongly for either side shows up in the comparisons.
            if (auto* echo = EffectAs<SoundEffectEcho>(effect.get()))
                echo->SetAllParameters({50.0f, 70.0f, 20.0f, 31.0f, 1});
            // Parameters are set before Prepare here, the opposite of the order in Make, and they
            // must still apply afterwards.
            effect->Prepare(22050, channels);
            const Signal input = Noise(22050, channels, 3);

            Signal whole = input;
            RunEffect(*effect, whole, channels, kSoundEffectMaxFrames);
            for (float v : whole) ASSERT_TRUE(std::isfinite(v));
            EXPECT_NE(whole, input) << "the effect did nothing";

            // Reset has to clear the sound history and restart any oscillator while keeping the
            // parameters; a leftover from the first run would make the second differ.
            effect->Reset();
            Signal pieces = input;
            const int frames = static_cast<int>(input.size()) / channels;
            unsigned seed = 5;
            for (int f = 0; f < frames;) {
                seed = seed * 1103515245u + 12345u;
                // Block sizes run from 1 to kSoundEffectMaxFrames, cut to what is left. They are
                // taken from the upper bits because the low bits of this kind of generator repeat
                // after very few steps.
                const int n = std::min(frames - f, 1 + static_cast<int>((seed >> 16) % kSoundEffectMaxFrames));
                effect->Process(pieces.data() + static_cast<std::size_t>(f) * channels, n);
                f += n;
            }
            // Exact equality means an effect may not tie its sound to block boundaries, for
            // instance by moving an oscillator or smoothing a gain once per block instead of per
            // frame.
            EXPECT_EQ(pieces, whole);

            // Preparing again with the same format must also start from silence and keep the
            // parameters, this time checked with blocks of 100.
            effect->Prepare(22050, channels);
            Signal again = input;
            RunEffect(*effect, again, channels, 100);
            EXPECT_EQ(again, whole);
        }
    }
}

TEST(SoundEffects, ParameterMailboxHandsOverWholeBlocksInOrder)
{
    // Each published block carries the same number four times, so a mix of two blocks shows up as
    // unequal members.
    struct Block {
        int a, b, c, d;
    };
    ParameterMailbox<Block> mailbox({0, 0, 0, 0});
    constexpr int kLast = 200000;
    std::atomic<bool> torn{false}, backwards{false};
    std::thread reader([&] {
        Block seen{0, 0, 0, 0};
        int last = 0;
        // The time limit keeps the test from hanging in join if the last block never arrives.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (last != kLast && std::chrono::steady_clock::now() < deadline) {
            // No new block means trying again at once. The reader may miss blocks when the writer
            // is faster: seeing 1, 5, 9 is fine, and only a step backwards counts as an error.
            if (!mailbox.Fetch(seen)) continue;
            if (seen.a != seen.b || seen.b != seen.c || seen.c != seen.d) torn = true;
            if (seen.a < last) backwards = true;
            last = seen.a;
        }
    });
    // The writer never waits for the reader, so publishing and fetching overlap as much as the
    // machine allows.
    for (int i = 1; i <= kLast; ++i) mailbox.Publish({i, i, i, i});
    reader.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(mailbox.Accepted().d, kLast);
}

// ---- What each effect does ----------------------------------------------------

TEST(SoundEffects, EchoDelaysFeedsBackAndCrossesSides)
{
    constexpr int kRate = 48000;
    // Delay found by correlating a noise burst with the fully wet output.
    auto echo = Make<SoundEffectEcho>({100.0f, 0.0f, 250.0f, 120.0f, 0}, kRate, 2);
    Signal s(static_cast<std::size_t>(kRate) * 2, 0.0f);
    // Noise resembles itself only at lag 0, so the correlation has one clear peak. The two sides
    // carry different noise, and with zero feedback each has a single echo.
    const Signal burst = Noise(2048, 2, 11);
    std::copy(burst.begin(), burst.end(), s.begin());
    const Signal input = s;
    RunEffect(*echo, s, 2);
    for (int c = 0; c < 2; ++c) {
        int bestLag = -1;
        double best = 0.0;
        // The search passes the longer delay of 12000 frames, and the highest index, 19999 + 2047,
        // stays inside the one-second signal.
        for (int lag = 0; lag < 20000; ++lag) {
            double sum = 0.0;
            for (int n = 0; n < 2048; ++n)
                sum += input[static_cast<std::size_t>(n) * 2 + c] * s[static_cast<std::size_t>(n + lag) * 2 + c];
            if (sum > best) best = sum, bestLag = lag;
        }
        // 250 ms at 48 frames per millisecond is 12000 frames, and 120 ms is 5760.
        EXPECT_EQ(bestLag, c == 0 ? 12000 : 5760) << "channel " << c;
    }

    // Feedback repeats the echo at its fraction; pan delay moves each repeat
    // to the other side.
    for (int pan : {0, 1}) {
        // The delays are 480 frames on the left and 1440 on the right, different enough to tell
        // which side each repeat went through.
        auto e = Make<SoundEffectEcho>({100.0f, 50.0f, 10.0f, 30.0f, pan}, kRate, 2);
        Signal imp = Impulses(4800, 2, 100000, 0);
        RunEffect(*e, imp, 2);
        auto at = [&](int frame, int c) { return imp[static_cast<std::size_t>(frame) * 2 + c]; };
        // The first echo comes out at full level even with 50 % feedback, since feedback scales
        // the repeats and not the first pass.
        EXPECT_FLOAT_EQ(at(480, 0), 1.0f);
        if (pan == 0) {
            EXPECT_FLOAT_EQ(at(960, 0), 0.5f);
            EXPECT_FLOAT_EQ(at(1440, 0), 0.25f);
            float right = 0.0f;
            for (int f = 0; f < 4800; ++f) right += std::fabs(at(f, 1));
            // Exactly zero: without pan delay nothing may leak from the left side to the right.
            EXPECT_EQ(right, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(at(480 + 1440, 1), 0.5f);     // left then right delay
            EXPECT_FLOAT_EQ(at(480 + 1440 + 480, 0), 0.25f); // and back
            // With crossing on, the left side is silent where its own second repeat would
            // otherwise be.
            EXPECT_FLOAT_EQ(at(960, 0), 0.0f);
        }
    }

    // Half wet: dry and echo at half level each.
    auto half = Make<SoundEffectEcho>({50.0f, 0.0f, 5.0f, 5.0f, 0}, kRate, 1);
    // Both delays are 5 ms, which is 240 frames, so the dry impulse and its echo are well apart.
    Signal one = Impulses(1000, 1, 100000);
    RunEffect(*half, one, 1);
    EXPECT_FLOAT_EQ(one[0], 0.5f);
    EXPECT_FLOAT_EQ(one[240], 0.5f);
}

TEST(SoundEffects, ParamEqGainAtCentreBandwidthAndClamps)
{
    struct Case {
        int rate;
        float centre, bandwidth, gain;
        double probeHz, expectDb;
    };
    // Bandwidth is in semitones across the whole band. 12 is one octave, with its edges half an
    // octave either side of the centre at 1000 * sqrt(2) and 1000 / sqrt(2); 36 is three octaves.
    // At an edge the gain in dB is half that at the centre.
    const Case cases[] = {
        {44100, 1000, 12, 15, 1000, 15},
        {44100, 1000, 12, -15, 1000, -15},
        {44100, 1000, 12, 12, 1000 * std::numbers::sqrt2, 6},  // band edge: half the gain
        {44100, 1000, 12, 12, 1000 / std::numbers::sqrt2, 6},
        {44100, 1000, 1, 15, 2000, 0},                          // narrow band leaves an octave up alone
        {44100, 1000, 36, 14, 1000 * 2 * std::numbers::sqrt2, 7}, // wide band: edges 1.5 octaves away
        {44100, 80, 3, 6, 80, 6},
        {44100, 8000, 12, 0, 8000, 0},
        {44100, 16000, 3, 12, 14700, 12},                       // centre held at a third of the rate
        {22050, 16000, 3, -12, 7350, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, centre " << c.centre << ", bw " << c.bandwidth
                                        << ", gain " << c.gain << ", probe " << c.probeHz);
        auto eq = Make<SoundEffectParamEq>({c.centre, c.bandwidth, c.gain}, c.rate, 2);
        Signal s = Sine(c.rate / 2, 2, c.probeHz, c.rate, 0.25);
        RunEffect(*eq, s, 2);
        // The first quarter second is left out so that the filter has settled before the level is
        // measured.
        const int from = c.rate / 4;
        for (int ch = 0; ch < 2; ++ch) {
            const double db = Db(Amplitude(s, 2, ch, c.probeHz, c.rate, from, c.rate / 4) / 0.25);
            // The half dB of tolerance also covers probes such as 1414.2 Hz, which do not fit the
            // window in whole periods.
            EXPECT_NEAR(db, c.expectDb, 0.5);
        }
    }
}

TEST(SoundEffects, GargleModulatesAtItsRate)
{
    constexpr int kRate = 48000;
    for (std::uint32_t shape : {DSFXGARGLE_WAVE_TRIANGLE, DSFXGARGLE_WAVE_SQUARE})
        for (std::uint32_t rate : {1u, 20u, 333u, 1000u}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << ", rate " << rate);
            auto gargle = Make<SoundEffectGargle>({rate, shape}, kRate, 2);
            // A constant input of 1 makes the output equal to the modulating wave itself, so the
            // checks below read its rate, range and mean directly.
            Signal s(static_cast<std::size_t>(kRate) * 2, 1.0f); // one second of DC
            RunEffect(*gargle, s, 2);
            int rises = 0;
            double sum = 0.0, low = 1.0, high = 0.0;
            for (int f = 0; f < kRate; ++f) {
                const float v = s[static_cast<std::size_t>(f) * 2];
                ASSERT_EQ(v, s[static_cast<std::size_t>(f) * 2 + 1]);
                // Counts upward crossings of the midpoint, one per cycle. The count may be off by
                // one because the second can begin or end next to a crossing.
                if (f > 0 && s[static_cast<std::size_t>(f - 1) * 2] < 0.5f && v >= 0.5f) ++rises;
                if (shape == DSFXGARGLE_WAVE_SQUARE) {
                    ASSERT_TRUE(v == 0.0f || v == 1.0f);
                }
                sum += v, low = std::min<double>(low, v), high = std::max<double>(high, v);
            }
            EXPECT_NEAR(rises, static_cast<int>(rate), 1);
            EXPECT_NEAR(sum / kRate, 0.5, 0.02);
            EXPECT_LT(low, 0.01);
            EXPECT_GT(high, 0.99);
        }
}

TEST(SoundEffects, CompressorReducesGainAboveThreshold)
{
    constexpr int kRate = 48000;
    struct Case {
        float inputDb, threshold, ratio, makeup;
        double expectDb;
    };
    // The expected level above the threshold is threshold + (input - threshold) / ratio + makeup.
    // The second case gives -30 + 24 / 2 = -18, and the last gives -40 + 40 / 100 = -39.6.
    const Case cases[] = {
        {0, -20, 4, 0, -15},    // 20 dB over, a quarter of it kept
        {-6, -30, 2, 0, -18},
        {-30, -20, 4, 0, -30},  // below the threshold: untouched
        {-30, -20, 4, 6, -24},  // output gain
        {0, -20, 1, 0, 0},      // ratio 1: no compression
        {0, -40, 100, 0, -39.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputDb << " dB in, threshold " << c.threshold << ", ratio " << c.ratio);
        auto comp = Make<SoundEffectCompressor>({c.makeup, 10.0f, 200.0f, c.threshold, c.ratio, 0.0f}, kRate, 2);
        const double amplitude = std::pow(10.0, c.inputDb / 20.0);
        Signal s = Sine(kRate, 2, 1000, kRate, amplitude);
        RunEffect(*comp, s, 2);
        // Only the second half is measured, long after the 10 ms attack has settled. It reads the
        // right side, so gain applied to the left alone would fail.
        EXPECT_NEAR(Db(Amplitude(s, 2, 1, 1000, kRate, kRate / 2, kRate / 2)), c.expectDb, 0.25);
    }

    // Attack sets how fast the reduction arrives after a sudden loud note.
    auto reductionAfter5ms = [&](float attack) {
        auto comp = Make<SoundEffectCompressor>({0.0f, attack, 200.0f, -20.0f, 10.0f, 0.0f}, kRate, 1);
        Signal s = Sine(kRate / 10, 1, 1000, kRate, 1.0);
        RunEffect(*comp, s, 1);
        const int from = kRate * 5 / 1000;
        // The window is 48 frames, exactly one period of 1000 Hz: short enough to catch the gain
        // while it is moving.
        return -Db(Amplitude(s, 1, 0, 1000, kRate, from, kRate / 1000));
    };
    EXPECT_GT(reductionAfter5ms(0.5f), 12.0);
    EXPECT_LT(reductionAfter5ms(100.0f), 4.0);

    // The pre-delay delays the audio, not the detection.
    auto delayed = Make<SoundEffectCompressor>({0.0f, 10.0f, 200.0f, 0.0f, 1.0f, 4.0f}, kRate, 2);
    Signal imp = Impulses(1000, 2, 100000);
    RunEffect(*delayed, imp, 2);
    EXPECT_FLOAT_EQ(imp[192 * 2], 1.0f);
    EXPECT_FLOAT_EQ(imp[192 * 2 + 1], 1.0f);
    EXPECT_FLOAT_EQ(imp[0], 0.0f);
}

TEST(SoundEffects, DistortionAddsHarmonicsAndAppliesItsGain)
{
    constexpr int kRate = 44100;
    auto measure = [&](float gain, float edge) {
        auto dist = Make<SoundEffectDistortion>({gain, edge, 2000.0f, 8000.0f, 8000.0f}, kRate, 2);
        Signal s = Sine(kRate / 2, 2, 500, kRate, 0.5);
        RunEffect(*dist, s, 2);
        const int from = kRate / 4, n = kRate / 4;
        // The window holds 125 periods of 500 Hz and 375 of 1500 Hz, so the strong fundamental
        // does not leak into the reading of its third harmonic.
        return std::pair{Amplitude(s, 2, 0, 500, kRate, from, n), Amplitude(s, 2, 0, 1500, kRate, from, n)};
    };
    const auto [clean1, clean3] = measure(0, 0);
    const auto [hard1, hard3] = measure(0, 100);
    const auto [quiet1, quiet3] = measure(-18, 100);
    EXPECT_LT(Db(clean3 / clean1), -30.0);
    EXPECT_GT(Db(hard3 / hard1), -15.0);
    // With the edge unchanged, lowering the gain by 18 dB must lower the fundamental by the same
    // amount. That holds when the gain acts after the shaping; applied before it, the drop would
    // depend on the curve.
    EXPECT_NEAR(Db(quiet1 / hard1), -18.0, 0.1);
    (void)quiet3;
}

TEST(SoundEffects, ChorusAndFlangerSweepTheirDelay)
{
    constexpr int kRate = 44100;
    struct Case {
        EffectKind kind;
        float delayMs, depth, hz;
        // The spacing must exceed the longest delay so that pulses do not overlap: 16 ms swept by
        // 10 % reaches 17.6 ms, about 776 frames, within 2048. The length must cover a full sweep:
        // 8 seconds at 0.25 Hz is two.
        int spacing, seconds;
    };
    const Case cases[] = {
        {EffectKind::Chorus, 16.0f, 10.0f, 1.1f, 2048, 3},
        {EffectKind::Chorus, 8.0f, 50.0f, 2.0f, 1024, 2},
        {EffectKind::Flanger, 2.0f, 50.0f, 0.25f, 512, 8},
        {EffectKind::Flanger, 3.0f, 0.0f, 5.0f, 512, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << ", delay " << c.delayMs
                                        << ", depth " << c.depth);
        auto effect = CreateSoundEffect(c.kind);
        effect->Prepare(kRate, 2);
        // Fully wet, no feedback, sine oscillator, right side half a turn away.
        if (auto* ch = EffectAs<SoundEffectChorus>(effect.get())) {
            ASSERT_EQ(ch->SetAllParameters({100, c.depth, 0, c.hz, DSFXCHORUS_WAVE_SIN, c.delayMs, DSFXCHORUS_PHASE_180}), S_OK);
        }
        if (auto* fl = EffectAs<SoundEffectFlanger>(effect.get())) {
            ASSERT_EQ(fl->SetAllParameters({100, c.depth, 0, c.hz, DSFXFLANGER_WAVE_SIN, c.delayMs, DSFXFLANGER_PHASE_180}), S_OK);
        }
        Signal s = Impulses(kRate * c.seconds, 2, c.spacing);
        RunEffect(*effect, s, 2);
        // Each impulse comes out spread over two samples; its centroid is the delay.
        double lowest = 1e9, highest = 0.0, worstSymmetry = 0.0;
        const double centre = c.delayMs * kRate / 1000.0;
        for (int start = 0; start + c.spacing <= kRate * c.seconds; start += c.spacing) {
            double d[2];
            for (int ch = 0; ch < 2; ++ch) {
                double w = 0.0, m = 0.0;
                for (int n = 0; n < c.spacing; ++n) {
                    const double v = s[static_cast<std::size_t>(start + n) * 2 + ch];
                    w += v, m += v * n;
                }
                // Stopping here also protects the division below from a sum near zero, which a
                // lost pulse would give.
                ASSERT_NEAR(w, 1.0, 0.1); // a moving delay stretches the pulse a little
                // The centroid recovers a fractional delay: 0.4 at frame 705 and 0.6 at 706 give
                // 705.6, which is 16 ms at 44100 Hz.
                d[ch] = m / w;
            }
            lowest = std::min(lowest, d[0]);
            highest = std::max(highest, d[0]);
            // With opposite sweeps the two delays add up to twice the centre at any moment, so the
            // sum tests the phase without needing to know where the sweep is.
            worstSymmetry = std::max(worstSymmetry, std::fabs(d[0] + d[1] - 2.0 * centre));
        }
        const double swing = centre * c.depth / 100.0;
        // The pulses sample the sweep at separate moments and may miss its very end, hence 2 % of
        // the swing plus one frame.
        EXPECT_NEAR(lowest, centre - swing, 0.02 * swing + 1.0);
        EXPECT_NEAR(highest, centre + swing, 0.02 * swing + 1.0);
        // Half a turn apart: one side is short when the other is long (each read
        // at its own moment of the sweep, hence the allowance).
        EXPECT_LT(worstSymmetry, 0.1 * swing + 1.0);
    }

    // Feedback recirculates the delayed signal with its sign.
    auto flanger = CreateSoundEffect(EffectKind::Flanger);
    flanger->Prepare(kRate, 1);
    // Zero depth and zero rate hold the delay still at 1 ms, or 44.1 frames, so each pass lands at
    // a known place.
    EffectAs<SoundEffectFlanger>(flanger.get())->SetAllParameters({100, 0, -50, 0, DSFXFLANGER_WAVE_SIN, 1.0f, 2});
    Signal imp = Impulses(400, 1, 100000);
    RunEffect(*flanger, imp, 1);
    EXPECT_NEAR(imp[44] + imp[45], 1.0, 1e-5);
    // The second pass is centred on 88.2 frames and is spread twice, over three samples. Summing
    // them gives the feedback factor of -0.5 however the interpolation divides the pulse.
    EXPECT_NEAR(imp[88] + imp[89] + imp[90], -0.5, 1e-5);
}

// Reverb time found from the slope of the tail's energy decay curve.
double MeasuredReverbSeconds(const Signal& s, int channels, int rate)
{
    const int frames = static_cast<int>(s.size()) / channels;
    // The extra last element stays zero, so the backward sum below can read f + 1 at the final
    // frame.
    std::vector<double> remaining(frames + 1, 0.0);
    for (int f = frames - 1; f >= 1; --f) { // frame 0 carries the dry impulse
        double e = 0.0;
        for (int c = 0; c < channels; ++c) e += double(s[static_cast<std::size_t>(f) * channels + c]) * s[static_cast<std::size_t>(f) * channels + c];
        // Summing from the end gives the energy still to come at each frame, a smooth falling
        // curve even though the tail itself fluctuates.
        remaining[f] = remaining[f + 1] + e;
    }
    int at5 = -1, at25 = -1;
    for (int f = 1; f < frames; ++f) {
        const double db = 10.0 * std::log10(remaining[f] / remaining[1]);
        // Timing starts at -5 dB to leave out the uneven beginning of the tail.
        if (at5 < 0 && db <= -5.0) at5 = f;
        if (at25 < 0 && db <= -25.0) at25 = f;
    }
    // -1 marks a tail that never fell by 25 dB, or one with no energy, where the ratio is not a
    // number and both comparisons fail.
    if (at5 < 0 || at25 < 0) return -1.0;
    // A 20 dB fall is scaled by three to the usual 60 dB: 22050 frames at 44100 Hz take 0.5
    // seconds, giving a reverb time of 1.5.
    return 3.0 * (at25 - at5) / rate;
}

TEST(SoundEffects, ReverbDecaysOverItsReverbTime)
{
    constexpr int kRate = 44100;
    for (float ms : {300.0f, 1500.0f}) {
        SCOPED_TRACE(ms);
        // A ratio of 0.999 makes high frequencies decay almost as slowly as low ones, so the slope
        // of the whole signal matches the set time.
        auto reverb = Make<SoundEffectWavesReverb>({0.0f, 0.0f, ms, 0.999f}, kRate, 2);
        Signal s = Impulses(kRate * 4, 2, 1000000);
        RunEffect(*reverb, s, 2);
        EXPECT_FLOAT_EQ(s[0], 1.0f); // dry passes at the input gain
        EXPECT_NEAR(MeasuredReverbSeconds(s, 2, kRate), ms / 1000.0, 0.1 * ms / 1000.0);
        // Both sides receive the same impulse, so a difference can come only from the reverb.
        // Frame 0 is left out because the equal dry impulses would push the correlation up.
        double left = 0.0, right = 0.0, cross = 0.0;
        for (int f = 1; f < kRate; ++f) {
            const double l = s[static_cast<std::size_t>(f) * 2], r = s[static_cast<std::size_t>(f) * 2 + 1];
            left += l * l, right += r * r, cross += l * r;
        }
        EXPECT_LT(std::fabs(cross) / std::sqrt(left * right), 0.5) << "the sides should differ";
    }

    // A low high-frequency ratio dulls the late tail.
    auto tilt = [&](float ratio) {
        auto reverb = Make<SoundEffectWavesReverb>({0.0f, 0.0f, 1000.0f, ratio}, kRate, 1);
        Signal s = Impulses(kRate, 1, 1000000);
        RunEffect(*reverb, s, 1);
        double all = 0.0, edges = 0.0;
        for (int f = kRate / 5; f < kRate / 2; ++f) {
            const double d = s[f] - s[f - 1];
            all += double(s[f]) * s[f], edges += d * d;
        }
        return edges / all;
    };
    EXPECT_LT(tilt(0.1f), 0.5 * tilt(0.999f));

    // Input gain scales everything; a reverb mix of -96 dB leaves the dry signal.
    auto dry = Make<SoundEffectWavesReverb>({-6.0f, -96.0f, 1000.0f, 0.5f}, kRate, 2);
    Signal n = Noise(kRate / 2, 2, 9);
    const Signal in = n;
    RunEffect(*dry, n, 2);
    double worst = 0.0;
    // 0.501187 is 10^(-6 / 20), the input gain as a factor. At -96 dB a trace of reverb of about
    // 0.000016 can remain, so the match is close and not exact.
    for (std::size_t i = 0; i < n.size(); ++i) worst = std::max(worst, std::fabs(n[i] - in[i] * 0.501187));
    EXPECT_LT(worst, 1e-3);
}

} // namespace
} // namespace platform
