#pragma once
// What a deck's per-block source needs of the deck's equalizer window. The
// equalizer window (mixers/) implements it; the deck knows it only as this.

#include "platform/controls/ni_controls.h"

#include <cstdint>

class CDaxDeckEqualizer {
public:
    virtual ~CDaxDeckEqualizer() = default;

    virtual bool IsOn() const = 0;
    // 1 = the equalizer's own banks filter the deck's blocks, 0 = the
    // outputs' parametric chain does the work.
    virtual std::int32_t Mode() const = 0;
    // Filters both channels (1176 samples each) in place when writeBack.
    virtual void ShowLevels16(std::int16_t* left, std::int16_t* right, bool writeBack) = 0;
    virtual void ShowLevelsFloat(float* left, float* right, bool writeBack) = 0;
    // The deck's colours for the window's buttons (deck set-up): c1 and c3
    // are used, c2 and c4 are not.
    virtual void SetColors(CNiColor c1, CNiColor c2, CNiColor c3, CNiColor c4)
    {
        (void)c1, (void)c2, (void)c3, (void)c4;
    }
};
