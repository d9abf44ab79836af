// The mixer engine: cross-fader curves, mixer-line balance, drift correction
// between two offline outputs.
#include "engine/mixer_engine.h"
#include "platform/sound/offline_sound_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

using namespace platform;

TEST(MixerEngineCurve, CurveTable)
{
    CDaxMixerEngine engine(0, nullptr);
    const float k = 0.01010101f;
    struct Case { float c; int i; float b; };
    const Case cases[] = {
        {-1.0f, 0, 0.0f}, {-1.0f, 27, std::pow(27 * k, 1.0f / 3)}, {-1.0f, 98, std::pow(98 * k, 1.0f / 3)},
        {0.0f, 0, 0.0f}, {0.0f, 49, 49 * k}, {0.0f, 98, 98 * k},
        {0.5f, 73, 73 / 74.25f}, {0.5f, 74, 1.0f}, {0.5f, 98, 1.0f},
        {1.0f, 48, 48 / 49.5f}, {1.0f, 49, 1.0f}, {1.0f, 0, 0.0f},
        {2.0f, 48, 48 / 49.5f},   // clamped to 1
        {-5.0f, 27, std::pow(27 * k, 1.0f / 3)},  // clamped to -1
    };
    for (const Case& c : cases) {
        engine.BuildCrossfaderCurve(c.c);
        EXPECT_FLOAT_EQ(engine.Curve(1, c.i), c.b) << c.c << " " << c.i;
        for (int j = 0; j < 99; ++j)
            ASSERT_EQ(engine.Curve(0, j), engine.Curve(1, 98 - j));
    }
    engine.BuildCrossfaderCurve(0.0f);
    EXPECT_LT(engine.Curve(1, 98), 1.0f);
    EXPECT_EQ(engine.GetCurveVector(0).size(), 99u);
    EXPECT_EQ(engine.GetCurveVector(0)[0], engine.Curve(1, 98));
}

TEST(MixerEngineCurve, FaderIndex)
{
    CDaxMixerEngine engine(0, nullptr);
    engine.BuildCrossfaderCurve(0.0f);
    const float levels[2] = {1.0f, 1.0f};
    const std::pair<float, int> cases[] = {{-1.0f, 0}, {0.0f, 49}, {1.0f, 98}, {1.5f, 98},
                                           {-7.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (auto [x, index] : cases) {
        engine.SetCrossfader(x, levels);
        EXPECT_EQ(engine.CrossfaderGain(0), engine.Curve(0, index)) << x;
        EXPECT_EQ(engine.CrossfaderGain(1), engine.Curve(1, index)) << x;
    }
}

namespace {

class MixerEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = OfflineSoundOutput::Create("engine-main");
        phones = OfflineSoundOutput::Create("engine-phones");
        ASSERT_EQ(mainEngine.Init(main->Id(), main->Name(), false), S_OK);
        ASSERT_EQ(phonesEngine.Init(phones->Id(), phones->Name(), false), S_OK);
        phonesEngine.SetClock([this] { return now; });
        mainEngine.SetClock([this] { return now; });
    }
    // Deck A playing forward at 44100 Hz on both outputs.
    void PlayDeckOnBoth()
    {
        for (auto* e : {&mainEngine, &phonesEngine}) {
            ASSERT_EQ(e->CreateDeckBuffers(0, 44100, false), S_OK);
            e->SetForwardFrequency(0, 44100);
            e->PlayForward(0);
        }
    }
    std::shared_ptr<OfflineSoundOutput> main, phones;
    CDaxMixerEngine mainEngine{0, nullptr};
    CDaxMixerEngine phonesEngine{1, nullptr};
    double now = 100.0;
};

} // namespace

TEST_F(MixerEngineTest, WithoutDeviceEverythingIsQuiet)
{
    CDaxMixerEngine engine(1, nullptr);
    EXPECT_EQ(engine.GetForwardPlayPosition(0), 0);
    EXPECT_FALSE(engine.IsForwardPlaying(0));
    EXPECT_EQ(engine.PlayForward(0), 0);
    EXPECT_EQ(engine.GetForwardWriteBlock(0), 0);
    engine.SetBalanceA(0.5f);
    EXPECT_EQ(engine.Init("", "x", false), S_OK);
    EXPECT_EQ(engine.Device(), nullptr);
}

