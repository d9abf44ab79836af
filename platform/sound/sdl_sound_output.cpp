#include "platform/sound/sdl_sound_output.h"

#include "platform/sound/callback_rhythm.h"
#include "platform/sound/sound_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {

// What SDL's audio thread reads through the callback's user data: the mixer
// it renders and the timing it keeps. Once stopped, a callback plays silence.
struct SdlSoundOutput::Stream {
    std::shared_ptr<SoundMixer> mixer;
    int channels = 2;
    std::atomic<bool> stopped{false};
    std::atomic<std::int64_t> lastCallbackNs{0};
    // Timing, written only by the callback.
    CallbackRhythm rhythm;
    std::atomic<std::uint64_t> callbacks{0};
    std::atomic<std::uint64_t> late{0};
    std::atomic<std::int64_t> longestNs{0};
    std::atomic<int> policy{-1};
    std::atomic<int> rtPriority{0};
    std::atomic<int> nice{0};
};

namespace {

// A call handed to a thread of its own (a close) or to the SDL thread (every
// call that waits on the sound server), waited for at most a bound; under
// Sdl().mutex.
struct HandedCall {
    bool returned = false;
    bool givenUp = false;
    std::condition_variable cv;
};

// One call for the SDL thread: `work` runs there, and when the caller gave up
// on it, `late` runs there too once `work` returned.
struct ServerCall : HandedCall {
    std::function<void()> work;
    std::function<void()> late;
};

// The SDL audio subsystem's state as this program uses it. Never destroyed: a
// close or an open that never returns still holds it when the process exits.
struct SdlAudioState {
    std::mutex mutex;
    // Devices opened and not yet closed, those being closed included: the
    // subsystem may restart only while this is 0, since quitting it would
    // close (and wait for) every device again.
    int openDevices = 0;
    int abandoned = 0;
    // Streams of abandoned devices, kept for as long as their close runs.
    std::vector<std::shared_ptr<void>> abandonedStreams;
    // The SDL thread: started once, detached, never ends. Only it starts,
    // restarts and lists the subsystem and opens devices, so those never run
    // at once and the device count can only fall while it reads it.
    bool serverThreadStarted = false;
    std::shared_ptr<ServerCall> pending;  // handed over, not yet taken
    std::shared_ptr<ServerCall> running;  // being run
    std::condition_variable serverCv;     // a call handed over, or the thread free again
    // Whether the subsystem is up, and the server's default output as it was
    // then; read and written only on the SDL thread.
    bool up = false;
    std::string defaultName;
};

SdlAudioState& Sdl()
{
    static SdlAudioState* state = new SdlAudioState;
    return *state;
}

// Waits, with `lock` on Sdl().mutex, for `call` to return by `deadline`; a
// call that did not is marked given up. True when it returned.
bool AwaitWithin(std::unique_lock<std::mutex>& lock, HandedCall& call,
                 std::chrono::steady_clock::time_point deadline)
{
    if (call.cv.wait_until(lock, deadline, [&] { return call.returned; }))
        return true;
    call.givenUp = true;
    return false;
}

void ServerThread()
{
    SdlAudioState& sdl = Sdl();
    std::unique_lock<std::mutex> lock(sdl.mutex);
    for (;;) {
        sdl.serverCv.wait(lock, [&] { return sdl.pending != nullptr; });
        std::shared_ptr<ServerCall> call = std::move(sdl.pending);
        sdl.running = call;
        lock.unlock();
        call->work();
        lock.lock();
        call->returned = true;
        if (call->givenUp && call->late) {
            lock.unlock();
            call->late();
            lock.lock();
        }
        // Free before the caller sees its result, so that its next call
        // never finds this one still running.
        sdl.running.reset();
        call->cv.notify_all();
        sdl.serverCv.notify_all();
    }
}

enum class CallResult { Returned, TimedOut, Busy, NoThread };

// Runs `work` on the SDL thread and waits for it at most `bound`. A call that
// times out is left to finish there (then `late` runs after it); until it
// has, every further call is Busy at once rather than queued behind it.
CallResult CallWithin(std::function<void()> work, std::function<void()> late, std::chrono::milliseconds bound)
{
    SdlAudioState& sdl = Sdl();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock<std::mutex> lock(sdl.mutex);
    if (!sdl.serverThreadStarted) {
        try {
            std::thread(&ServerThread).detach();
        } catch (const std::system_error&) {
            return CallResult::NoThread;
        }
        sdl.serverThreadStarted = true;
    }
    const auto stuck = [&] { return sdl.running != nullptr && sdl.running->givenUp; };
    // Another caller's call that is still waited for goes first.
    if (!sdl.serverCv.wait_until(lock, deadline, [&] { return stuck() || (!sdl.running && !sdl.pending); }))
        return CallResult::TimedOut;
    if (stuck())
        return CallResult::Busy;
    auto call = std::make_shared<ServerCall>();
    call->work = std::move(work);
    call->late = std::move(late);
    sdl.pending = call;
    sdl.serverCv.notify_all();
    if (AwaitWithin(lock, *call, deadline))
        return CallResult::Returned;
    if (sdl.pending == call)
        sdl.pending.reset();  // never started
    return CallResult::TimedOut;
}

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

// Tries on a thread of our own what SDL's audio thread will get, and leaves
// SDL's hint at what worked. Once per process, on the SDL thread.
// Real-time scheduling that the process may take itself comes first, with
// SDL's forcing hint off. Forcing makes SDL ask rtkit, and before it asks,
// SDL sets the process's RLIMIT_RTTIME to rtkit's budget (100 ms soft, 200 ms
// hard) whether rtkit answers or not. That budget binds every real-time
// thread of the program: one that runs 100 ms without sleeping ends the
// whole program with SIGXCPU. So rtkit is asked only where the process may
// not take real-time scheduling itself: its grant comes with that budget.
// Where it grants nothing either, the limit is put back as it was.
OutputPriority ProbeAudioThreadPriority()
{
    static bool probed = false;
    static OutputPriority got = OutputPriority::Unknown;
    if (probed)
        return got;
    probed = true;
    rlimit before{};
    const bool haveBefore = getrlimit(RLIMIT_RTTIME, &before) == 0;
    for (const char* forceRealTime : {"0", "1"}) {
        SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, forceRealTime);
        OutputPriority p = OutputPriority::Unknown;
        SDL_Thread* t = SDL_CreateThread(&ProbeThread, "TenvoPriorityProbe", &p);
        if (t != nullptr)
            SDL_WaitThread(t, nullptr);
        got = p;
        if (p == OutputPriority::RealTime)
            return got;
    }
    SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "0");
    if (haveBefore)
        setrlimit(RLIMIT_RTTIME, &before);
    return got;
}

