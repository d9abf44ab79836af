#pragma once
// What a deck's per-block source needs of the deck's equalizer window. The
// equalizer window (mixers/) implements it; the deck knows it only as this.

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
};
