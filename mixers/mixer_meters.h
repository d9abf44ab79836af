#pragma once
// What the main mixer's meters show of a deck's measurements: the RMS text
// (mean of the last 10 blocks), the RMS light bar's level and the beat
// light's colour. Levels that are not numbers read as silence.

#include <string>

#include "platform/controls/ni_controls.h"

class CDaxRmsText {
public:
    static constexpr int kHistory = 10;
    // Takes one block's mean RMS level (dB) and gives the text to show.
    std::string Push(double level);
    void Reset();

private:
    double m_history[kHistory] = {};
};

namespace mixer_meters {

// v x sqrt(2) / 96.33 - 0.4 on 0..1: dark up to 27.25 dB, full from 95.36 dB.
double RmsLightLevel(double rmsLevel);
// Each channel c1 + trunc((c2 - c1) x level), with level on 0..1.
CNiColor BeatLightColour(const CNiColor& c1, const CNiColor& c2, double level);

} // namespace mixer_meters
