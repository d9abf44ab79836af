// A sound server that dies while both outputs play: no crash, each output
// reports its fault, and once a server is back an output opens again. Runs
// its own private PulseAudio server so no other test loses its sound.
#include "platform/sound/sound_device.h"
#include "tests/support/private_pulse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;
using test_support::DeviceIdFor;
using test_support::PlayingBuffer;
using test_support::PrivatePulse;

TEST(SoundFault, ServerDeathFaultsBothOutputsAndTheyReopen)
{
    PrivatePulse pulse;
    if (!pulse.Start())
        GTEST_SKIP() << "no PulseAudio server can be started here";
    const std::string mainId = DeviceIdFor("Main"), phonesId = DeviceIdFor("Headphones");
    ASSERT_FALSE(mainId.empty());
    ASSERT_FALSE(phonesId.empty());
    std::unique_ptr<SoundDevice> main, phones;
    ASSERT_EQ(SoundDevice::Open(mainId, &main), DS_OK);
    ASSERT_EQ(SoundDevice::Open(phonesId, &phones), DS_OK);
    auto a = PlayingBuffer(*main);
    auto b = PlayingBuffer(*phones);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(main->Faulted());

    pulse.Kill();
    bool faulted = false;
    for (int i = 0; i < 100 && !faulted; ++i) {
        std::this_thread::sleep_for(50ms);
        faulted = main->Faulted() && phones->Faulted();
    }
    EXPECT_TRUE(faulted);
    EXPECT_EQ(a->SetVolume(-100), DS_OK);  // buffers stay harmless
    a.reset();
    b.reset();
    main.reset();
    phones.reset();

    ASSERT_TRUE(pulse.Start());
    const std::string again = DeviceIdFor("Main");
    ASSERT_FALSE(again.empty());
    ASSERT_EQ(SoundDevice::Open(again, &main), DS_OK);
    auto c = PlayingBuffer(*main);
    ASSERT_NE(c, nullptr);
    // The new output pulls the mix again (a first connection can be slow).
    std::uint32_t p = 0;
    for (int i = 0; i < 100 && p == 0; ++i) {
        std::this_thread::sleep_for(50ms);
        c->GetCurrentPosition(&p, nullptr);
    }
    EXPECT_GT(p, 0u);
    EXPECT_FALSE(main->Faulted());
}
