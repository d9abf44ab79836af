#pragma once
// A real output through SDL2 audio (PulseAudio, PipeWire, ALSA, JACK): the
// callback renders the mixer, one device period at a time.
//
// The period stays 512 frames; what keeps a loaded desktop from hearing gaps
// is the buffer the sound server holds beyond it. Through libpulse (SDL's
// pulseaudio driver, on PulseAudio or pipewire-pulse) the server latency is
// asked for explicitly: 100 ms (a user's own PULSE_LATENCY_MSEC wins). The
// soak benchmark on a loaded 16-core machine heard gaps at 40 and 70 ms even
// with a real-time audio thread, because the sound server's own protocol
// thread is not real-time, and none at 100 ms on either server; the decks'
// pre-feed of 10 to 15 blocks is far larger anyway. SDL's pipewire driver
// asks for one period as the graph quantum; a larger PIPEWIRE_LATENCY than
// the period would turn most of the output into silence, so none is set. The
// audio thread asks for the highest priority the desktop grants (real-time
// where allowed or through rtkit, else the highest nice level) and what it got
// is in Stats().

#include "platform/sound/callback_rhythm.h"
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
    static constexpr int kServerLatencyMs = 100;

    // deviceName as SDL reports it; empty for the default device.
    explicit SdlSoundOutput(std::string deviceName);
    ~SdlSoundOutput() override;

    HRESULT Start(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format) override;
    void Stop() override;
    bool Faulted() override;
    OutputStats Stats() const override;

    // The default device's name, then every SDL output device.
    static std::vector<std::string> DeviceNames(std::string* defaultName);

private:
    static void Callback(void* self, std::uint8_t* stream, int length);

    const std::string m_deviceName;
    std::uint32_t m_device = 0;
    std::shared_ptr<SoundMixer> m_mixer;
    int m_channels = 2;
    bool m_faulted = false;
    int m_periodFrames = 0;
    int m_latencyMs = 0;
    std::string m_driver;
    std::atomic<std::int64_t> m_lastCallbackNs{0};
    // Timing, written only by the callback.
    CallbackRhythm m_rhythm;
    std::atomic<std::uint64_t> m_callbacks{0};
    std::atomic<std::uint64_t> m_late{0};
    std::atomic<std::int64_t> m_longestNs{0};
    std::atomic<int> m_policy{-1};
    std::atomic<int> m_rtPriority{0};
    std::atomic<int> m_nice{0};
};

} // namespace platform
