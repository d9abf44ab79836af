// The software mixer through the offline device: positions, notifications,
// volume and pan laws, frequency, lock, effects refusals, faults.
#include "platform/sound/callback_rhythm.h"
#include "platform/sound/mixer_line.h"
#include "platform/sound/offline_sound_output.h"
#include "platform/sound/sound_device.h"
#include "platform/thread/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

using namespace platform;

namespace {

// A buffer refuses a control it was not created with (see the DSERR_CONTROLUNAVAIL checks below),
// so the default set holds the controls these tests use.
constexpr std::uint32_t kFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                                 DSBCAPS_CTRLFX | DSBCAPS_GLOBALFOCUS |
                                 DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY;
// Small test buffers cannot carry effects.
constexpr std::uint32_t kPlain = kFlags & ~DSBCAPS_CTRLFX;

// The offline output moves only when a test calls Advance with a number of frames, so cursor
// positions and samples can be checked exactly, with no sleeping. Positions are in bytes, and a
// 16-bit stereo frame is 4 bytes.
class OfflineSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The output has to exist before Open, which looks it up by id; an unknown id gives
        // DSERR_NODRIVER. The mixer line test finds the output by this same name.
        output = OfflineSoundOutput::Create("sound-test");
        ASSERT_EQ(SoundDevice::Open(output->Id(), &device), DS_OK);
    }
    std::shared_ptr<SoundBuffer> Make(std::uint32_t bytes, int rate = 44100,
                                      std::uint32_t flags = kPlain)
    {
        SoundBufferDesc desc;
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        desc.format = PcmFormat(2, rate, 16);
        std::shared_ptr<SoundBuffer> b;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        EXPECT_EQ(device->CreateSoundBuffer(desc, &b), DS_OK);
        return b;
    }
    // Locking the whole buffer from offset 0 cannot wrap, so the first span covers all of it.
    // `pcm` must hold at least Size() / 2 samples, as n1 bytes are read from it: 2000 samples for
    // a 4000-byte buffer.
    static void Fill(SoundBuffer& b, const std::vector<std::int16_t>& pcm)
    {
        void *p1, *p2;
        std::uint32_t n1, n2;
        ASSERT_EQ(b.Lock(0, b.Size(), &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, pcm.data(), n1);
        ASSERT_EQ(b.Unlock(p1, n1, p2, n2), DS_OK);
    }
    // The same sine goes into both channels, with its peak at `amp` of full scale. A tone with a
    // whole number of cycles in the buffer loops without a jump: 441 Hz at 44100 Hz takes exactly
    // 100 frames a cycle.
    static std::vector<std::int16_t> Tone(std::uint32_t frames, double hz, int rate, double amp)
    {
        std::vector<std::int16_t> pcm(2 * frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const auto v = static_cast<std::int16_t>(amp * 32767 * std::sin(2 * M_PI * hz * i / rate));
            pcm[2 * i] = pcm[2 * i + 1] = v;
        }
        return pcm;
    }
    // Returns the play cursor as a byte offset and starts nothing; divide by 4 for frames.
    std::uint32_t Play(SoundBuffer& b)
    {
        std::uint32_t play = 0;
        b.GetCurrentPosition(&play, nullptr);
        return play;
    }

    std::shared_ptr<OfflineSoundOutput> output;
    // Declared after `output`, so it is destroyed first, while the output it was opened on is
    // still held.
    std::unique_ptr<SoundDevice> device;
};

// `from` counts frames and `channel` is 0 or 1 within the interleaved pair. With no samples in
// range the divisor becomes 1 and the result is 0.
double Rms(const std::vector<float>& s, int channel, std::size_t from = 0)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 2 * from + channel; i < s.size(); i += 2, ++n)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / std::max<std::size_t>(n, 1));
}

