#pragma once
// Member of each output device; no live path uses it, only its zeroed state.

#include <cstdint>

class CDaxResampler {
public:
    CDaxResampler();

private:
    std::int16_t samples_[2][1176];
    double filter_[100];
};
