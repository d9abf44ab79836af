// An open that the sound server never answers must not hold the
// user-interface thread: it fails within the bound, later calls fail at once
// instead of piling up behind it, and the device it opens after all is closed
// again unfed. Made for real on SDL's disk driver (no sound server needed):
// its open of a FIFO that nobody reads blocks in open(2) until a reader comes.
#include "platform/sound/mixer_line.h"
#include "platform/sound/sdl_sound_output.h"
#include "platform/sound/sound_mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// "At once": far below the bound, far above a busy machine's scheduling delay.
constexpr auto kAtOnce = SdlSoundOutput::kOpenBound / 2;

std::shared_ptr<SoundMixer> Mixer()
{
    auto mixer = std::make_shared<SoundMixer>(SoundLineGainsFor("Main"));
    mixer->SetFormat(44100, 2);
    return mixer;
}

const WaveFormat kFormat = PcmFormat(2, 44100, 16);

// Reads a FIFO until its last writer closes it; opening it releases a writer
// blocked in its own open.
class FifoReader {
public:
    explicit FifoReader(std::string path)
        : m_path(std::move(path)), m_thread([this] {
              const int fd = open(m_path.c_str(), O_RDONLY);
              if (fd < 0)
                  return;
              char buf[8192];
              while (read(fd, buf, sizeof buf) > 0) {
              }
              close(fd);
              m_ended = true;
          })
    {
    }
    ~FifoReader() { Ended(0s); }
    // True when every writer closed the FIFO within `limit`; after that the
    // reader is released by a writer of its own and ends.
    bool Ended(std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;
        while (!m_ended && Clock::now() < end)
            std::this_thread::sleep_for(20ms);
        const bool ended = m_ended;
        if (m_thread.joinable()) {
            const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
            m_thread.join();
        }
        return ended;
    }

private:
    const std::string m_path;
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};

Clock::duration Timed(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return Clock::now() - t0;
}

// Waits until the mixer was rendered at all.
bool Rendered(const SoundMixer& mixer)
{
    const auto end = Clock::now() + 10s;
    while (mixer.RenderedFrames() == 0 && Clock::now() < end)
        std::this_thread::sleep_for(20ms);
    return mixer.RenderedFrames() > 0;
}

} // namespace

TEST(UnansweredOpen, FailsWithinTheBoundAndTheLateDeviceIsClosedUnfed)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    std::signal(SIGPIPE, SIG_IGN);  // a failure below must not end the run
    char dir[] = "/tmp/tenvo-sound-open.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/out.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    auto mixer = Mixer();
    SdlSoundOutput output(fifo);
    HRESULT hr = DS_OK;
    const auto waited = Timed([&] { hr = output.Start(mixer, kFormat); });
    EXPECT_EQ(hr, DSERR_NODRIVER);
    EXPECT_GE(waited, SdlSoundOutput::kOpenBound - 10ms);
    EXPECT_LT(waited, SdlSoundOutput::kOpenBound + 3s);
    EXPECT_EQ(output.SdlDeviceId(), 0u);
    EXPECT_FALSE(output.Faulted());

    // Nothing queues behind the open that still waits.
    auto otherMixer = Mixer();
    SdlSoundOutput other(std::string(dir) + "/other.raw");
    EXPECT_LT(Timed([&] { hr = other.Start(otherMixer, kFormat); }), kAtOnce);
    EXPECT_EQ(hr, DSERR_NODRIVER);
    std::vector<std::string> names{"stale"};
    std::string defaultName = "stale";
    EXPECT_LT(Timed([&] { names = SdlSoundOutput::DeviceNames(&defaultName); }), kAtOnce);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(defaultName.empty());

    // A reader comes: SDL's open returns, and the device it opened is closed
    // again (the FIFO's writer goes) without ever rendering the mix.
    {
        FifoReader reader(fifo);
        EXPECT_TRUE(reader.Ended(10s));
    }
    EXPECT_EQ(mixer->RenderedFrames(), 0u);
    EXPECT_EQ(SdlSoundOutput::AbandonedDevices(), 0);

    // Calls work again as soon as that close returned.
    const auto end = Clock::now() + 10s;
    while ((hr = other.Start(otherMixer, kFormat)) != DS_OK && Clock::now() < end)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(hr, DS_OK);
    EXPECT_TRUE(Rendered(*otherMixer));
    other.Stop();

    // Choosing the first device again opens it, now that it is read.
    {
        FifoReader reader(fifo);
        ASSERT_EQ(output.Start(mixer, kFormat), DS_OK);
        EXPECT_TRUE(Rendered(*mixer));
        output.Stop();
        EXPECT_TRUE(reader.Ended(10s));
    }
    EXPECT_EQ(SdlSoundOutput::AbandonedDevices(), 0);
    std::filesystem::remove_all(dir);
}
