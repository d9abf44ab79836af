#pragma once
// A real output through SDL2 audio (PulseAudio, PipeWire, ALSA, JACK): the
// callback renders the mixer, one device period at a time.
//
// The period stays 512 frames; what keeps a loaded desktop from hearing gaps
// is the buffer the sound server holds beyond it. Through libpulse (SDL's
// pulseaudio driver, on PulseAudio or pipewire-pulse) the server latency is
// asked for explicitly: 200 ms (a user's own PULSE_LATENCY_MSEC wins), the
// smallest the soak benchmark heard no gap with under load. On a loaded
// 16-core machine 40 and 70 ms had gaps even with a real-time audio thread,
// because the sound server's own protocol thread is not real-time; 100 ms had
// none there, but a virtual machine whose host takes a processor away for
// 100 ms now and then still had gaps at 100 and 150 ms. The decks' pre-feed
// of 10 to 15 blocks is far larger anyway. SDL's pipewire driver
// asks for one period as the graph quantum; a larger PIPEWIRE_LATENCY than
// the period would turn most of the output into silence, so none is set. The
// audio thread asks for the highest priority the desktop grants (real-time
// where allowed or through rtkit, else the highest nice level) and what it got
// is in Stats().
//
// Closing a device joins SDL's audio thread, and a driver whose thread hangs
// (SDL 2.26's pulse driver waits for the server without a time limit) would
// hold the caller for good. So the close runs on a thread of its own and the
// caller waits at most kCloseBound; a device whose close did not return by
// then is left to it, counted in AbandonedDevices() until the close returns,
// and never touched again. What SDL's thread reads (the callback's user data
// and the mixer) lives as long as that device, so a thread that wakes up late
// plays silence into memory that still exists.
//
// Starting SDL's audio, listing its devices and opening one wait on the sound
// server, for good when it is stopped or never answers. Those calls run on
// one thread of the stand-in's own, and the caller waits at most kOpenBound:
// an open that did not return by then fails as DSERR_NODRIVER and a list
// comes back empty. While such a call still waits, further calls fail at once
// rather than pile up behind it; a device it opens after all is closed again
// without ever being fed, and then calls work again.

#include "platform/sound/sound_output.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SdlSoundOutput : public SoundOutput {
public:
    static constexpr int kServerLatencyMs = 200;
    // Longest a Stop (and so a Start, a Faulted or the destructor) waits for
    // SDL's close. A close takes a period or two, but PulseAudio does not ask
    // a stream opened a moment ago for data for up to about 2 s, and SDL's
    // thread ends only when it is asked; such a close finishes on its own.
    static constexpr std::chrono::milliseconds kCloseBound{1000};
    // Longest an open or the device list waits for the sound server. A first
    // open on a loaded machine takes a few tens of milliseconds.
    static constexpr std::chrono::milliseconds kOpenBound{2000};
    // A device that has called back for none of this long is taken as lost.
    static constexpr std::chrono::seconds kQuietLimit{5};

    // deviceName as SDL reports it; empty for the default device.
    explicit SdlSoundOutput(std::string deviceName);
    ~SdlSoundOutput() override;

    HRESULT Start(const std::shared_ptr<SoundMixer>& mixer, const WaveFormat& format) override;
    void Stop() override;
    bool Faulted() override;
    OutputStats Stats() const override;

    // The default device's name, then every SDL output device.
    static std::vector<std::string> DeviceNames(std::string* defaultName);

    // Devices whose close did not return within kCloseBound and has not
    // returned since.
    static int AbandonedDevices();

    // SDL's id of the open device; 0 while none is open.
    std::uint32_t SdlDeviceId() const { return m_device; }

private:
    struct Stream;
    static void Callback(void* stream, std::uint8_t* out, int length);

    const std::string m_deviceName;
    std::uint32_t m_device = 0;
    // Shared with SDL's audio thread (as the callback's user data) and with
    // the close of its device.
    std::shared_ptr<Stream> m_stream;
    bool m_faulted = false;
    int m_periodFrames = 0;
    int m_latencyMs = 0;
    std::string m_driver;
};

} // namespace platform