TEST_F(MixerEngineTest, FaderSetsDeckVolumes)
{
    ASSERT_EQ(mainEngine.CreateDeckBuffers(0, 44100, false), S_OK);
    ASSERT_EQ(mainEngine.CreateDeckBuffers(1, 44100, false), S_OK);
    mainEngine.BuildCrossfaderCurve(0.0f);
    const float levels[2] = {0.8f, 1.0f};
    mainEngine.SetCrossfader(-1.0f, levels);
    std::int32_t a = 0, b = 0;
    mainEngine.Device()->ForwardBuffer(0)->GetVolume(&a);
    mainEngine.Device()->ForwardBuffer(1)->GetVolume(&b);
    EXPECT_EQ(a, CDaxDirectSound::LinearToVolume(98 * 0.01010101f * 0.8f));
    EXPECT_EQ(b, -10000);
}

TEST_F(MixerEngineTest, BalanceOnTheSpeakersLine)
{
    mainEngine.SetVolumeA(0.8f);
    mainEngine.SetBalanceA(-0.5f);
    CDaxMixerVolume line;
    ASSERT_TRUE(line.Open("engine-main", nullptr, 4));
    int l = 0, r = 0;
    line.GetLeftRight(&l, &r);
    EXPECT_EQ(l, 80);
    EXPECT_EQ(r, 40);
    EXPECT_NEAR(mainEngine.GetVolumeA(), 0.6f, 1e-6);
    mainEngine.SetBalanceA(0.25f);
    line.GetLeftRight(&l, &r);
    EXPECT_EQ(l, 60);
    EXPECT_EQ(r, 80);
    mainEngine.SetVolumeA(1.0f);
    mainEngine.SetBalanceA(0.0f);
    CDaxMixerVolume missing;
    EXPECT_FALSE(missing.Open("no such mixer", nullptr, 4));
    missing.GetLeftRight(&l, &r);
    EXPECT_EQ(l, 100);
    EXPECT_EQ(r, 100);
}

TEST_F(MixerEngineTest, DriftThresholdAndWrap)
{
    ASSERT_EQ(phonesEngine.CreateDeckBuffers(0, 44100, false), S_OK);
    auto* dev = phonesEngine.Device();
    dev->SetForwardPosition(0, 40000);
    phonesEngine.CorrectDrift(0, 50000);  // exactly 10000: nothing
    EXPECT_EQ(phonesEngine.GetDrift(0), 10000);
    EXPECT_EQ(dev->GetForwardPlayPosition(0), 40000);
    phonesEngine.CorrectDrift(0, 50004);  // 10004: re-position only
    EXPECT_EQ(dev->GetForwardPlayPosition(0), 50004);
    EXPECT_EQ(phonesEngine.StoredForwardFrequency(0), 44100);
    dev->SetForwardPosition(0, 0);
    phonesEngine.CorrectDrift(0, 300000);  // the short way round
    EXPECT_EQ(phonesEngine.GetDrift(0), static_cast<std::int16_t>(300000 - 564480));
    // That second large drift came at the same instant: no re-tune.
    EXPECT_EQ(phonesEngine.StoredForwardFrequency(0), 44100);
    EXPECT_EQ(dev->GetForwardFrequency(0), 44100);
    // A huge change in a short time re-positions but gives no rate to tune
    // by: a re-tune needs seconds of readings.
    now += 0.001;
    dev->SetForwardPosition(0, 0);
    phonesEngine.CorrectDrift(0, 280000);
    EXPECT_EQ(dev->GetForwardPlayPosition(0), 280000);
    EXPECT_EQ(phonesEngine.StoredForwardFrequency(0), 44100);
    EXPECT_EQ(dev->GetForwardFrequency(0), 44100);
    // A tempo change clears the measurement: the next correction only moves.
    phonesEngine.SetForwardFrequency(0, 44100);
    now += 1.0;
    dev->SetForwardPosition(0, 0);
    phonesEngine.CorrectDrift(0, 20000);
    EXPECT_EQ(dev->GetForwardFrequency(0), 44100);
}

