// A device whose SDL audio thread stops and never ends (as SDL's pulse driver
// does when the server stops asking for data): closing it must not hold the
// user-interface thread, another device must open and play meanwhile, and a
// thread that wakes up later must not reach freed memory. The stuck thread is
// made for real: SDL's disk driver (no sound server needed), with the test
// holding the device's lock, so SDL's thread waits before its callback and
// SDL's close waits behind it.
#include "platform/sound/mixer_line.h"
#include "platform/sound/sdl_sound_output.h"
#include "platform/sound/sound_mixer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Far above the close bound, far below forever: a wait that ended at all
// shows the caller was not held by the stuck close.
constexpr auto kReturnedPromptly = SdlSoundOutput::kCloseBound + 9s;

class StuckClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        char dir[] = "/tmp/tenvo-sound-close.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The disk driver takes the device name as the file it writes.
    std::string File(const char* name) const { return m_dir + "/" + name; }
    static std::shared_ptr<SoundMixer> Mixer()
    {
        auto mixer = std::make_shared<SoundMixer>(SoundLineGainsFor("Main"));
        mixer->SetFormat(44100, 2);
        return mixer;
    }
    static bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    std::string m_dir;
};

const WaveFormat kFormat = PcmFormat(2, 44100, 16);

} // namespace

TEST_F(StuckClose, AQuietDeviceFaultsWithoutHoldingTheCallerAndAnotherOpens)
{
    auto mixer = Mixer();
    auto stuck = std::make_unique<SdlSoundOutput>(File("stuck.raw"));
    ASSERT_EQ(stuck->Start(mixer, kFormat), DS_OK) << SDL_GetError();
    ASSERT_TRUE(WaitFor([&] { return stuck->Stats().callbacks > 2; }, 10s));
    const SDL_AudioDeviceID id = stuck->SdlDeviceId();

    // SDL's thread stops before its next callback; its close cannot finish.
    SDL_LockAudioDevice(id);
    const std::uint64_t rendered = mixer->RenderedFrames();
    bool faulted = false;
    const auto quietEnd = Clock::now() + SdlSoundOutput::kQuietLimit + 20s;
    while (!faulted && Clock::now() < quietEnd) {
        const auto t0 = Clock::now();
        faulted = stuck->Faulted();
        EXPECT_LT(Clock::now() - t0, kReturnedPromptly);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(faulted);
    EXPECT_TRUE(stuck->Faulted());
    EXPECT_EQ(SdlSoundOutput::AbandonedDevices(), 1);
    EXPECT_EQ(stuck->SdlDeviceId(), 0u);

    // Another device opens and plays while the close still hangs.
    auto next = std::make_unique<SdlSoundOutput>(File("next.raw"));
    auto nextMixer = Mixer();
    ASSERT_EQ(next->Start(nextMixer, kFormat), DS_OK) << SDL_GetError();
    EXPECT_TRUE(WaitFor([&] { return nextMixer->RenderedFrames() > 4 * 512; }, 10s));
    EXPECT_FALSE(next->Faulted());

    // The stuck output is gone when SDL's thread wakes up: its callback finds
    // its user data alive (a sanitizer build sees any freed read) and plays
    // silence, and the close returns at last.
    const auto t0 = Clock::now();
    stuck.reset();
    EXPECT_LT(Clock::now() - t0, kReturnedPromptly);
    SDL_UnlockAudioDevice(id);
    EXPECT_TRUE(WaitFor([] { return SdlSoundOutput::AbandonedDevices() == 0; }, 10s));
    EXPECT_EQ(mixer->RenderedFrames(), rendered);

    // The next device is untouched and closes as usual.
    EXPECT_FALSE(next->Faulted());
    const std::uint64_t before = nextMixer->RenderedFrames();
    EXPECT_TRUE(WaitFor([&] { return nextMixer->RenderedFrames() > before; }, 10s));
    const auto t1 = Clock::now();
    next->Stop();
    EXPECT_LT(Clock::now() - t1, SdlSoundOutput::kCloseBound + 5s);
    EXPECT_EQ(SdlSoundOutput::AbandonedDevices(), 0);
}

TEST_F(StuckClose, TheProcessExitsWithADeviceLeftBehind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto mixer = Mixer();
            auto stuck = std::make_unique<SdlSoundOutput>(File("exit.raw"));
            if (stuck->Start(mixer, kFormat) != DS_OK ||
                !WaitFor([&] { return stuck->Stats().callbacks > 0; }, 10s))
                std::exit(3);
            SDL_LockAudioDevice(stuck->SdlDeviceId());
            stuck->Stop();
            std::exit(SdlSoundOutput::AbandonedDevices() == 1 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}
