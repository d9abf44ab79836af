#pragma once
// A row of up to 20 light buttons used as a bar meter driven by a level
// between 0 and 1. In the moving-bar mode the bar follows the level by at
// most three lights per call, so it rises and falls smoothly at the
// caller's update rate.

#include "platform/controls/ni_controls.h"

#include <cstdint>

class CDaxLedMeter {
public:
    static constexpr int kMaxLights = 20;

    CDaxLedMeter() = default;

    // Binds n lights (lowest level first); more than 20 are not bound.
    void SetLeds(int n, CNiButton* const* lights);
    // Both colours of one bound light, then ApplyColours.
    void SetColours(int index, CNiColor off, CNiColor on);
    // Light index's on colour over a black off colour.
    void SetOnColour(int index, CNiColor on);
    // Gives every bound light its off and on colour.
    void ApplyColours();
    void TurnAllOff();
    // Every light off and its off colour grey: the meter looks switched off.
    void Reset();
    // 0: moving bar; 1: proportional bar.
    void SetMode(int mode) { m_mode = mode; }
    void SetLevel(float level);

    int LitCount() const { return m_lit; }
    int LightCount() const { return m_count; }
    CNiColor OffColour(int index) const { return m_off[index]; }
    CNiColor OnColour(int index) const { return m_on[index]; }

private:
    std::int32_t m_mode = 0;
    std::int32_t m_lit = 0;
    std::int32_t m_count = 0;
    CNiColor m_off[kMaxLights] = {};
    CNiColor m_on[kMaxLights] = {};
    CNiButton* m_lights[kMaxLights] = {};
};
