// The output device on the offline output: volume and pan laws, the block
// mirror, notifications, fades, loops and a device that fails.
#include "core/app_globals.h"
#include "engine/block_reverser.h"
#include "engine/direct_sound.h"
#include "engine/fade_in_out.h"
#include "platform/sound/offline_sound_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// A block is 4704 bytes, so this is 2352 sixteen-bit values, or 1176 stereo frames. The tests step
// the output in those frame counts and multiply block numbers by 4704 for byte offsets.
constexpr int kBlockValues = CDaxDirectSound::kBlockBytes / 2;

// Each test gets an open device but no buffers, so a test creates the decks it needs and the
// missing-buffer cases can start at once. Time moves only where a test calls Advance on the
// output, which is what lets positions and events be checked to the exact frame.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        output = OfflineSoundOutput::Create("ds-test");
        ASSERT_EQ(ds.Open(nullptr, output->Id(), false), S_OK);
        // The events are globals shared by all tests in the process. One left set by an earlier
        // test would look like a notification from this one.
        for (int d = 0; d < 2; ++d) {
            RefillNotifyEvent[d]->ResetEvent();
            ReverseRefillNotifyEvent[d]->ResetEvent();
            SecondBufferNotifyEvent[d]->ResetEvent();
        }
    }
    // Copies a byte range out through Lock, joining the two parts it returns when the range runs
    // past the buffer's end. The size must be even, as the result holds 16-bit values. EXPECT is
    // used because ASSERT cannot be used in a function that returns a value.
    static std::vector<std::int16_t> Read(SoundBuffer* b, std::uint32_t offset, std::uint32_t bytes)
    {
        void *p1, *p2;
        std::uint32_t n1, n2;
        std::vector<std::int16_t> out(bytes / 2);
        EXPECT_EQ(b->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(out.data(), p1, n1);
        // The second part exists only when the range wraps; its data continues right after the
        // first n1 bytes.
        if (p2)
            std::memcpy(reinterpret_cast<std::uint8_t*>(out.data()) + n1, p2, n2);
        b->Unlock(p1, n1, p2, n2);
        return out;
    }
    // Left counts up from n * 1000 and right is its negative, so a swapped channel, a reversed
    // frame order or a wrong block each give different data. The largest value used, Block(9) at
    // frame 1175, is 10175 and fits 16 bits.
    static std::vector<std::int16_t> Block(int n)
    {
        std::vector<std::int16_t> b(kBlockValues);
        for (int j = 0; j < kBlockValues / 2; ++j) {
            b[2 * j] = static_cast<std::int16_t>(n * 1000 + j);
            b[2 * j + 1] = static_cast<std::int16_t>(-n * 1000 - j);
        }
        return b;
    }

    // Declared before ds so that it is destroyed after it: this reference to the output outlives
    // the device object that uses it.
    std::shared_ptr<OfflineSoundOutput> output;
    CDaxDirectSound ds;
};

} // namespace

TEST(DirectSoundLaws, LinearToVolumeAndPan)
{
    // Above the floor the pairs follow (g - 1) * 2500, so 0.25 gives -1875 and 0.0002 rounds to
    // -2500. At 0.0001 and below the result drops straight to -10000. Inputs outside 0 to 1 are
    // clamped.
    const std::pair<float, int> volumes[] = {
        {1.0f, 0}, {0.0001f, -10000}, {0.5f, -1250}, {0.0002f, -2500}, {0.25f, -1875},
        {0.0f, -10000}, {1.7f, 0}, {-0.3f, -10000},
    };
    for (auto [g, v] : volumes)
        EXPECT_EQ(CDaxDirectSound::LinearToVolume(g), v) << g;
    // Pan is a plain factor of 10000, clamped at both ends: 0.25 gives 2500 and -3 gives -10000.
    const std::pair<float, int> pans[] = {
        {-1.0f, -10000}, {0.0f, 0}, {1.0f, 10000}, {0.25f, 2500}, {-0.5f, -5000},
        {1.5f, 10000}, {-3.0f, -10000},
    };
    for (auto [p, v] : pans)
        EXPECT_EQ(CDaxDirectSound::PanToDirectSound(p), v) << p;
}

