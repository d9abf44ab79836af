#include "platform/sound/sdl_sound_output.h"

#include "platform/sound/sound_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex g_sdlMutex;
bool g_sdlAudioUp = false;
int g_sdlOpenDevices = 0;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The calling thread's scheduling; no allocation, safe on the audio thread.
void ReadThreadPriority(int* policy, int* rtPriority, int* nice)
{
    *policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    sched_param param{};
    *rtPriority = sched_getparam(0, &param) == 0 ? param.sched_priority : 0;
    errno = 0;
    const int n = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    *nice = errno == 0 ? n : 0;
}

OutputPriority PriorityOf(int policy, int nice)
{
    if (policy < 0)
        return OutputPriority::Unknown;
    if (policy == SCHED_FIFO || policy == SCHED_RR)
        return OutputPriority::RealTime;
    return nice < 0 ? OutputPriority::Raised : OutputPriority::Normal;
}

// Where SDL's own request (rtkit, or a nice level) gave no real-time
// scheduling but the process may take it itself. Above the program's other
// time-critical threads, below the sound server's.
bool RaiseToRealTime()
{
    sched_param param{};
    param.sched_priority = 12;
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

int ProbeThread(void* result)
{
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
    RaiseToRealTime();
    int policy = -1, rt = 0, nice = 0;
    ReadThreadPriority(&policy, &rt, &nice);
    *static_cast<OutputPriority*>(result) = PriorityOf(policy, nice);
    return 0;
}

// Tries on a thread of our own what SDL's audio thread will get, the way SDL
// raises it: real-time first (directly or through rtkit), else SDL's
// time-critical nice level, and leaves SDL's hint at what worked. Once per
// process, under g_sdlMutex.
OutputPriority ProbeAudioThreadPriority()
{
    static bool probed = false;
    static OutputPriority got = OutputPriority::Unknown;
    if (probed)
        return got;
    probed = true;
    for (const char* forceRealTime : {"1", "0"}) {
        SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, forceRealTime);
        OutputPriority p = OutputPriority::Unknown;
        SDL_Thread* t = SDL_CreateThread(&ProbeThread, "TenvoPriorityProbe", &p);
        if (t != nullptr)
            SDL_WaitThread(t, nullptr);
        got = p;
        if (p == OutputPriority::RealTime)
            break;
    }
    return got;
}

// libpulse reads PULSE_LATENCY_MSEC when a stream connects, which SDL does
// inside SDL_OpenAudioDevice; it is set only around that call so that the
// programs this process starts keep their own.
class PulseLatencyScope {
public:
    explicit PulseLatencyScope(int ms)
    {
        const char* old = std::getenv("PULSE_LATENCY_MSEC");
        m_hadOld = old != nullptr;
        if (m_hadOld)
            m_old = old;
        if (ms > 0)
            setenv("PULSE_LATENCY_MSEC", std::to_string(ms).c_str(), 1);
    }
    ~PulseLatencyScope()
    {
        if (m_hadOld)
            setenv("PULSE_LATENCY_MSEC", m_old.c_str(), 1);
        else
            unsetenv("PULSE_LATENCY_MSEC");
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

// Under g_sdlMutex.
bool EnsureSdlAudio()
{
    if (!g_sdlAudioUp)
        g_sdlAudioUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return g_sdlAudioUp;
}

// Under g_sdlMutex. A sound server that went away leaves SDL's connection to
// it dead; only a fresh start of the audio subsystem reconnects, and that is
// possible only while no device is open.
void RestartSdlAudio()
{
    if (g_sdlOpenDevices != 0)
        return;
    if (g_sdlAudioUp)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_sdlAudioUp = false;
    EnsureSdlAudio();
}

} // namespace

SdlSoundOutput::SdlSoundOutput(std::string deviceName) : m_deviceName(std::move(deviceName)) {}

SdlSoundOutput::~SdlSoundOutput() { Stop(); }

std::vector<std::string> SdlSoundOutput::DeviceNames(std::string* defaultName)
{
    std::lock_guard<std::mutex> guard(g_sdlMutex);
    std::vector<std::string> names;
    if (defaultName != nullptr)
        defaultName->clear();
    if (!EnsureSdlAudio())
        return names;
    if (g_sdlOpenDevices == 0 && SDL_GetNumAudioDevices(0) <= 0)
        RestartSdlAudio();
    char* name = nullptr;
    SDL_AudioSpec spec;
    if (defaultName != nullptr && SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name != nullptr) {
        *defaultName = name;
        SDL_free(name);
    }
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* n = SDL_GetAudioDeviceName(i, 0);
        if (n != nullptr)
            names.emplace_back(n);
    }
    return names;
}