// libpulse reads PULSE_LATENCY_MSEC when a stream connects, which SDL does
// inside SDL_OpenAudioDevice. It is put in the environment once, before main
// and so before any thread: SDL's threads read the environment (its hints)
// at any time, and a setenv that adds a variable moves the environment under
// a concurrent getenv. A user's own value stays. Programs this process starts
// inherit it; the sound tools the tests and the soak start unset it.
[[maybe_unused]] const bool g_pulseLatencyInEnvironment = [] {
    const char* own = std::getenv("PULSE_LATENCY_MSEC");
    if (own == nullptr || std::atoi(own) <= 0)
        setenv("PULSE_LATENCY_MSEC", std::to_string(SdlSoundOutput::kServerLatencyMs).c_str(), 1);
    return true;
}();

// On the SDL thread.
// The default output's name is read once, as the subsystem starts: SDL's
// PulseAudio driver reads the server's default name without a lock while its
// own hot-plug thread frees and replaces it on every server change (a stream
// coming or going can cause one), so a later query can read freed memory.
bool EnsureSdlAudio()
{
    if (!Sdl().up) {
        Sdl().up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        Sdl().defaultName.clear();
        char* name = nullptr;
        SDL_AudioSpec spec;
        if (Sdl().up && SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name != nullptr) {
            Sdl().defaultName = name;
            SDL_free(name);
        }
    }
    return Sdl().up;
}