TEST_F(MixerEngineTest, MeasureRate)
{
    ASSERT_EQ(mainEngine.CreateDeckBuffers(0, 44100, false), S_OK);
    mainEngine.PlayForward(0);
    mainEngine.MeasureRate(0);
    EXPECT_EQ(mainEngine.MeasureRate(0), 0.0f);  // no time passed
    main->Advance(22050);
    now += 0.5;
    EXPECT_FLOAT_EQ(mainEngine.MeasureRate(0), 44100.0f);
}

TEST_F(MixerEngineTest, DriftStaysWithinItsThresholdOverAnHour)
{
    // The headphones output's clock runs 100 ppm fast. The hub corrects at
    // every forward refill of the main output, once a block.
    ASSERT_NO_FATAL_FAILURE(PlayDeckOnBoth());
    const double ratio = 1.0001;
    double owed = 0;
    int worst = 0, corrections = 0;
    for (int block = 0; block < 3600 * 44100 / 1176; ++block) {
        main->Advance(1176);
        owed += 1176 * ratio;
        const int frames = static_cast<int>(owed);
        owed -= frames;
        phones->Advance(frames);
        now += 1176 / 44100.0;
        const int before = phonesEngine.Device()->GetForwardPlayPosition(0);
        phonesEngine.CorrectDrift(0, mainEngine.GetForwardPlayPosition(0));
        if (phonesEngine.Device()->GetForwardPlayPosition(0) != before)
            ++corrections;
        worst = std::max(worst, std::abs(static_cast<int>(phonesEngine.GetDrift(0))));
    }
    EXPECT_LE(worst, 10000 + 4 * 1176);
    EXPECT_GE(corrections, 1);
    const int hz = phonesEngine.Device()->GetForwardFrequency(0);
    EXPECT_GE(hz, 100);
    EXPECT_LE(hz, 200000);
    EXPECT_EQ(hz, phonesEngine.StoredForwardFrequency(0));
}

namespace {

// One output's clock as the engine sees it: it renders in whole device
// periods, a little late by a random amount each time, at its own rate.
struct JitteryClock {
    double ratio;         // its rate over the nominal one
    double lost = 0;      // seconds it stalled for, and never caught up
    long rendered = 0;    // frames
    long Due(double t, double delay) const
    {
        const double frames = std::max(0.0, (t - lost - delay) * 44100.0 * ratio);
        return static_cast<long>(frames / 512) * 512;
    }
};

} // namespace

