/*
 * Turns a device id into a running output that pulls its sound from a mixer, and carries format
 * changes to both. Open picks the output by the id's prefix, and the constructor builds the mixer
 * for the device's name before the output is started on it. Secondary buffers are created by that
 * mixer, so the device itself only forwards the request. Mixer and output have to agree on the
 * format, so a change stops the output, updates the mixer and starts the output again.
 */
#include "platform/sound/sound_device.h"

#include "platform/sound/mixer_line.h"
#include "platform/sound/offline_sound_output.h"
#include "platform/sound/sdl_sound_output.h"
#include "platform/sound/sound_mixer.h"

#include <cstdio>

namespace platform {

namespace {

constexpr const char* kDefaultId = "default";
constexpr const char* kSdlPrefix = "sdl:";
constexpr const char* kOfflinePrefix = "offline:";

bool StartsWith(const std::string& s, const char* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so a prefix found
    // later in the string doesn't count.
    return s.rfind(prefix, 0) == 0;
}

class OfflineOutputAdapter : public SoundOutput {
public:
    explicit OfflineOutputAdapter(std::shared_ptr<OfflineSoundOutput> output)
        : m_output(std::move(output))
    {
    }
    ~OfflineOutputAdapter() override { Stop(); }
    HRESULT Start(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format) override
    {
        m_mixer = mixer.get();
        m_output->Attach(mixer, format);
        return DS_OK;
    }
    void Stop() override
    {
        // Null until Start has run, so stopping an output that was never started does nothing. The
        // pointer is kept afterwards, so the device's explicit Stop followed by this adapter's
        // destructor calls Detach twice with the same mixer.
        if (m_mixer != nullptr)
            m_output->Detach(m_mixer);
    }
    bool Faulted() override { return m_output->Failed(); }

private:
    std::shared_ptr<OfflineSoundOutput> m_output;
    const SoundMixer* m_mixer = nullptr;
};

} // namespace

std::vector<SoundDeviceInfo> SoundDevice::Enumerate()
{
    std::vector<SoundDeviceInfo> list;
    std::string defaultName;
    const std::vector<std::string> names = SdlSoundOutput::DeviceNames(&defaultName);
    // When SDL gives no default name but does list devices, the default entry shows the first
    // listed name.
    if (!defaultName.empty() || !names.empty())
        list.push_back({kDefaultId, defaultName.empty() ? names.front() : defaultName});
    for (const std::string& n : names)
        list.push_back({kSdlPrefix + n, n});
    for (const std::string& n : OfflineSoundOutput::Names())
        list.push_back({kOfflinePrefix + n, n});
    return list;
}

HRESULT SoundDevice::Open(const std::string& id, std::unique_ptr<SoundDevice>* device)
{
    if (device == nullptr)
        return E_POINTER;
    // Destroys any device the caller still holds before the new one is opened, so every failure
    // below leaves the pointer null.
    device->reset();
    std::unique_ptr<SoundOutput> output;
    std::string name;
    if (StartsWith(id, kOfflinePrefix)) {
        name = id.substr(std::string(kOfflinePrefix).size());
        auto offline = OfflineSoundOutput::Find(name);
        if (offline == nullptr)
            return DSERR_NODRIVER;
        output = std::make_unique<OfflineOutputAdapter>(std::move(offline));
    } else if (id == kDefaultId) {
        std::string defaultName;
        const auto names = SdlSoundOutput::DeviceNames(&defaultName);
        name = !defaultName.empty() ? defaultName : (names.empty() ? std::string() : names.front());
        output = std::make_unique<SdlSoundOutput>(std::string());
    } else if (StartsWith(id, kSdlPrefix)) {
        name = id.substr(std::string(kSdlPrefix).size());
        output = std::make_unique<SdlSoundOutput>(name);
    } else {
        return DSERR_NODRIVER;
    }
    std::unique_ptr<SoundDevice> created(new SoundDevice(id, name, std::move(output)));
    const HRESULT hr = created->m_output->Start(created->m_mixer, created->m_format);
    if (FAILED(hr))
        return hr;
    *device = std::move(created);
    return DS_OK;
}

// The mixer's gains are looked up from m_name, because the name parameter has already been moved
// from. This relies on m_name being declared before m_mixer in the class.
SoundDevice::SoundDevice(std::string id, std::string name, std::unique_ptr<SoundOutput> output)
    : m_id(std::move(id)),
      m_name(std::move(name)),
      m_mixer(std::make_shared<SoundMixer>(SoundLineGainsFor(m_name))),
      m_output(std::move(output)),
      m_format(PcmFormat(2, 44100, 16))
{
    m_mixer->SetFormat(m_format.nSamplesPerSec, m_format.nChannels);
}

SoundDevice::~SoundDevice()
{
    // The output stops pulling before buffers that outlive us go quiet.
    m_output->Stop();
}

HRESULT SoundDevice::SetPrimaryFormat(const WaveFormat& format, bool with3DListener)
{
    // Runs before the format check, so a rejected format also drops the listener, and an accepted
    // call with the flag creates a new one.
    m_listener.reset();
    if (format.wFormatTag != WAVE_FORMAT_PCM || (format.nChannels != 1 && format.nChannels != 2) ||
        format.wBitsPerSample != 16 || format.nSamplesPerSec < 8000 ||
        format.nSamplesPerSec > 192000)
        return DSERR_BADFORMAT;
    if (with3DListener)
        m_listener = std::make_shared<SoundListener>();
    const WaveFormat normalised = PcmFormat(format.nChannels, static_cast<int>(format.nSamplesPerSec), 16);
    // An unchanged rate and channel count leaves the output running without a restart.
    if (normalised.nChannels == m_format.nChannels &&
        normalised.nSamplesPerSec == m_format.nSamplesPerSec)
        return DS_OK;
    if (Faulted())
        return DSERR_NODRIVER;
    m_output->Stop();
    m_format = normalised;
    m_mixer->SetFormat(m_format.nSamplesPerSec, m_format.nChannels);
    return m_output->Start(m_mixer, m_format);
}

HRESULT SoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc, std::shared_ptr<SoundBuffer>* buffer)
{
    return m_mixer->CreateBuffer(desc, buffer);
}

bool SoundDevice::Faulted()
{
    if (!m_output->Faulted())
        return false;
    if (!m_faultReported) {
        m_faultReported = true;
        std::fprintf(stderr, "Sound output \"%s\" failed or was removed; it stays silent until it is opened again.\n",
                     m_name.c_str());
    }
    return true;
}

OutputStats SoundDevice::Stats() const
{
    OutputStats s = m_output->Stats();
    s.renderLockWaits = m_mixer->LockWaits();
    // Nanoseconds to milliseconds: 2500000 becomes 2.5.
    s.longestRenderLockWaitMs = static_cast<double>(m_mixer->LongestLockWaitNs()) / 1e6;
    return s;
}

} // namespace platform
