// The hand-over between the user-interface thread and a render running on
// another thread, as the audio callback runs: every control of a buffer, its
// effects and notifications, and buffers created and released while the mix
// is being rendered. Run under the thread and address sanitizers this shows
// races and buffers freed under a render; in any build it shows that nothing
// deadlocks and the cursor keeps moving.
#include "platform/sound/offline_sound_output.h"
#include "platform/sound/sound_device.h"
#include "platform/thread/realtime_guard.h"
#include "platform/thread/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;

namespace platform {
struct SoundBufferTestAccess {
    static RenderLock& Lock(SoundBuffer& buffer) { return buffer.m_lock; }
};
} // namespace platform

namespace {

constexpr std::uint32_t kFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                                 DSBCAPS_CTRLFX | DSBCAPS_GLOBALFOCUS |
                                 DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY;

std::shared_ptr<SoundBuffer> MakeBuffer(SoundDevice& device, std::uint32_t bytes, std::uint32_t flags)
{
    SoundBufferDesc desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.format = PcmFormat(2, 44100, 16);
    std::shared_ptr<SoundBuffer> b;
    EXPECT_EQ(device.CreateSoundBuffer(desc, &b), DS_OK);
    return b;
}

} // namespace

TEST(SoundConcurrency, ControlsAndReleasesWhileAnotherThreadRenders)
{
    auto output = OfflineSoundOutput::Create("sound-concurrency");
    std::unique_ptr<SoundDevice> device;
    ASSERT_EQ(SoundDevice::Open(output->Id(), &device), DS_OK);

    const std::uint32_t bytes = 44100 * 4 / 4;  // 250 ms: enough for effects
    auto main = MakeBuffer(*device, bytes, kFlags);
    ASSERT_NE(main, nullptr);
    Event wrap(Event::Reset::Auto), stop(Event::Reset::Auto);

    std::atomic<bool> done{false};
    std::atomic<int> periods{0};
    std::thread render([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done.load() && std::chrono::steady_clock::now() < deadline) {
            output->Advance(256);
            periods.fetch_add(1);
        }
    });

    const EffectKind chain[] = {EffectKind::ParamEq, EffectKind::ParamEq, EffectKind::Echo};
    for (int i = 0; i < 200; ++i) {
        // Chain and notifications change only on a stopped buffer.
        main->Stop();
        ASSERT_EQ(main->SetFX(i % 2 == 0 ? 3u : 0u, chain, nullptr), DS_OK);
        SoundNotifyPosition n[] = {{0, &wrap}, {DSBPN_OFFSETSTOP, &stop}};
        ASSERT_EQ(main->SetNotificationPositions(i % 3 == 0 ? 0u : 2u, n), DS_OK);
        ASSERT_EQ(main->Play(0, 0, i % 4 == 3 ? 0 : DSBPLAY_LOOPING), DS_OK);

        main->SetVolume(-(i * 37) % 10000);
        main->SetPan((i * 211) % 20001 - 10000);
        main->SetFrequency(22050 + static_cast<std::uint32_t>(i * 331) % 60000);
        main->SetCurrentPosition(static_cast<std::uint32_t>(i * 4004) % bytes);
        std::shared_ptr<SoundEffect> eq;
        if (SUCCEEDED(main->GetObjectInPath(EffectKind::ParamEq, 1, &eq))) {
            auto* band = EffectAs<SoundEffectParamEq>(eq.get());
            DSFXParamEq p{1000.0f + static_cast<float>(i), 12.0f, static_cast<float>(i % 31 - 15)};
            EXPECT_EQ(band->SetAllParameters(p), S_OK);
        }
        void *p1, *p2;
        std::uint32_t n1, n2;
        if (SUCCEEDED(main->Lock(0, 4096, &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR)))
            main->Unlock(p1, n1, p2, n2);
        std::uint32_t play = 0, write = 0, status = 0;
        main->GetCurrentPosition(&play, &write);
        main->GetStatus(&status);

        // A buffer that is playing when its last reference goes.
        auto passing = MakeBuffer(*device, 4096, kFlags & ~DSBCAPS_CTRLFX);
        ASSERT_NE(passing, nullptr);
        SoundNotifyPosition pn[] = {{2048, &wrap}};
        passing->SetNotificationPositions(1, pn);
        passing->Play(0, 0, DSBPLAY_LOOPING);
        std::this_thread::yield();
        passing.reset();
    }
    main->Play(0, 0, DSBPLAY_LOOPING);
    const int before = periods.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (periods.load() < before + 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    done = true;
    render.join();
    EXPECT_GE(periods.load(), before + 4);
    main.reset();
    device.reset();
}

// A caller preempted while it holds a buffer's lock (a busy machine does that
// to the user-interface thread) must not cost the buffer its period: that is
// a gap the listener hears, and its cursor would fall behind the same deck's
// buffer on the other output. The render waits, mixes it in full and moves
// its cursor on.
TEST(SoundConcurrency, RenderWaitsForABufferItsCallerHolds)
{
    auto output = OfflineSoundOutput::Create("sound-held-lock");
    std::unique_ptr<SoundDevice> device;
    ASSERT_EQ(SoundDevice::Open(output->Id(), &device), DS_OK);
    auto buffer = MakeBuffer(*device, 44100 * 4, kFlags & ~DSBCAPS_CTRLFX);
    ASSERT_NE(buffer, nullptr);
    void *p1, *p2;
    std::uint32_t n1, n2;
    ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::fill_n(static_cast<std::int16_t*>(p1), n1 / 2, std::int16_t{8000});
    buffer->Unlock(p1, n1, p2, n2);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    std::vector<float> out;
    RenderLock& lock = SoundBufferTestAccess::Lock(*buffer);
    lock.lock();
    std::atomic<bool> rendered{false};
    std::thread render([&] {
        const RealtimeScope realtime;
        output->Advance(512, &out);
        rendered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool finishedWhileHeld = rendered.load();
    lock.unlock();
    render.join();

    EXPECT_FALSE(finishedWhileHeld);
    ASSERT_EQ(out.size(), 1024u);
    int silent = 0;
    for (float v : out)
        silent += v == 0.0f;
    EXPECT_EQ(silent, 0) << "the held buffer was left out of the period";
    std::uint32_t play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 512u * 4);
}