int OpenDevices()
{
    std::lock_guard<std::mutex> guard(Sdl().mutex);
    return Sdl().openDevices;
}

// On the SDL thread. A sound server that went away leaves SDL's connection to
// it dead; only a fresh start of the audio subsystem reconnects, and that is
// possible only while no device is open.
void RestartSdlAudio()
{
    if (OpenDevices() != 0)
        return;
    if (Sdl().up)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Sdl().up = false;
    EnsureSdlAudio();
}

// SDL_CloseAudioDevice joins SDL's audio thread, which a hung driver never
// ends; the close runs on a thread of its own, and the caller waits at most
// `bound`. `stream` (the callback's user data) lives until the close returns,
// for good if it never does. False when the device was left behind.
bool CloseWithin(SDL_AudioDeviceID id, std::shared_ptr<void> stream, std::chrono::milliseconds bound)
{
    SdlAudioState& sdl = Sdl();
    auto job = std::make_shared<HandedCall>();
    std::thread closer;
    try {
        closer = std::thread([id, job, stream]() mutable {
            SDL_CloseAudioDevice(id);
            std::lock_guard<std::mutex> guard(Sdl().mutex);
            --Sdl().openDevices;
            job->returned = true;
            if (job->givenUp) {
                --Sdl().abandoned;
                auto& kept = Sdl().abandonedStreams;
                const auto it = std::find(kept.begin(), kept.end(), stream);
                if (it != kept.end())
                    kept.erase(it);
            }
            stream.reset();  // SDL's thread has ended: nothing reads it any more
            job->cv.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread to close it on: the device is left as a close that hung.
        std::lock_guard<std::mutex> guard(sdl.mutex);
        ++sdl.abandoned;
        sdl.abandonedStreams.push_back(std::move(stream));
        return false;
    }
    std::unique_lock<std::mutex> lock(sdl.mutex);
    if (AwaitWithin(lock, *job, std::chrono::steady_clock::now() + bound)) {
        lock.unlock();
        closer.join();
        return true;
    }
    ++sdl.abandoned;
    sdl.abandonedStreams.push_back(stream);
    lock.unlock();
    // It ends when SDL's close returns, or with the process.
    closer.detach();
    return false;
}

const char* Shown(const std::string& deviceName) { return deviceName.empty() ? "default" : deviceName.c_str(); }

// Why a call on the SDL thread gave no answer, for SDL_GetError and stderr.
std::string Unanswered(CallResult result)
{
    if (result == CallResult::Busy)
        return "an earlier call to the sound server has not returned yet";
    if (result == CallResult::NoThread)
        return "no thread could be started for it";
    return "the sound server did not answer within " + std::to_string(SdlSoundOutput::kOpenBound.count()) + " ms";
}

} // namespace

SdlSoundOutput::SdlSoundOutput(std::string deviceName) : m_deviceName(std::move(deviceName)) {}

SdlSoundOutput::~SdlSoundOutput() { Stop(); }

std::vector<std::string> SdlSoundOutput::DeviceNames(std::string* defaultName)
{
    if (defaultName != nullptr)
        defaultName->clear();
    struct Listing {
        std::vector<std::string> names;
        std::string defaultName;
    };
    // Filled on the SDL thread; read here only once that call returned.
    auto listing = std::make_shared<Listing>();
    const CallResult result = CallWithin(
        [listing] {
            if (!EnsureSdlAudio())
                return;
            if (OpenDevices() == 0 && SDL_GetNumAudioDevices(0) <= 0)
                RestartSdlAudio();
            listing->defaultName = Sdl().defaultName;
            const int count = SDL_GetNumAudioDevices(0);
            for (int i = 0; i < count; ++i) {
                const char* n = SDL_GetAudioDeviceName(i, 0);
                if (n != nullptr)
                    listing->names.emplace_back(n);
            }
        },
        nullptr, kOpenBound);
    if (result != CallResult::Returned) {
        std::fprintf(stderr, "Sound devices could not be listed: %s.\n", Unanswered(result).c_str());
        return {};
    }
    if (defaultName != nullptr)
        *defaultName = std::move(listing->defaultName);
    return std::move(listing->names);
}

HRESULT SdlSoundOutput::Start(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format)
{
    Stop();
    m_faulted = false;
    // A stream of its own per device: an earlier device's may still be read
    // by a thread whose close never returned.
    auto stream = std::make_shared<Stream>();
    stream->mixer = mixer;
    stream->channels = format.nChannels;

    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(format.nSamplesPerSec);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(format.nChannels);
    want.samples = static_cast<Uint16>(SoundMixer::kPeriodFrames);
    want.callback = &SdlSoundOutput::Callback;
    want.userdata = stream.get();

    // Filled on the SDL thread; read here only once that call returned.
    struct Opening {
        SDL_AudioDeviceID id = 0;
        SDL_AudioSpec have{};
        std::string driver;
        int latencyMs = 0;
        std::string error;
    };
    auto opening = std::make_shared<Opening>();
    const CallResult result = CallWithin(
        [opening, want, deviceName = m_deviceName]() mutable {
            if (!EnsureSdlAudio()) {
                opening->error = SDL_GetError();
                return;
            }
            ProbeAudioThreadPriority();
            const char* driver = SDL_GetCurrentAudioDriver();
            opening->driver = driver != nullptr ? driver : "";
            if (opening->driver == "pulseaudio") {
                const char* own = std::getenv("PULSE_LATENCY_MSEC");
                opening->latencyMs = own != nullptr && std::atoi(own) > 0 ? std::atoi(own) : kServerLatencyMs;
            }
            const char* name = deviceName.empty() ? nullptr : deviceName.c_str();
            SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &opening->have, 0);
            if (id == 0 && OpenDevices() == 0) {
                RestartSdlAudio();
                id = SDL_OpenAudioDevice(name, 0, &want, &opening->have, 0);
            }
            if (id == 0) {
                opening->error = SDL_GetError();
                return;
            }
            std::lock_guard<std::mutex> guard(Sdl().mutex);
            ++Sdl().openDevices;
            opening->id = id;
        },
        // The caller gave up on this open: the device it opened after all is
        // closed again, never unpaused, so the mixer is never fed from it.
        [opening, stream] {
            if (opening->id == 0)
                return;
            stream->stopped.store(true, std::memory_order_release);
            if (!CloseWithin(opening->id, stream, kCloseBound))
                std::fprintf(stderr, "A sound output that opened too late is still closing; it is left to finish on its own.\n");
        },
        kOpenBound);
    if (result != CallResult::Returned) {
        const std::string why = Unanswered(result);
        SDL_SetError("%s", why.c_str());
        std::fprintf(stderr, "Sound output \"%s\" was not opened: %s.\n", Shown(m_deviceName), why.c_str());
        return DSERR_NODRIVER;
    }
    m_driver = opening->driver;
    m_latencyMs = opening->latencyMs;
    if (opening->id == 0) {
        SDL_SetError("%s", opening->error.c_str());
        return DSERR_NODRIVER;
    }
    m_device = opening->id;
    m_periodFrames = opening->have.samples;
    // SDL calls back only once unpaused.
    stream->rhythm.Reset(static_cast<std::int64_t>(opening->have.samples) * 1'000'000'000LL /
                         std::max(1, opening->have.freq));
    stream->lastCallbackNs.store(NowNs(), std::memory_order_relaxed);
    m_stream = std::move(stream);
    SDL_PauseAudioDevice(m_device, 0);
    return DS_OK;
}