// Frequency from the count of rising zero crossings over the left channel.
double MeasureHz(const std::vector<float>& s, int rate)
{
    // The first crossing only marks the start, so `crossings` counts whole cycles: crossings at
    // frames 44, 88 and 132 are 2 cycles in 88 frames, about 1002 Hz. The signal needs at least
    // two crossings, as the span between first and last is the divisor.
    int first = -1, last = -1, crossings = 0;
    for (std::size_t i = 2; i < s.size(); i += 2) {
        // Testing below zero and then at or above it counts a cycle once even when a sample lands
        // exactly on zero.
        if (s[i - 2] < 0 && s[i] >= 0) {
            const int frame = static_cast<int>(i / 2);
            if (first < 0)
                first = frame;
            else
                ++crossings;
            last = frame;
        }
    }
    return crossings * static_cast<double>(rate) / (last - first);
}

} // namespace

TEST_F(OfflineSound, PlaysLoopingAndKeepsThePositionOnStop)
{
    auto b = Make(44100 * 4);
    Fill(*b, Tone(44100, 441, 44100, 0.5));
    // Time passing before Play must not move the cursor.
    output->Advance(1000);
    EXPECT_EQ(Play(*b), 0u);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    output->Advance(1000);
    // 1000 frames of 4 bytes.
    EXPECT_EQ(Play(*b), 4000u);
    b->Stop();
    output->Advance(1000);
    EXPECT_EQ(Play(*b), 4000u);
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // Looping wraps around; set position while playing takes effect at once.
    b->Play(0, 0, DSBPLAY_LOOPING);
    // 44100 frames are exactly the buffer's length, so the cursor goes once round and is back at
    // 4000.
    output->Advance(44100);
    EXPECT_EQ(Play(*b), 4000u);
    // An offset inside a frame is rounded down to the frame's start: 8002 becomes 8000.
    ASSERT_EQ(b->SetCurrentPosition(8002), DS_OK);
    EXPECT_EQ(Play(*b), 8000u);
    output->Advance(10);
    EXPECT_EQ(Play(*b), 8040u);
    // The buffer's size is already out of range; the last valid offset lies below it.
    EXPECT_EQ(b->SetCurrentPosition(44100 * 4), DSERR_INVALIDPARAM);
}

TEST_F(OfflineSound, PlayOnceStopsAtTheEnd)
{
    // 4000 bytes are 1000 frames, so frame 999 is the last to sound and the remaining 500 of the
    // 1500 rendered are silent.
    auto b = Make(4000);
    Fill(*b, std::vector<std::int16_t>(2000, 1000));
    b->Play(0, 0, 0);
    std::vector<float> out;
    output->Advance(1500, &out);
    // Starts nonzero, so the check fails if GetStatus writes nothing.
    std::uint32_t status = 1;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    EXPECT_GT(out[2 * 999], 0.0f);
    EXPECT_EQ(out[2 * 1000], 0.0f);
}

// A buffer played once whose end falls exactly on the end of a period stops
// there, at the original rate as at any other: it does not start over.
TEST_F(OfflineSound, PlayOnceEndingOnAPeriodBoundaryStops)
{
    for (const int rate : {44100, 22050}) {
        // At 22050 Hz the 512 frames are stretched to 1024 output frames, so both rates end
        // exactly with the Advance below, one copied at its own rate and the other converted.
        const std::uint32_t frames = rate == 44100 ? 1024 : 512;  // two periods of output
        auto b = Make(frames * 4, rate);
        Event eStop;
        // The stop event has to fire at the natural end too, not only on a call to Stop.
        SoundNotifyPosition n[] = {{DSBPN_OFFSETSTOP, &eStop}};
        ASSERT_EQ(b->SetNotificationPositions(1, n), DS_OK);
        Fill(*b, std::vector<std::int16_t>(2 * frames, 1000));
        b->Play(0, 0, 0);
        std::vector<float> out;
        output->Advance(1024, &out);
        EXPECT_GT(out[2 * 1000], 0.0f) << rate;
        std::uint32_t status = 1;
        b->GetStatus(&status);
        EXPECT_EQ(status, 0u) << rate;
        EXPECT_TRUE(eStop.IsSet()) << rate;
        EXPECT_EQ(Play(*b), 0u) << rate;
        out.clear();
        output->Advance(512, &out);
        // The samples are all positive, so a buffer that started over would show up in the
        // maximum.
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f) << rate;
    }
}