TEST_F(MixerEngineTest, DriftCorrectionStaysOnPitchWithJitteringClocks)
{
    // Twelve minutes at one correction a block. Both outputs render in
    // 512-frame periods up to 25 ms late, and every 50 s one output is 60 ms
    // late once (a reading 10 000 bytes off that the next one contradicts).
    // With stalls, every 20 s one output also stalls for 5 to 40 ms and stays
    // that far behind, as after a sound server's underrun. The headphones'
    // clock differs by -0.3 %, -200 ppm, 0, +200 ppm, +0.3 %.
    for (const bool stalls : {false, true}) {
        for (const double phonesRatio : {0.997, 0.9998, 1.0, 1.0002, 1.003}) {
            SCOPED_TRACE(testing::Message() << "ratio " << phonesRatio << (stalls ? " with stalls" : ""));
            SetUp();
            ASSERT_NO_FATAL_FAILURE(PlayDeckOnBoth());
            std::mt19937 random(7);
            std::uniform_real_distribution<double> delay(0.0, 0.025), stall(0.005, 0.040);
            JitteryClock clocks[2] = {{1.0}, {phonesRatio}};
            OfflineSoundOutput* outputs[2] = {main.get(), phones.get()};
            const double step = 1176 / 44100.0;
            const double minutes = 12;
            const double seconds = minutes * 60;
            int repositions = 0;
            double worstPitch = 0;
            for (double t = step; t < seconds; t += step) {
                const bool late = std::fmod(t, 50.0) < step;
                if (stalls && std::fmod(t, 20.0) < step)
                    clocks[static_cast<int>(t / 20) % 2].lost += stall(random);
                for (int o = 0; o < 2; ++o) {
                    const double d = late && o == (static_cast<int>(t / 50) % 2) ? 0.06 : delay(random);
                    const long due = clocks[o].Due(t, d);
                    if (due > clocks[o].rendered) {
                        outputs[o]->Advance(static_cast<int>(due - clocks[o].rendered));
                        clocks[o].rendered = due;
                    }
                }
                now = 100.0 + t;
                const int before = phonesEngine.Device()->GetForwardPlayPosition(0);
                phonesEngine.CorrectDrift(0, mainEngine.GetForwardPlayPosition(0));
                if (phonesEngine.Device()->GetForwardPlayPosition(0) != before)
                    ++repositions;
                // What the headphones play against what they should play to
                // keep in step: the buffer's rate on the headphones' clock
                // against the main output's.
                const double heard = phonesEngine.Device()->GetForwardFrequency(0) * phonesRatio / 44100.0;
                worstPitch = std::max(worstPitch, std::fabs(heard - 1.0));
            }
            EXPECT_LT(worstPitch, 0.005);
            // Fewer than one re-position a minute from jitter alone; a stall
            // that puts the outputs far apart must be re-positioned, but the
            // correction stays bounded.
            EXPECT_LT(repositions, (stalls ? 2 : 1) * minutes) << "re-positions in " << minutes << " minutes";
            const int hz = phonesEngine.Device()->GetForwardFrequency(0);
            EXPECT_GE(hz, 44100 * 0.99);
            EXPECT_LE(hz, 44100 * 1.01);
            std::printf("ratio %g%s: %d re-positions, worst pitch %.3f %%\n", phonesRatio,
                        stalls ? " with stalls" : "", repositions, 100 * worstPitch);
        }
    }
}

TEST_F(MixerEngineTest, DriftCorrectionRidesOutStallsTheServerBufferCovers)
{
    // Both outputs on one clock, each rendering ahead of what is heard by
    // what its sound server holds (150 to 200 ms, topped up in 50 ms
    // requests). Every 4 s one of them stops being asked for 100 to 190 ms,
    // which its server's buffer covers, and then refills it at once: its
    // rendered position falls behind and leaps ahead although nothing heard
    // went out of step. Two minutes of that need no re-position.
    ASSERT_NO_FATAL_FAILURE(PlayDeckOnBoth());
    std::mt19937 random(11);
    std::uniform_real_distribution<double> stall(0.100, 0.190), fill(0.150, 0.200);
    OfflineSoundOutput* outputs[2] = {main.get(), phones.get()};
    long rendered[2] = {0, 0};
    double lead[2] = {0.2, 0.2}, stalledUntil[2] = {0, 0};
    const double step = 1176 / 44100.0;
    int repositions = 0;
    for (double t = step; t < 120.0; t += step) {
        if (std::fmod(t, 4.0) < step) {
            const int o = static_cast<int>(t / 4) % 2;
            stalledUntil[o] = t + stall(random);
        }
        for (int o = 0; o < 2; ++o) {
            if (t < stalledUntil[o])
                continue;  // not asked: what is heard comes from the server's buffer
            const double heard = t * 44100.0;
            if (heard + 0.150 * 44100.0 > static_cast<double>(rendered[o]))
                lead[o] = fill(random);  // asked again: the server tops its buffer up
            const long due = static_cast<long>((heard + lead[o] * 44100.0) / 512) * 512;
            if (due > rendered[o]) {
                outputs[o]->Advance(static_cast<int>(due - rendered[o]));
                rendered[o] = due;
            }
        }
        now = 100.0 + t;
        const int before = phonesEngine.Device()->GetForwardPlayPosition(0);
        phonesEngine.CorrectDrift(0, mainEngine.GetForwardPlayPosition(0));
        if (phonesEngine.Device()->GetForwardPlayPosition(0) != before)
            ++repositions;
    }
    EXPECT_EQ(repositions, 0);
    EXPECT_EQ(phonesEngine.Device()->GetForwardFrequency(0), 44100);
}
