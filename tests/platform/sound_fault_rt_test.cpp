// A sound server that dies while both outputs play: no crash, each output
// reports its fault, and once a server is back an output opens again. Runs
// its own private PulseAudio server so no other test loses its sound.
#include "platform/sound/sound_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;

namespace {

class PrivatePulse {
public:
    PrivatePulse()
    {
        char dir[] = "/tmp/tenvo-sound-fault.XXXXXX";
        if (mkdtemp(dir) == nullptr)
            return;
        m_dir = dir;
        m_script = m_dir + "/pulse.pa";
        std::ofstream(m_script) << "load-module module-native-protocol-unix auth-anonymous=1\n"
                                   "load-module module-null-sink sink_name=Main sink_properties=device.description=Main\n"
                                   "load-module module-null-sink sink_name=Headphones sink_properties=device.description=Headphones\n"
                                   "set-default-sink Main\n";
        mkdir((m_dir + "/runtime").c_str(), 0700);
        mkdir((m_dir + "/home").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (m_dir + "/runtime").c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", (m_dir + "/runtime/pulse").c_str(), 1);
        setenv("HOME", (m_dir + "/home").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        unsetenv("PULSE_SERVER");
    }
    ~PrivatePulse()
    {
        Kill();
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }
    bool Start()
    {
        if (m_dir.empty() || std::system("command -v pulseaudio >/dev/null 2>&1") != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            execlp("pulseaudio", "pulseaudio", "-n", "-F", m_script.c_str(), "--daemonize=no",
                   "--exit-idle-time=-1", "--disallow-exit", nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            if (std::system("pactl info >/dev/null 2>&1") == 0)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    void Kill()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    std::string m_dir, m_script;
    pid_t m_pid = -1;
};

std::string FindId(const std::string& name)
{
    for (int i = 0; i < 40; ++i) {
        for (const auto& info : SoundDevice::Enumerate())
            if (info.name == name && info.id != "default")
                return info.id;
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

std::shared_ptr<SoundBuffer> Playing(SoundDevice& device)
{
    SoundBufferDesc desc;
    desc.dwFlags = DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = 44100 * 4;
    desc.format = PcmFormat(2, 44100, 16);
    std::shared_ptr<SoundBuffer> b;
    EXPECT_EQ(device.CreateSoundBuffer(desc, &b), DS_OK);
    if (b)
        b->Play(0, 0, DSBPLAY_LOOPING);
    return b;
}

} // namespace

TEST(SoundFault, ServerDeathFaultsBothOutputsAndTheyReopen)
{
    PrivatePulse pulse;
    if (!pulse.Start())
        GTEST_SKIP() << "no PulseAudio server can be started here";
    const std::string mainId = FindId("Main"), phonesId = FindId("Headphones");
    ASSERT_FALSE(mainId.empty());
    ASSERT_FALSE(phonesId.empty());
    std::unique_ptr<SoundDevice> main, phones;
    ASSERT_EQ(SoundDevice::Open(mainId, &main), DS_OK);
    ASSERT_EQ(SoundDevice::Open(phonesId, &phones), DS_OK);
    auto a = Playing(*main);
    auto b = Playing(*phones);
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
    const std::string again = FindId("Main");
    ASSERT_FALSE(again.empty());
    ASSERT_EQ(SoundDevice::Open(again, &main), DS_OK);
    auto c = Playing(*main);
    std::uint32_t p0 = 0, p1 = 0;
    c->GetCurrentPosition(&p0, nullptr);
    std::this_thread::sleep_for(400ms);
    c->GetCurrentPosition(&p1, nullptr);
    EXPECT_GT(p1, p0);  // the new output pulls the mix again
    EXPECT_FALSE(main->Faulted());
}
