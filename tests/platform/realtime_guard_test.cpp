// The real-time guard: on a thread marked as the audio callback's, every
// guarded entry point (waits, locks, messages, Qt, files, allocation-prone
// set-up) reports itself; the test programs abort on it, the program counts.
#include "platform/controls/button_control.h"
#include "platform/media/media_reader.h"
#include "platform/registry/registry.h"
#include "platform/sound/offline_sound_output.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/render_lock.h"
#include "platform/sound/spin_lock.h"
#include "platform/thread/realtime_guard.h"
#include "platform/thread/thread.h"
#include "platform/window/dialogs.h"
#include "platform/window/window.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using namespace platform;

namespace {

constexpr UINT kMessage = 0x8000 + 77;
constexpr std::uint32_t kFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFX |
                                 DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2;

// What a guarded call needs, made before the thread is marked.
struct Fixture {
    Fixture()
    {
        output = OfflineSoundOutput::Create("realtime-guard-test");
        EXPECT_EQ(SoundDevice::Open(output->Id(), &device), DS_OK);
        desc.dwFlags = kFlags;
        desc.dwBufferBytes = 44100 * 4;  // one second: long enough for effects
        desc.format = PcmFormat(2, 44100, 16);
        EXPECT_EQ(device->CreateSoundBuffer(desc, &buffer), DS_OK);
    }
    TestWindow window{nullptr};
    Event event{Event::Reset::Manual, true};
    SpinLock spin;
    RenderLock renderLock;
    ButtonControl button;
    std::shared_ptr<OfflineSoundOutput> output;
    std::unique_ptr<SoundDevice> device;
    SoundBufferDesc desc;
    std::shared_ptr<SoundBuffer> buffer;
};

struct GuardedCall {
    const char* name;  // as the violation names it
    std::function<void(Fixture&)> call;
};

const GuardedCall kGuardedCalls[] = {
    {"PostMessage", [](Fixture& f) { PostMessage(f.window.Handle(), kMessage, 0, 0); }},
    {"SendMessage", [](Fixture& f) { SendMessage(f.window.Handle(), kMessage, 0, 0); }},
    {"SetTimer", [](Fixture& f) { f.window.SetTimer(1, 1000); }},
    {"PumpMessages", [](Fixture&) { PumpMessages(); }},
    {"Event::Wait", [](Fixture& f) { f.event.Wait(0ms); }},
    {"Thread::Start", [](Fixture&) {
         Thread t;
         t.Start([](ThreadContext&) {});
     }},
    {"SpinLock::lock", [](Fixture& f) {
         f.spin.lock();
         f.spin.unlock();
     }},
    {"RenderLock::lock", [](Fixture& f) {
         f.renderLock.lock();
         f.renderLock.unlock();
     }},
    {"SoundMixer::CreateBuffer", [](Fixture& f) {
         std::shared_ptr<SoundBuffer> b;
         f.device->CreateSoundBuffer(f.desc, &b);
     }},
    {"SoundBuffer::SetFX", [](Fixture& f) {
         const EffectKind kind = EffectKind::Echo;
         f.buffer->SetFX(1, &kind, nullptr);
     }},
    {"Control::Notify", [](Fixture& f) { f.button.SetEnabled(false); }},
    {"MessageBox", [](Fixture&) { MessageBox(nullptr, "text", "caption"); }},
    {"registry", [](Fixture&) { RegistryReadNumber("RealtimeGuardTest"); }},
    {"MediaReader::Open", [](Fixture&) {
         MediaReader reader;
         reader.Open("/nonexistent.wav");
     }},
};

TEST(RealtimeGuardDeathTest, EveryGuardedCallAbortsOnTheAudioThread)
{
    if (!RealtimeGuardCompiledIn())
        GTEST_SKIP() << "built without the real-time guard";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const GuardedCall& c : kGuardedCalls) {
        EXPECT_DEATH(
            {
                Fixture f;
                const RealtimeScope realtime;
                c.call(f);
            },
            std::string("real-time violation: ") + c.name)
            << c.name;
    }
}

TEST(RealtimeGuard, ARenderThatSignalsAndMixesTripsNothing)
{
    // The render marks its thread and may signal events: the notification
    // path is lock-free, so advancing a playing buffer with notifications and
    // an effect chain does not trip the guard (the tests run armed).
    Fixture f;
    const EffectKind kinds[] = {EffectKind::Chorus, EffectKind::ParamEq, EffectKind::ParamEq};
    ASSERT_EQ(f.buffer->SetFX(3, kinds, nullptr), DS_OK);
    Event passed(Event::Reset::Auto);
    const SoundNotifyPosition at{4 * 1000, &passed};
    ASSERT_EQ(f.buffer->SetNotificationPositions(1, &at), DS_OK);
    ASSERT_EQ(f.buffer->SetFrequency(47000), DS_OK);
    ASSERT_EQ(f.buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const std::uint64_t before = RealtimeViolationCount();
    f.output->Advance(4096);
    EXPECT_EQ(passed.Wait(0ms), WaitResult::Signalled);
    EXPECT_EQ(RealtimeViolationCount(), before);
}

TEST(RealtimeGuard, MarkNestsAndBelongsToItsThread)
{
    EXPECT_FALSE(OnRealtimeThread());
    {
        const RealtimeScope outer;
        EXPECT_TRUE(OnRealtimeThread());
        {
            const RealtimeScope inner;
            EXPECT_TRUE(OnRealtimeThread());
        }
        EXPECT_TRUE(OnRealtimeThread());
        bool other = true;
        std::thread([&] { other = OnRealtimeThread(); }).join();
        EXPECT_FALSE(other);
    }
    EXPECT_FALSE(OnRealtimeThread());
}

TEST(RealtimeGuard, WithoutAHandlerAViolationIsOnlyCounted)
{
    if (!RealtimeGuardCompiledIn())
        GTEST_SKIP() << "built without the real-time guard";
    // As in the program: the call goes on and the count says it happened.
    Fixture f;
    int received = 0;
    TestWindow window([&](UINT, WPARAM, LPARAM) { return ++received; });
    const RealtimeViolationHandler armed = SetRealtimeViolationHandler(nullptr);
    const std::uint64_t before = RealtimeViolationCount();
    bool posted;
    {
        const RealtimeScope realtime;
        posted = PostMessage(window.Handle(), kMessage, 0, 0);
    }
    SetRealtimeViolationHandler(armed);
    EXPECT_TRUE(posted);
    EXPECT_EQ(RealtimeViolationCount(), before + 1);
    PumpMessages();
    EXPECT_EQ(received, 1);
    // Off the marked thread the same calls are not violations.
    for (const GuardedCall& c : kGuardedCalls)
        if (std::string(c.name) != "MessageBox" && std::string(c.name) != "registry")
            c.call(f);
    EXPECT_EQ(RealtimeViolationCount(), before + 1);
}

} // namespace