TEST(DirectSoundLaws, FadeSteps)
{
    EXPECT_EQ(CDaxDirectSound::kFadeSteps, 500);
    EXPECT_EQ(CDaxDirectSound::FadeInStep(0, -600), -10000);
    EXPECT_EQ(CDaxDirectSound::FadeOutStep(0, -600), -600);
    // The curve never quite arrives: exp(-2.994) is about 0.0501, so the last fade-in step is -501
    // and the last fade-out step is -9500. A fade therefore has to set the final volume, or stop
    // the buffer, itself.
    EXPECT_EQ(CDaxDirectSound::FadeInStep(499, 0),
              static_cast<int>((1 - std::exp(-0.006 * 499)) * 10000) - 10000);
    EXPECT_EQ(CDaxDirectSound::FadeOutStep(499, 0), static_cast<int>(std::exp(-0.006 * 499) * 10000) - 10000);
    for (int i = 1; i < 500; ++i) {
        EXPECT_GE(CDaxDirectSound::FadeInStep(i, 0), CDaxDirectSound::FadeInStep(i - 1, 0));
        EXPECT_LE(CDaxDirectSound::FadeOutStep(i, 0), CDaxDirectSound::FadeOutStep(i - 1, 0));
    }
}

TEST_F(DirectSoundTest, MissingBuffersAndDevice)
{
    std::int16_t block[kBlockValues] = {};
    EXPECT_EQ(ds.WriteForwardBlock(0, block, 0), CO_E_NOTINITIALIZED);
    EXPECT_EQ(ds.PlayForward(0), CO_E_NOTINITIALIZED);
    EXPECT_EQ(ds.PlayReverse(0), CO_E_NOTINITIALIZED);
    EXPECT_EQ(ds.StopDeck(0), CO_E_NOTINITIALIZED);
    EXPECT_EQ(ds.SetVolume(0, 1.0f), CO_E_NOTINITIALIZED);
    EXPECT_EQ(ds.StartLoopAt(0, 0), CO_E_NOTINITIALIZED);
    // The fixture opens the device without 3D, so there is no listener to move.
    EXPECT_EQ(ds.Set3DListenerPosition(1, 1), CO_E_NOTINITIALIZED);
    // These getters return plain values and have no way to report an error, so a missing buffer
    // reads as 0.
    EXPECT_EQ(ds.GetForwardPlayPosition(0), 0);
    EXPECT_EQ(ds.GetForwardFrequency(0), 0);
    EXPECT_FALSE(ds.IsForwardPlaying(0));
    CDaxDirectSound closed;
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_EQ(closed.CreateDeckBuffers(0, 44100, false), CO_E_NOTINITIALIZED);
    EXPECT_EQ(closed.CreateLoopBuffer(0, 44100, 1000, false), CO_E_NOTINITIALIZED);
}

TEST_F(DirectSoundTest, CreationLeavesSilentBuffersAndCursors)
{
    ASSERT_EQ(ds.CreateDeckBuffers(1, 48000, false), S_OK);
    EXPECT_EQ(ds.GetForwardWriteCursor(1), 0);
    EXPECT_EQ(ds.GetReverseWriteCursor(1), 0);
    EXPECT_EQ(ds.GetForwardFrequency(1), 48000);
    // The size is 120 blocks of 4704 bytes whatever the rate: 3.2 seconds at 44100 Hz, 2.94
    // seconds at 48000 Hz.
    EXPECT_EQ(ds.ForwardBuffer(1)->Size(), 564480u);
    EXPECT_EQ(ds.ForwardBuffer(1)->Flags(), 0x182E0u);
    const auto data = Read(ds.ForwardBuffer(1), 0, 564480);
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::int16_t v) { return v == 0; }));
    // A rate no buffer takes: nothing is kept.
    EXPECT_EQ(ds.CreateDeckBuffers(1, 50, false), DSERR_BADFORMAT);
    // The pair made at 48000 Hz is gone as well: a failed creation leaves the deck empty instead
    // of keeping its earlier buffers.
    EXPECT_EQ(ds.ForwardBuffer(1), nullptr);
    EXPECT_EQ(ds.ReverseBuffer(1), nullptr);
}