TEST_F(OfflineSound, VolumeAndPanFollowTheDecibelLaw)
{
    auto b = Make(44100 * 4);
    Fill(*b, std::vector<std::int16_t>(2 * 44100, 16384));  // 0.5 full scale
    b->Play(0, 0, DSBPLAY_LOOPING);
    struct Case { std::int32_t volume, pan; double left, right; };
    // Volume and pan are in hundredths of a decibel, so the gain is 10^(value / 2000): -600 gives
    // about 0.501. Negative pan lowers the right channel and positive pan the left: pan -2000 is
    // -20 dB, taking the right from 0.5 to 0.05. Volume and pan attenuations combine, as in the
    // last row.
    const Case cases[] = {
        {0, 0, 0.5, 0.5},
        {-600, 0, 0.5 * std::pow(10, -0.3), 0.5 * std::pow(10, -0.3)},
        {-10000, 0, 0, 0},
        {0, -2000, 0.5, 0.05},
        {0, 1000, 0.5 * std::pow(10, -0.5), 0.5},
        {0, 10000, 0, 0.5},
        {-2000, -10000, 0.05, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        output->Advance(512);  // the gain ramps over one period
        std::vector<float> out;
        output->Advance(512, &out);
        EXPECT_NEAR(out[0], c.left, 1e-4) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 1e-4) << c.volume << " " << c.pan;
    }
    std::int32_t v = 1, p = 1;
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    b->GetVolume(&v);
    b->GetPan(&p);
    // The refused calls left the last row's values in place.
    EXPECT_EQ(v, -2000);
    EXPECT_EQ(p, -10000);
}

TEST_F(OfflineSound, FrequencyChangesPitchAndCursorSpeed)
{
    auto b = Make(44100 * 4);
    Fill(*b, Tone(44100, 1000, 44100, 0.5));
    b->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<float> out;
    output->Advance(22050, &out);
    EXPECT_NEAR(MeasureHz(out, 44100), 1000.0, 1.0);
    // These are 1.06, 0.75 and 2 times the original rate, so the 1000 Hz tone becomes 1060, 750
    // and 2000 Hz.
    for (std::uint32_t hz : {46746u, 33075u, 88200u}) {
        ASSERT_EQ(b->SetFrequency(hz), DS_OK);
        // Back to the start, so that the cursor check below measures this run alone.
        b->SetCurrentPosition(0);
        out.clear();
        output->Advance(22050, &out);
        EXPECT_NEAR(MeasureHz(out, 44100), 1000.0 * hz / 44100, 1.5) << hz;
        // The cursor wraps at 44100 frames: at 88200 Hz, 22050 output frames use up 44100 source
        // frames and it ends at 0 again.
        EXPECT_NEAR(Play(*b) / 4.0, std::fmod(22050.0 * hz / 44100, 44100), 1.0) << hz;
        // Cubic interpolation keeps the level of a smooth tone.
        EXPECT_NEAR(Rms(out, 0), 0.5 / std::sqrt(2.0), 0.005) << hz;
    }
    // The accepted range is 100 to 200000 Hz, both ends included.
    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(200001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(100), DS_OK);
    EXPECT_EQ(b->SetFrequency(200000), DS_OK);
    std::uint32_t hz = 0;
    b->SetFrequency(DSBFREQUENCY_ORIGINAL);
    b->GetFrequency(&hz);
    EXPECT_EQ(hz, 44100u);
}

