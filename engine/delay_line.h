#pragma once
// Stereo echo store owned by every deck; constructed and cleared with it.

#include <cstdint>

class CDaxDelayLine {
public:
    static constexpr int kRingSamples = 101176;
    CDaxDelayLine();

private:
    std::int16_t inLeft_[kRingSamples];
    std::int16_t inRight_[kRingSamples];
    std::int16_t outLeft_[kRingSamples];
    std::int16_t outRight_[kRingSamples];
    std::int32_t inIndex_;
    std::int32_t outIndex_;
};