OutputStats SdlSoundOutput::Stats() const
{
    OutputStats s;
    s.periodFrames = m_periodFrames;
    s.serverLatencyMs = m_latencyMs;
    s.driver = m_driver;
    if (m_stream == nullptr)
        return s;
    const Stream& st = *m_stream;
    s.callbacks = st.callbacks.load(std::memory_order_relaxed);
    s.lateCallbacks = st.late.load(std::memory_order_relaxed);
    s.longestIntervalMs = static_cast<double>(st.longestNs.load(std::memory_order_relaxed)) / 1e6;
    s.nice = st.nice.load(std::memory_order_relaxed);
    s.priority = PriorityOf(st.policy.load(std::memory_order_relaxed), s.nice);
    s.realTimePriority = st.rtPriority.load(std::memory_order_relaxed);
    return s;
}

void SdlSoundOutput::Stop()
{
    if (m_device == 0)
        return;
    const SDL_AudioDeviceID id = m_device;
    m_device = 0;
    // From here on a callback that still comes plays silence.
    m_stream->stopped.store(true, std::memory_order_release);
    if (!CloseWithin(id, m_stream, kCloseBound))
        std::fprintf(stderr, "Sound output \"%s\" is still closing after %lld ms; it is left to finish on its own.\n",
                     Shown(m_deviceName), static_cast<long long>(kCloseBound.count()));
}