TEST_F(OfflineSound, NotificationsFireWhenTheCursorPassesTheirOffsets)
{
    auto b = Make(8 * 4);
    Event e0, e7, eStop;
    // The second offset is byte 31, the last of this 32-byte buffer; it lies inside a frame.
    SoundNotifyPosition n[] = {{0, &e0}, {7 * 4 + 3, &e7}, {DSBPN_OFFSETSTOP, &eStop}};
    ASSERT_EQ(b->SetNotificationPositions(3, n), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // Notifications cannot be changed while the buffer plays, not even removed.
    EXPECT_EQ(b->SetNotificationPositions(0, nullptr), DSERR_INVALIDCALL);
    // The cursor is now at byte 28, short of 31. Starting at offset 0 does not count as passing
    // it, so e0 is still unset.
    output->Advance(7);
    EXPECT_FALSE(e0.IsSet());
    EXPECT_FALSE(e7.IsSet());
    output->Advance(1);  // frame 7 -> 8 = 0: passes byte 31 and wraps to 0
    EXPECT_TRUE(e7.IsSet());
    EXPECT_TRUE(e0.IsSet());
    e0.ResetEvent();
    e7.ResetEvent();
    output->Advance(3);
    EXPECT_FALSE(e0.IsSet());
    b->Stop();
    EXPECT_TRUE(eStop.IsSet());
    // Offset 32 equals the buffer's size, one past the last valid byte.
    SoundNotifyPosition bad[] = {{32, &e0}};
    EXPECT_EQ(b->SetNotificationPositions(1, bad), DSERR_INVALIDPARAM);
    // Created without DSBCAPS_CTRLPOSITIONNOTIFY; the entry passed is valid, so only the missing
    // control explains the refusal.
    auto plain = Make(64, 44100, DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(plain->SetNotificationPositions(1, n), DSERR_CONTROLUNAVAIL);
}

TEST_F(OfflineSound, LockSplitsAtTheWrap)
{
    auto b = Make(100 * 4);
    void *p1, *p2;
    std::uint32_t n1, n2;
    // 360 + 80 runs 40 bytes past the 400-byte end, so the second span holds 40 bytes from the
    // buffer's start. That is why p1 lies 360 bytes after p2.
    ASSERT_EQ(b->Lock(360, 80, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 40u);
    EXPECT_EQ(n2, 40u);
    EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 360);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    ASSERT_EQ(b->Lock(0, 80, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 80u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(b->Lock(400, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 404, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
}

TEST_F(OfflineSound, EffectsNeedAStoppedBufferOfAtLeast150Ms)
{
    SoundBufferDesc desc;
    desc.dwFlags = kFlags;
    desc.format = PcmFormat(2, 44100, 16);
    // One frame short of the limit: 44100 frames/s * 4 bytes * 0.15 s = 26460.
    desc.dwBufferBytes = 26460 - 4;  // 150 ms is 26460 bytes
    std::shared_ptr<SoundBuffer> b;
    EXPECT_EQ(device->CreateSoundBuffer(desc, &b), DSERR_BUFFERTOOSMALL);
    EXPECT_EQ(b, nullptr);
    desc.dwBufferBytes = 26460;
    ASSERT_EQ(device->CreateSoundBuffer(desc, &b), DS_OK);
    desc.dwFlags = kFlags & ~DSBCAPS_CTRLFX;
    desc.dwBufferBytes = 400;
    std::shared_ptr<SoundBuffer> small;
    ASSERT_EQ(device->CreateSoundBuffer(desc, &small), DS_OK);
    const EffectKind echo = EffectKind::Echo;
    EXPECT_EQ(small->SetFX(1, &echo, nullptr), DSERR_CONTROLUNAVAIL);
    b->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(b->SetFX(1, &echo, nullptr), DSERR_INVALIDCALL);
    // Removing effects needs a stopped buffer as well, so a caller must stop it before clearing
    // the chain.
    EXPECT_EQ(b->SetFX(0, nullptr, nullptr), DSERR_INVALIDCALL);
    b->Stop();
    EXPECT_EQ(b->SetFX(0, nullptr, nullptr), DS_OK);
}

TEST_F(OfflineSound, FormatsOtherThan16BitStereoAreRefused)
{
    SoundBufferDesc desc;
    desc.dwFlags = kFlags;
    // Half a second in both formats tried here, since each has 2-byte frames; the 150 ms limit for
    // effects therefore cannot be the cause of the refusal.
    desc.dwBufferBytes = 44100;
    desc.format = PcmFormat(1, 44100, 16);
    std::shared_ptr<SoundBuffer> b;
    EXPECT_EQ(device->CreateSoundBuffer(desc, &b), DSERR_BADFORMAT);
    desc.format = PcmFormat(2, 44100, 8);
    EXPECT_EQ(device->CreateSoundBuffer(desc, &b), DSERR_BADFORMAT);
}

TEST_F(OfflineSound, PrimaryFormatAndListener)
{
    auto b = Make(44100 * 4);
    Fill(*b, std::vector<std::int16_t>(2 * 44100, 8192));
    b->Play(0, 0, DSBPLAY_LOOPING);
    // The second argument decides whether the device has a listener: true gives one, false further
    // down takes it away.
    ASSERT_EQ(device->SetPrimaryFormat(PcmFormat(1, 22050, 16), true), DS_OK);
    ASSERT_NE(device->Listener(), nullptr);
    device->Listener()->SetPosition(0.25f, -0.5f, 0.0f);
    float x, y, z;
    device->Listener()->GetPosition(&x, &y, &z);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, -0.5f);
    std::vector<float> out;
    output->Advance(100, &out);
    ASSERT_EQ(out.size(), 100u);  // one channel
    // Folding to one channel keeps the level: both sides hold 8192 / 32768 = 0.25, and the result
    // is 0.25, not their sum. The listener's position does not alter it.
    EXPECT_NEAR(out[50], 0.25, 1e-4);
    EXPECT_EQ(Play(*b), 200u * 4);  // a 44100 Hz buffer on a 22050 Hz mix
    ASSERT_EQ(device->SetPrimaryFormat(PcmFormat(2, 44100, 16), false), DS_OK);
    EXPECT_EQ(device->Listener(), nullptr);
}

TEST_F(OfflineSound, MixerLinesScaleTheDeviceOutput)
{
    auto b = Make(44100 * 4);
    Fill(*b, std::vector<std::int16_t>(2 * 44100, 16384));
    b->Play(0, 0, DSBPLAY_LOOPING);
    const auto names = SoundMixerNames();
    const auto it = std::find(names.begin(), names.end(), "sound-test");
    ASSERT_NE(it, names.end());
    SoundMixerLine speakers, wave;
    // A line is opened by its output's index in SoundMixerNames, so the index has to come from
    // that list.
    ASSERT_TRUE(speakers.Open(static_cast<int>(it - names.begin()), MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    ASSERT_TRUE(wave.Open(static_cast<int>(it - names.begin()), MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT));
    EXPECT_FALSE(SoundMixerLine().Open(0, 7));
    speakers.SetValues(65535, 32767);
    // The two lines multiply per channel, with 65535 as full scale. Left is 1 * 13107 / 65535 =
    // 0.2, and right is 32767 / 65535 * 1, about 0.5.
    wave.SetValues(13107, 65535);
    std::vector<float> out;
    output->Advance(4, &out);
    EXPECT_NEAR(out[0], 0.5 * 0.2, 1e-4);
    EXPECT_NEAR(out[1], 0.5 * 32767.0 / 65535, 1e-4);
    std::uint32_t l, r;
    ASSERT_TRUE(speakers.GetValues(&l, &r));
    EXPECT_EQ(l, 65535u);
    EXPECT_EQ(r, 32767u);
    // Back to full scale, so no reduced gain is left behind under a device name that other tests
    // use too.
    speakers.SetValues(65535, 65535);
    wave.SetValues(65535, 65535);
}

TEST_F(OfflineSound, AFailedOutputIsFaultedUntilOpenedAgain)
{
    auto b = Make(44100 * 4);
    Fill(*b, std::vector<std::int16_t>(2 * 44100, 16384));
    b->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_FALSE(device->Faulted());
    output->Fail();
    EXPECT_TRUE(device->Faulted());
    // Asked twice because reading the fault must not clear it.
    EXPECT_TRUE(device->Faulted());
    std::vector<float> out;
    output->Advance(8, &out);
    // The buffer was still playing, yet a failed output renders silence.
    EXPECT_EQ(out[0], 0.0f);
    b.reset();
    std::unique_ptr<SoundDevice> again;
    ASSERT_EQ(SoundDevice::Open(output->Id(), &again), DS_OK);
    // Opening the same id gives a fresh device without the fault; the move then destroys the
    // failed one.
    device = std::move(again);
    EXPECT_FALSE(device->Faulted());
    EXPECT_EQ(SoundDevice::Open("offline:no-such-device", &again), DSERR_NODRIVER);
}

TEST_F(OfflineSound, ReleasedBuffersLeaveTheMix)
{
    std::vector<std::shared_ptr<SoundBuffer>> many;
    for (int i = 0; i < 10; ++i) {
        many.push_back(Make(4000));
        Fill(*many.back(), std::vector<std::int16_t>(2000, 1000));
        many.back()->Play(0, 0, DSBPLAY_LOOPING);
    }
    std::vector<float> out;
    output->Advance(4, &out);
    // Buffers are summed without being scaled down by their number; ten at 1000 / 32768 give about
    // 0.305, well below full scale.
    EXPECT_NEAR(out[0], 10 * 1000 / 32768.0, 1e-5);
    // Drops the only references to seven playing buffers; they must leave the mix without a call
    // to Stop.
    many.resize(3);
    out.clear();
    output->Advance(4, &out);
    EXPECT_NEAR(out[0], 3 * 1000 / 32768.0, 1e-5);
}

TEST(CallbackRhythm, LateOnlyAgainstTheServersOwnRhythm)
{
    // Intervals in microseconds, repeated; a period is 11 610 us. The first
    // pattern is the stream's start (server filling its buffer), then one
    // stall may follow and the steady pattern goes on.
    struct Case {
        const char* what;
        std::vector<std::int64_t> steady;
        std::int64_t stall;  // one interval this long after the warm-up, or 0
        std::uint64_t late;
    };
    // A zero interval is a further callback of the same burst. In the burst rows, five callbacks
    // share 60 ms, 12 ms each on average, so a 30 ms gap is normal there although it exceeds two
    // periods. In the first rows, a gap of 23.22 ms is already late.
    const Case cases[] = {
        {"a period at a time", {11610}, 0, 0},
        {"a period at a time, one stall of two periods", {11610}, 23220, 1},
        {"bursts of two or three every 30 ms", {0, 30000, 0, 0, 30000}, 0, 0},
        {"bursts, one request 20 ms late", {0, 30000, 0, 0, 30000}, 50000, 1},
        {"bursts, 4 ms of jitter", {0, 28000, 0, 0, 32000}, 0, 0},
        {"one or two periods at 10 or 20 ms", {10000, 0, 20000, 10000, 10000, 0, 20000}, 0, 0},
        {"one or two periods, one request 10 ms late", {10000, 0, 20000, 10000}, 30000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallbackRhythm rhythm;
        // CallbackRhythm works in nanoseconds, hence the factor of 1000 on the table's
        // microseconds.
        rhythm.Reset(11'610'000);
        std::int64_t t = 1'000'000'000;
        int late = 0;
        // Start-up: a few callbacks at once, then the server's long first wait.
        for (int i = 0; i < 7; ++i)
            late += rhythm.Callback(t += 100'000);
        // This 1.2 s wait belongs to the start and must count neither as late nor as the longest
        // interval; the last check in the loop relies on that.
        late += rhythm.Callback(t += 1'200'000'000);
        for (int i = 0; i < 2000; ++i) {
            // The stall replaces one interval of the pattern, long after the rhythm has settled,
            // and the pattern then goes on, so one stall must give exactly one late callback.
            if (i == 1000 && c.stall != 0)
                late += rhythm.Callback(t += c.stall * 1000);
            else
                late += rhythm.Callback(t += c.steady[static_cast<std::size_t>(i) % c.steady.size()] * 1000);
        }
        // The sum of what Callback returned and the object's own count have to agree.
        EXPECT_EQ(static_cast<std::uint64_t>(late), c.late);
        EXPECT_EQ(rhythm.Late(), c.late);
        EXPECT_LT(rhythm.LongestNs(), 1'000'000'000);
    }
}
