#pragma once
// One open sound device: its primary format (with the optional 3D listener),
// its secondary buffers and the output their mix goes to. Device ids come
// from Enumerate: "default" for the default device, "sdl:" + the SDL name for
// every SDL output device, "offline:" + the name for an offline output.
//
// A device whose output fails or vanishes is faulted from then on: it says so
// once (on stderr), plays nothing more and must be opened again.

#include "platform/sound/sound_buffer.h"
#include "platform/sound/sound_listener.h"
#include "platform/sound/sound_output.h"
#include "platform/sound/sound_types.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class SoundMixer;

class SoundDevice {
public:
    // The default device first, then every SDL output device, then the
    // offline outputs that exist.
    static std::vector<SoundDeviceInfo> Enumerate();
    static HRESULT Open(const std::string& id, std::unique_ptr<SoundDevice>* device);

    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    const std::string& Id() const { return m_id; }
    const std::string& Name() const { return m_name; }

    // 16-bit PCM, 1 or 2 channels, 8000..192000 Hz. With the listener flag a
    // 3D listener exists until the next call without it.
    HRESULT SetPrimaryFormat(const WaveFormat& format, bool with3DListener);
    WaveFormat PrimaryFormat() const { return m_format; }
    std::shared_ptr<SoundListener> Listener() const { return m_listener; }

    HRESULT CreateSoundBuffer(const SoundBufferDesc& desc, std::shared_ptr<SoundBuffer>* buffer);

    bool Faulted();
    // The output's own timing counters (empty for the offline device).
    OutputStats Stats() const;

private:
    SoundDevice(std::string id, std::string name, std::unique_ptr<SoundOutput> output);

    const std::string m_id;
    const std::string m_name;
    std::shared_ptr<SoundMixer> m_mixer;
    std::unique_ptr<SoundOutput> m_output;
    WaveFormat m_format;
    std::shared_ptr<SoundListener> m_listener;
    bool m_faultReported = false;
};

} // namespace platform