TEST_F(DirectSoundTest, AFailedSecondCreationReleasesTheFirst)
{
    // Leave room for one buffer only: the reverse buffer is made, the forward
    // one is not, and the reverse one must not be kept (or leak its slot).
    std::vector<std::shared_ptr<SoundBuffer>> fillers;
    SoundBufferDesc desc;
    desc.dwBufferBytes = 64;
    // Takes every slot the device has. The loop relies on the device refusing at some point, and
    // on having granted at least one filler for pop_back to remove.
    for (;;) {
        std::shared_ptr<SoundBuffer> b;
        if (FAILED(ds.Device()->CreateSoundBuffer(desc, &b)))
            break;
        fillers.push_back(b);
    }
    fillers.pop_back();
    EXPECT_EQ(ds.CreateDeckBuffers(0, 44100, false), DSERR_OUTOFMEMORY);
    EXPECT_EQ(ds.ForwardBuffer(0), nullptr);
    EXPECT_EQ(ds.ReverseBuffer(0), nullptr);
    std::shared_ptr<SoundBuffer> b;
    // Succeeds only if the reverse buffer's slot was given back; the fillers still hold all the
    // others.
    EXPECT_EQ(ds.Device()->CreateSoundBuffer(desc, &b), DS_OK);
}

TEST_F(DirectSoundTest, ForwardNotificationsAtTheLastByteOfEachBlock)
{
    ASSERT_EQ(ds.CreateDeckBuffers(0, 44100, true), S_OK);
    ASSERT_EQ(ds.PlayForward(0), S_OK);
    int fired = 0;
    for (int k = 0; k < 120; ++k) {
        output->Advance(1175);  // to the frame holding byte 4703 + k x 4704
        EXPECT_FALSE(RefillNotifyEvent[0]->IsSet()) << k;
        output->Advance(1);  // past it
        // The event stays set until it is reset, so without the reset the next block's check for
        // silence would fail.
        if (RefillNotifyEvent[0]->IsSet()) {
            ++fired;
            RefillNotifyEvent[0]->ResetEvent();
        }
    }
    EXPECT_EQ(fired, 120);
    // 120 blocks of 1176 frames are 141120 frames, or 564480 bytes: exactly one turn of the
    // buffer.
    EXPECT_EQ(ds.GetForwardPlayPosition(0), 0);
    EXPECT_FALSE(ReverseRefillNotifyEvent[0]->IsSet());
    // With the forward position at 0 the reverse buffer starts in its last slot, so one block of
    // 1176 frames carries it past that slot's last byte.
    ASSERT_EQ(ds.PlayReverse(0), S_OK);
    output->Advance(1176);
    EXPECT_TRUE(ReverseRefillNotifyEvent[0]->IsSet());
}

