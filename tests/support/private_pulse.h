#pragma once
// A PulseAudio server of a test's own, with the null sinks "Main" and
// "Headphones", so that killing or stopping it takes no other test's sound
// away. The constructor points this process (and what it starts) at it.

#include "platform/sound/sound_device.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace test_support {

class PrivatePulse {
public:
    PrivatePulse()
    {
        char dir[] = "/tmp/tenvo-private-pulse.XXXXXX";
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
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;
    ~PrivatePulse()
    {
        Kill();
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }

    // False where no server can be started here.
    bool Start()
    {
        using namespace std::chrono_literals;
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
    // A stopped server keeps its socket: clients connect and wait for an
    // answer that does not come until it continues.
    void Pause() { Signal(SIGSTOP); }
    void Continue() { Signal(SIGCONT); }

private:
    void Signal(int sig)
    {
        if (m_pid > 0)
            kill(m_pid, sig);
    }

    std::string m_dir, m_script;
    pid_t m_pid = -1;
};

// The id of the sound device with this name (not the default entry), asked
// for a while since a server that just started may not list its sinks yet;
// empty when none came.
inline std::string DeviceIdFor(const std::string& name)
{
    using namespace std::chrono_literals;
    for (int i = 0; i < 40; ++i) {
        for (const auto& info : platform::SoundDevice::Enumerate())
            if (info.name == name && info.id != "default")
                return info.id;
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

// A silent looping buffer playing on the device, so that its output pulls.
inline std::shared_ptr<platform::SoundBuffer> PlayingBuffer(platform::SoundDevice& device)
{
    platform::SoundBufferDesc desc;
    desc.dwFlags = platform::DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = 44100 * 4;
    desc.format = platform::PcmFormat(2, 44100, 16);
    std::shared_ptr<platform::SoundBuffer> b;
    if (device.CreateSoundBuffer(desc, &b) == platform::DS_OK && b)
        b->Play(0, 0, platform::DSBPLAY_LOOPING);
    return b;
}

} // namespace test_support
