#include "platform/sound/sdl_sound_output.h"

#include "platform/sound/sound_mixer.h"

#include <SDL.h>

#include <mutex>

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
    const char* name = m_deviceName.empty() ? nullptr : m_deviceName.c_str();
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (id == 0 && g_sdlOpenDevices == 0) {
        RestartSdlAudio();
        id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    }
    if (id == 0)
        return DSERR_NODRIVER;
    ++g_sdlOpenDevices;
    m_device = id;
    m_lastCallbackNs.store(NowNs(), std::memory_order_relaxed);
    SDL_PauseAudioDevice(id, 0);
    return DS_OK;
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
    const int frames = length / static_cast<int>(sizeof(float) * output->m_channels);
    output->m_mixer->Render(reinterpret_cast<float*>(stream), frames);
    output->m_lastCallbackNs.store(NowNs(), std::memory_order_relaxed);
}

} // namespace platform
