#pragma once
// One Windows mixer line's volume control (two channels), found by the
// product name of the mixer that belongs to a sound device.

#include "platform/sound/mixer_line.h"
#include "platform/window/window.h"

#include <cstdint>
#include <string>

class CDaxMixerVolume {
public:
    // Index of the last mixer whose name equals name, -1 when none.
    static int FindMixerByName(const std::string& name);
    bool Open(const std::string& name, platform::HWND window, std::uint32_t componentType);
    bool IsOpen() const { return m_line.IsOpen(); }
    // Percentages 0..100 of the control's range; false when not open.
    bool SetLeftRight(int left, int right);
    // Percentages; 100 and 100 when the line cannot be read.
    void GetLeftRight(int* left, int* right) const;

private:
    std::uint32_t m_minimum = 0;
    std::uint32_t m_maximum = 0;
    std::uint32_t m_controlId = 0;
    int m_mixer = -1;
    platform::SoundMixerLine m_line;
};