int SdlSoundOutput::AbandonedDevices()
{
    std::lock_guard<std::mutex> guard(Sdl().mutex);
    return Sdl().abandoned;
}

bool SdlSoundOutput::Faulted()
{
    if (m_faulted)
        return true;
    if (m_device == 0)
        return false;
    bool lost = SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
    // A driver that hangs instead of reporting its loss stops calling back.
    const std::int64_t quietNs = NowNs() - m_stream->lastCallbackNs.load(std::memory_order_relaxed);
    if (quietNs > std::chrono::duration_cast<std::chrono::nanoseconds>(kQuietLimit).count())
        lost = true;
    if (lost) {
        m_faulted = true;
        Stop();
    }
    return m_faulted;
}

void SdlSoundOutput::Callback(void* user, std::uint8_t* out, int length)
{
    const RealtimeScope realtime;
    auto* stream = static_cast<Stream*>(user);
    if (stream->stopped.load(std::memory_order_acquire)) {
        std::memset(out, 0, static_cast<std::size_t>(length));
        return;
    }
    const std::int64_t now = NowNs();
    stream->lastCallbackNs.store(now, std::memory_order_relaxed);
    if (stream->callbacks.load(std::memory_order_relaxed) == 0) {
        int policy = -1, rt = 0, nice = 0;
        ReadThreadPriority(&policy, &rt, &nice);
        if (policy != SCHED_FIFO && policy != SCHED_RR && RaiseToRealTime())
            ReadThreadPriority(&policy, &rt, &nice);
        stream->rtPriority.store(rt, std::memory_order_relaxed);
        stream->nice.store(nice, std::memory_order_relaxed);
        stream->policy.store(policy, std::memory_order_relaxed);
    }
    if (stream->rhythm.Callback(now))
        stream->late.fetch_add(1, std::memory_order_relaxed);
    if (stream->rhythm.LongestNs() > stream->longestNs.load(std::memory_order_relaxed))
        stream->longestNs.store(stream->rhythm.LongestNs(), std::memory_order_relaxed);
    stream->callbacks.fetch_add(1, std::memory_order_relaxed);
    const int frames = length / static_cast<int>(sizeof(float) * stream->channels);
    stream->mixer->Render(reinterpret_cast<float*>(out), frames);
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
