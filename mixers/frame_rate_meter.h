#pragma once
// How often the graphs are redrawn: the mean of the last 12 redraw rates,
// one sample per graphs-and-meters update.

#include <cstdint>
#include <functional>

class CDaxFrameRateMeter {
public:
    static constexpr int kRing = 12;
    using Clock = std::function<double()>; // seconds, monotonic

    explicit CDaxFrameRateMeter(Clock clock = {});

    // Takes one sample unless one was taken since Reset, and returns the
    // mean of the ring truncated towards zero (the empty entries count as 0
    // until 12 samples are in). A zero interval adds no sample.
    std::int32_t Measure();
    void Reset() { m_measured = 0; }

private:
    Clock m_clock;
    std::int32_t m_index = 0;
    std::uint8_t m_measured = 0;
    std::int32_t m_lastResult = 0;
    double m_ring[kRing] = {};
    double m_lastTime = 0.0;
};