HRESULT SdlSoundOutput::Start(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format)
{
    Stop();
    m_mixer = mixer;
    m_channels = format.nChannels;
    m_faulted = false;

    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(format.nSamplesPerSec);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(format.nChannels);
    want.samples = static_cast<Uint16>(SoundMixer::kPeriodFrames);
    want.callback = &SdlSoundOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have;

    std::lock_guard<std::mutex> guard(g_sdlMutex);
    if (!EnsureSdlAudio())
        return DSERR_NODRIVER;
    ProbeAudioThreadPriority();
    const char* driver = SDL_GetCurrentAudioDriver();
    m_driver = driver != nullptr ? driver : "";
    m_latencyMs = 0;
    if (m_driver == "pulseaudio") {
        const char* own = std::getenv("PULSE_LATENCY_MSEC");
        m_latencyMs = own != nullptr && std::atoi(own) > 0 ? std::atoi(own) : kServerLatencyMs;
    }
    const char* name = m_deviceName.empty() ? nullptr : m_deviceName.c_str();
    SDL_AudioDeviceID id = 0;
    {
        PulseLatencyScope latency(m_latencyMs);
        id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (id == 0 && g_sdlOpenDevices == 0) {
            RestartSdlAudio();
            id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        }
    }
    if (id == 0)
        return DSERR_NODRIVER;
    ++g_sdlOpenDevices;
    m_device = id;
    m_periodFrames = have.samples;
    m_rhythm.Reset(static_cast<std::int64_t>(have.samples) * 1'000'000'000LL / std::max(1, have.freq));
    m_callbacks.store(0, std::memory_order_relaxed);
    m_late.store(0, std::memory_order_relaxed);
    m_longestNs.store(0, std::memory_order_relaxed);
    m_policy.store(-1, std::memory_order_relaxed);
    m_lastCallbackNs.store(NowNs(), std::memory_order_relaxed);
    SDL_PauseAudioDevice(id, 0);
    return DS_OK;
}

OutputStats SdlSoundOutput::Stats() const
{
    OutputStats s;
    s.callbacks = m_callbacks.load(std::memory_order_relaxed);
    s.lateCallbacks = m_late.load(std::memory_order_relaxed);
    s.longestIntervalMs = static_cast<double>(m_longestNs.load(std::memory_order_relaxed)) / 1e6;
    s.periodFrames = m_periodFrames;
    s.serverLatencyMs = m_latencyMs;
    s.nice = m_nice.load(std::memory_order_relaxed);
    s.priority = PriorityOf(m_policy.load(std::memory_order_relaxed), s.nice);
    s.realTimePriority = m_rtPriority.load(std::memory_order_relaxed);
    s.driver = m_driver;
    return s;
}

void SdlSoundOutput::Stop()
{
    if (m_device == 0)
        return;
    std::lock_guard<std::mutex> guard(g_sdlMutex);
    SDL_CloseAudioDevice(m_device);  // joins SDL's audio thread
    m_device = 0;
    --g_sdlOpenDevices;
}

bool SdlSoundOutput::Faulted()
{
    if (m_faulted)
        return true;
    if (m_device == 0)
        return false;
    bool lost = SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
    // A driver that hangs instead of reporting its loss stops calling back.
    const std::int64_t quietNs = NowNs() - m_lastCallbackNs.load(std::memory_order_relaxed);
    if (quietNs > 5'000'000'000LL)
        lost = true;
    if (lost) {
        m_faulted = true;
        Stop();
    }
    return m_faulted;
}

void SdlSoundOutput::Callback(void* self, std::uint8_t* stream, int length)
{
    const RealtimeScope realtime;
    auto* output = static_cast<SdlSoundOutput*>(self);
    const std::int64_t now = NowNs();
    output->m_lastCallbackNs.store(now, std::memory_order_relaxed);
    if (output->m_callbacks.load(std::memory_order_relaxed) == 0) {
        int policy = -1, rt = 0, nice = 0;
        ReadThreadPriority(&policy, &rt, &nice);
        if (policy != SCHED_FIFO && policy != SCHED_RR && RaiseToRealTime())
            ReadThreadPriority(&policy, &rt, &nice);
        output->m_rtPriority.store(rt, std::memory_order_relaxed);
        output->m_nice.store(nice, std::memory_order_relaxed);
        output->m_policy.store(policy, std::memory_order_relaxed);
    }
    if (output->m_rhythm.Callback(now))
        output->m_late.fetch_add(1, std::memory_order_relaxed);
    if (output->m_rhythm.LongestNs() > output->m_longestNs.load(std::memory_order_relaxed))
        output->m_longestNs.store(output->m_rhythm.LongestNs(), std::memory_order_relaxed);
    output->m_callbacks.fetch_add(1, std::memory_order_relaxed);
    const int frames = length / static_cast<int>(sizeof(float) * output->m_channels);
    output->m_mixer->Render(reinterpret_cast<float*>(stream), frames);
}

const char* OutputPriorityName(OutputPriority priority)
{
    switch (priority) {
    case OutputPriority::Normal: return "normal";
    case OutputPriority::Raised: return "raised nice";
    case OutputPriority::RealTime: return "real-time";
    case OutputPriority::Unknown: break;
    }
    return "unknown";
}

} // namespace platform
