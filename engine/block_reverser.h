#pragma once
// Turns one interleaved stereo block of 1176 frames around in time.

#include "platform/dsp/vector_ops.h"

#include <cstdint>

class CDaxBlockReverser {
public:
    static constexpr int kFrames = 1176;
    // destination frame j = source frame 1175 - j, channels kept.
    // source and destination hold 2352 int16 each and may be the same.
    void Reverse(const std::int16_t* source, std::int16_t* destination);

private:
    std::int16_t left_[kFrames] = {};
    std::int16_t right_[kFrames] = {};
    platform::Complex16 complex_[kFrames] = {};
    platform::Complex16 flipped_[kFrames] = {};
};