TEST_F(DirectSoundTest, ReverseBufferMirrorsTheWrittenBlocks)
{
    ASSERT_EQ(ds.CreateDeckBuffers(0, 44100, false), S_OK);
    CDaxBlockReverser reverser;
    const int n = 7;
    for (int k = 0; k < n; ++k) {
        auto block = Block(k + 1);
        ASSERT_EQ(ds.WriteForwardBlock(0, block.data(), 0), S_OK);
        std::vector<std::int16_t> reversed(kBlockValues);
        reverser.Reverse(block.data(), reversed.data());
        ASSERT_EQ(ds.WriteReverseBlock(0, reversed.data(), 0), S_OK);
    }
    EXPECT_EQ(ds.GetForwardWriteCursor(0), n * 4704);
    // Moving backwards from 0 wraps to the end, never below 0.
    EXPECT_EQ(ds.GetReverseWriteCursor(0), (120 - n) * 4704);
    for (int k = 0; k < n; ++k) {
        const auto forward = Read(ds.ForwardBuffer(0), k * 4704, 4704);
        // Block 0 goes to slot 0 and later blocks move down from the end: block 1 to slot 119,
        // block 6 to slot 114.
        const int slot = (120 - k) % 120;
        const auto reverse = Read(ds.ReverseBuffer(0), slot * 4704, 4704);
        EXPECT_EQ(forward, Block(k + 1));
        // Frames are reversed but channels are not: the first value is the left one of the last
        // frame, and the last value is the right one of the first frame.
        EXPECT_EQ(reverse[0], forward[kBlockValues - 2]);
        EXPECT_EQ(reverse[kBlockValues - 1], forward[1]);
    }
    // A deck playing backwards writes the forward cursor down, the reverse up.
    auto block = Block(9);
    ds.WriteForwardBlock(0, block.data(), 1);
    ds.WriteReverseBlock(0, block.data(), 1);
    // The forward cursor steps back from block 7 to 6, and the reverse cursor steps up from slot
    // 113 to 114.
    EXPECT_EQ(ds.GetForwardWriteCursor(0), (n - 1) * 4704);
    EXPECT_EQ(ds.GetReverseWriteCursor(0), (121 - n) * 4704);
}

TEST_F(DirectSoundTest, PlayReverseStartsAtTheMirroredSlot)
{
    ASSERT_EQ(ds.CreateDeckBuffers(0, 44100, false), S_OK);
    ASSERT_EQ(ds.PlayReverse(0), S_OK);
    // The start slot is 119 minus the forward block. Position 0 gives slot 119, which begins at
    // byte 559776.
    EXPECT_EQ(ds.GetReversePlayPosition(0), 559776);
    ds.FadeOutReverse(0);
    // Byte 100 of block 5 gives slot 114: the offset inside the block is dropped, so playback
    // starts on a slot boundary.
    ds.SetForwardPosition(0, 5 * 4704 + 100);
    ds.PlayReverse(0);
    EXPECT_EQ(ds.GetReversePlayPosition(0), 114 * 4704);

    // Direction switches: no fades, the other buffer stops.
    ds.ReverseBuffer(0)->Stop();
    // Here 1 means forwards and 0 backwards, the opposite of the direction argument of
    // WriteForwardBlock and WriteReverseBlock.
    ASSERT_EQ(ds.SetDirection(0, 1), S_OK);
    EXPECT_TRUE(ds.IsForwardPlaying(0));
    ASSERT_EQ(ds.SetDirection(0, 0), S_OK);
    EXPECT_FALSE(ds.IsForwardPlaying(0));
    std::uint32_t status = 0;
    ds.ReverseBuffer(0)->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING);
    EXPECT_EQ(ds.GetReversePlayPosition(0), 114 * 4704);
    // An unknown direction is accepted without an error and does not start the forward buffer.
    EXPECT_EQ(ds.SetDirection(0, 7), S_OK);
    EXPECT_FALSE(ds.IsForwardPlaying(0));
}

