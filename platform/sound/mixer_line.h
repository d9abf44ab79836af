#pragma once
// The Windows mixer lines of a sound device: a "speakers" (master) line and a
// "wave-out" line, each a two-channel volume control from 0 to 65535, found
// by the device's name. The stand-in keeps their values per device name and
// applies them as gains to everything the device of that name plays.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;

// Control values of the two lines of one device name (0..65535, full at
// start), read by the audio callback as gains value / 65535.
struct SoundLineGains {
    std::atomic<std::uint32_t> speakers[2]{65535u, 65535u};
    std::atomic<std::uint32_t> waveOut[2]{65535u, 65535u};
};

// The shared gains of the device called name (created on first use).
std::shared_ptr<SoundLineGains> SoundLineGainsFor(const std::string& name);

// Names of the mixer devices, in the order of the sound device list.
std::vector<std::string> SoundMixerNames();

class SoundMixerLine {
public:
    static constexpr std::uint32_t kMinimum = 0;
    static constexpr std::uint32_t kMaximum = 65535;

    // Opens the line of the component type on the mixer at index (an index
    // into SoundMixerNames()). False for an unknown index or component type.
    bool Open(int mixerIndex, std::uint32_t componentType);
    void Close();
    bool IsOpen() const { return m_gains != nullptr; }

    std::uint32_t Minimum() const { return kMinimum; }
    std::uint32_t Maximum() const { return kMaximum; }
    std::uint32_t ControlType() const { return MIXERCONTROL_CONTROLTYPE_VOLUME; }

    // Two-channel values between Minimum and Maximum; false when not open.
    bool SetValues(std::uint32_t left, std::uint32_t right);
    bool GetValues(std::uint32_t* left, std::uint32_t* right) const;

private:
    std::shared_ptr<SoundLineGains> m_gains;
    std::uint32_t m_componentType = 0;
};

} // namespace platform
