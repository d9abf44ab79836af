/*
 * Turns the time between samples into rates and averages them over a small ring; after one sample,
 * further calls to Measure only return the mean until Reset allows the next.
 */
#include "mixers/frame_rate_meter.h"

#include <chrono>

namespace {

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

CDaxFrameRateMeter::CDaxFrameRateMeter(Clock clock) : m_clock(clock ? std::move(clock) : Clock(&SteadySeconds))
{
    // The first interval counts from construction, so the first sample covers the time since then.
    m_lastTime = m_clock();
}

std::int32_t CDaxFrameRateMeter::Measure()
{
    if (!m_measured) {
        const double now = m_clock();
        const double dt = now - m_lastTime;
        m_lastTime = now;
        // A clock that did not move has no rate to add.
        if (dt > 0.0) {
            m_ring[m_index] = (1.0 / dt) * 60.0;
            m_index = (m_index + 1) % kRing;
        }
        m_measured = 1;
    }
    double sum = 0.0;
    for (double rate : m_ring)
        sum += rate;
    m_lastResult = static_cast<std::int32_t>(sum / kRing);
    return m_lastResult;
}