TEST_F(DirectSoundTest, FadesRestoreTheVolumeAndRefuseRepeats)
{
    ASSERT_EQ(ds.CreateDeckBuffers(0, 44100, false), S_OK);
    ds.SetVolume(0, 0.5f);
    std::int32_t v = 0;
    EXPECT_EQ(ds.PlayForward(0), S_OK);
    // The volume is back at -1250 exactly, although the fade curve itself stops short of its
    // target.
    ds.ForwardBuffer(0)->GetVolume(&v);
    EXPECT_EQ(v, -1250);
    EXPECT_TRUE(ds.IsForwardPlaying(0));
    // A marker set behind the device object's back: it shows whether the refused second start
    // touches the volume.
    ds.ForwardBuffer(0)->SetVolume(-300);
    EXPECT_EQ(ds.PlayForward(0), -1);
    ds.ForwardBuffer(0)->GetVolume(&v);
    EXPECT_EQ(v, -300);
    EXPECT_EQ(ds.StopDeck(0), S_OK);
    EXPECT_FALSE(ds.IsForwardPlaying(0));
    ds.ForwardBuffer(0)->GetVolume(&v);
    // The fade-out restores the level the buffer had before it, -300, and not the -1250 last given
    // to SetVolume.
    EXPECT_EQ(v, -300);
    EXPECT_EQ(ds.StopDeck(0), -1);
    EXPECT_EQ(ds.FadeOutAndStop(nullptr), CO_E_NOTINITIALIZED);
    // Volume and pan reach the reverse buffer as well.
    ds.SetVolume(0, 0.25f);
    ds.SetPan(0, -0.25f);
    std::int32_t p = 0;
    ds.ReverseBuffer(0)->GetVolume(&v);
    ds.ReverseBuffer(0)->GetPan(&p);
    EXPECT_EQ(v, -1875);
    EXPECT_EQ(p, -2500);
}

TEST_F(DirectSoundTest, LoopCopiesAcrossTheWrapWithRamps)
{
    ASSERT_EQ(ds.CreateDeckBuffers(0, 44100, true), S_OK);
    // Frame f of the forward buffer holds f mod 20000 in both channels.
    {
        void *p1, *p2;
        std::uint32_t n1, n2;
        // Locking the whole buffer from offset 0 cannot wrap, so only the first part is filled.
        ds.ForwardBuffer(0)->Lock(0, 564480, &p1, &n1, &p2, &n2, 0);
        auto* s = static_cast<std::int16_t*>(p1);
        for (int f = 0; f < 564480 / 4; ++f)
            s[2 * f] = s[2 * f + 1] = static_cast<std::int16_t>(f % 20000);
        ds.ForwardBuffer(0)->Unlock(p1, n1, p2, n2);
    }
    const int loopBytes = 20000;
    // 150 ms at 44100 Hz is 6615 frames, or 26460 bytes. Growing from 20000 in steps of 100 first
    // reaches that at 26500.
    ASSERT_EQ(ds.CreateLoopBuffer(0, 44100, loopBytes, true), S_OK);
    // Effects need 150 ms: the buffer grew in steps of 100 bytes.
    EXPECT_EQ(ds.LoopBuffer(0)->Size(), 26500u);
    ds.SetVolume(0, 0.5f);
    ds.SetPan(0, 0.5f);
    ds.PlayForward(0);
    // Starts 2000 frames before the end, so the 5000-frame loop takes its other 3000 frames from
    // the start of the buffer.
    const int offset = 564480 - 8000;
    ASSERT_EQ(ds.StartLoopAt(0, offset), S_OK);
    EXPECT_FALSE(ds.IsForwardPlaying(0));

    std::vector<std::int16_t> expected(loopBytes / 2);
    for (int i = 0; i < loopBytes / 4; ++i) {
        const int f = (offset / 4 + i) % (564480 / 4);
        expected[2 * i] = expected[2 * i + 1] = static_cast<std::int16_t>(f % 20000);
    }
    // The expected data goes through the same ramp function, so this checks the copy and the ramp
    // length, not the ramp's shape. Ramping both ends to 0 avoids a click where the loop repeats.
    DaxFadeInOut(expected.data(), loopBytes / 2, 100);
    const auto loop = Read(ds.LoopBuffer(0), 0, loopBytes);
    EXPECT_EQ(loop, expected);
    EXPECT_EQ(loop.front(), 0);
    EXPECT_EQ(loop.back(), 0);
    EXPECT_NE(loop[100], 0);
    // The loop buffer takes over the deck's settings: 0.5 is -1250 as volume and 5000 as pan.
    std::int32_t v = 0, p = 0;
    ds.LoopBuffer(0)->GetVolume(&v);
    ds.LoopBuffer(0)->GetPan(&p);
    EXPECT_EQ(v, -1250);
    EXPECT_EQ(p, 5000);
    // The loop wraps past its end: the end-of-deck notification.
    output->Advance(26500 / 4 + 1);
    // The notification comes after all 26500 bytes, including the part added beyond the 20000
    // requested.
    EXPECT_TRUE(SecondBufferNotifyEvent[0]->IsSet());

    // Closing restarts the forward buffer without a fade; a loop of 0 bytes
    // is refused after the open loop is closed.
    EXPECT_EQ(ds.CreateLoopBuffer(0, 44100, 0, false), CDaxDirectSound::kUnexpected);
    EXPECT_EQ(ds.LoopBuffer(0), nullptr);
    EXPECT_TRUE(ds.IsForwardPlaying(0));
}

