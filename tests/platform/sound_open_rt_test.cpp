// A sound server that is stopped (its socket still accepts, nothing answers):
// the device list and an open return within the bound instead of holding the
// caller for good, and once the server continues a device opens and plays
// again. Runs its own private PulseAudio server so no other test loses its
// sound.
#include "platform/sound/sdl_sound_output.h"
#include "platform/sound/sound_device.h"
#include "tests/support/private_pulse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::DeviceIdFor;
using test_support::PlayingBuffer;
using test_support::PrivatePulse;

namespace {

// The bound, and room for a loaded machine to get back to the caller.
constexpr auto kReturned = SdlSoundOutput::kOpenBound + 2s;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Opens the device and times it.
HRESULT TimedOpen(const std::string& id, std::unique_ptr<SoundDevice>* device, Clock::duration* took)
{
    const auto t0 = Clock::now();
    const HRESULT hr = SoundDevice::Open(id, device);
    *took = Clock::now() - t0;
    return hr;
}

} // namespace

TEST(StoppedServer, OpenAndListReturnWithinTheBoundAndOpenWorksOnceItContinues)
{
    PrivatePulse pulse;
    if (!pulse.Start())
        GTEST_SKIP() << "no PulseAudio server can be started here";
    const std::string mainId = DeviceIdFor("Main");
    ASSERT_FALSE(mainId.empty());
    std::unique_ptr<SoundDevice> main;
    Clock::duration normal{};
    ASSERT_EQ(TimedOpen(mainId, &main, &normal), DS_OK);
    main.reset();

    pulse.Pause();
    const auto t0 = Clock::now();
    SoundDevice::Enumerate();
    const auto listed = Clock::now() - t0;
    EXPECT_LT(listed, kReturned);
    Clock::duration stopped{}, again{};
    EXPECT_EQ(TimedOpen(mainId, &main, &stopped), DSERR_NODRIVER);
    EXPECT_EQ(main, nullptr);
    EXPECT_LT(stopped, kReturned);
    // The first open still waits: the next fails without waiting again.
    EXPECT_EQ(TimedOpen(mainId, &main, &again), DSERR_NODRIVER);
    EXPECT_LT(again, SdlSoundOutput::kOpenBound / 2);
    std::printf("open: %.1f ms with the server answering, %.1f ms stopped, then %.1f ms; list stopped %.1f ms\n",
                Ms(normal), Ms(stopped), Ms(again), Ms(listed));

    pulse.Continue();
    HRESULT hr = DSERR_NODRIVER;
    const auto end = Clock::now() + 15s;
    while ((hr = SoundDevice::Open(mainId, &main)) != DS_OK && Clock::now() < end)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(hr, DS_OK);
    const auto b = PlayingBuffer(*main);
    ASSERT_NE(b, nullptr);
    // The output pulls the mix again (a first connection can be slow).
    std::uint32_t p = 0;
    for (int i = 0; i < 100 && p == 0; ++i) {
        std::this_thread::sleep_for(50ms);
        b->GetCurrentPosition(&p, nullptr);
    }
    EXPECT_GT(p, 0u);
    EXPECT_FALSE(main->Faulted());
}

// Each test runs in a process of its own, so here SDL's audio starts while
// the server is stopped: starting it waits too.
TEST(StoppedServer, AFirstListWhileItIsStoppedReturnsWithinTheBound)
{
    PrivatePulse pulse;
    if (!pulse.Start())
        GTEST_SKIP() << "no PulseAudio server can be started here";
    pulse.Pause();
    const auto t0 = Clock::now();
    const auto devices = SoundDevice::Enumerate();
    const auto listed = Clock::now() - t0;
    EXPECT_LT(listed, kReturned);
    for (const SoundDeviceInfo& d : devices)
        EXPECT_NE(d.name, "Main");  // nothing from the stopped server
    std::unique_ptr<SoundDevice> main;
    Clock::duration opened{};
    EXPECT_EQ(TimedOpen("default", &main, &opened), DSERR_NODRIVER);
    EXPECT_LT(opened, SdlSoundOutput::kOpenBound / 2);
    std::printf("first list stopped %.1f ms, then open %.1f ms\n", Ms(listed), Ms(opened));

    pulse.Continue();
    EXPECT_FALSE(DeviceIdFor("Main").empty());
}
