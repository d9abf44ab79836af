#pragma once
// A real output through SDL2 audio (PulseAudio, PipeWire, ALSA, JACK): the
// callback renders the mixer, a period of at most 512 frames at a time.

#include "platform/sound/sound_output.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SdlSoundOutput : public SoundOutput {
public:
    // deviceName as SDL reports it; empty for the default device.
    explicit SdlSoundOutput(std::string deviceName);
    ~SdlSoundOutput() override;

    HRESULT Start(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format) override;
    void Stop() override;
    bool Faulted() override;

    // The default device's name, then every SDL output device.
    static std::vector<std::string> DeviceNames(std::string* defaultName);

private:
    static void Callback(void* self, std::uint8_t* stream, int length);

    const std::string m_deviceName;
    std::uint32_t m_device = 0;
    std::shared_ptr<SoundMixer> m_mixer;
    int m_channels = 2;
    bool m_faulted = false;
    std::atomic<std::int64_t> m_lastCallbackNs{0};
};

} // namespace platform