TEST_F(DirectSoundTest, ALoopWhoseCopyFailsPlaysNothing)
{
    ASSERT_EQ(ds.CreateDeckBuffers(0, 44100, false), S_OK);
    ASSERT_EQ(ds.CreateLoopBuffer(0, 44100, 600000, false), S_OK);  // larger than the deck buffer
    ds.PlayForward(0);
    // The copy needs 600000 bytes from a buffer of 564480, so the lock is refused and the loop is
    // not started.
    EXPECT_EQ(ds.StartLoopAt(0, 0), DSERR_INVALIDPARAM);
    // Starts at a nonzero value so that a status call that writes nothing cannot pass as stopped.
    std::uint32_t status = 1;
    ds.LoopBuffer(0)->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(ds.CreateLoopBuffer(0, 44100, 30000, false), S_OK);
    // This loop would fit, but valid offsets end at 564479.
    EXPECT_EQ(ds.StartLoopAt(0, 564480), DSERR_INVALIDPARAM);
    ds.LoopBuffer(0)->GetStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(DirectSoundTest, ListenerIn3DMode)
{
    // Opens again over the device from SetUp, this time in 3D mode, which changes the primary
    // format and provides a listener.
    ASSERT_EQ(ds.Open(nullptr, output->Id(), true), S_OK);
    EXPECT_EQ(ds.Device()->PrimaryFormat().nChannels, 1);
    EXPECT_EQ(ds.Device()->PrimaryFormat().nSamplesPerSec, 22050u);
    ASSERT_EQ(ds.Set3DListenerPosition(0.5f, -0.25f), S_OK);
    float x, y, z;
    ds.Device()->Listener()->GetPosition(&x, &y, &z);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, -0.25f);
    EXPECT_EQ(z, 0.0f);
}

TEST_F(DirectSoundTest, AFailedOutputReadsAsMissingUntilReopened)
{
    ASSERT_EQ(ds.CreateDeckBuffers(0, 44100, false), S_OK);
    ds.PlayForward(0);
    // The deck buffers were created, yet from here on each call answers as if they had never been.
    // The caller needs only one check for both cases.
    output->Fail();
    EXPECT_FALSE(ds.IsOpen());
    std::int16_t block[kBlockValues] = {};
    EXPECT_EQ(ds.WriteForwardBlock(0, block, 0), CO_E_NOTINITIALIZED);
    EXPECT_EQ(ds.StopDeck(0), CO_E_NOTINITIALIZED);
    EXPECT_EQ(ds.CreateDeckBuffers(0, 44100, false), CO_E_NOTINITIALIZED);
    // The same output id can be opened again after the failure; the deck then needs new buffers.
    ASSERT_EQ(ds.Open(nullptr, output->Id(), false), S_OK);
    EXPECT_TRUE(ds.IsOpen());
    EXPECT_EQ(ds.CreateDeckBuffers(0, 44100, false), S_OK);
}
