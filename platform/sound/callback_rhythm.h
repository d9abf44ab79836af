#pragma once
// Tells a late audio callback from the sound server's own rhythm. The server
// asks for data either a period at a time or, with a larger server buffer,
// one to three periods back to back at gaps of its own choosing; a callback is
// late when it comes more than half a period after the longest gap the server
// usually leaves (and never before 1.5 periods, the plain case). That longest
// usual gap is learnt over the stream's first gaps (leaving out the server's
// start-up wait, when it fills its buffer), sinks back slowly and is pushed up
// only a little by a late one, so one stall barely moves it. No allocation, no
// lock: it runs on the audio callback.

#include <algorithm>
#include <cstdint>

namespace platform {

class CallbackRhythm {
public:
    static constexpr int kWarmUpGaps = 32;

    void Reset(std::int64_t periodNs)
    {
        m_period = periodNs;
        m_usual = periodNs;
        m_last = 0;
        m_callbacks = 0;
        m_gaps = 0;
        m_late = 0;
        m_longest = 0;
    }

    // Returns true when this callback, at nowNs, was late.
    bool Callback(std::int64_t nowNs)
    {
        const std::int64_t last = m_last;
        m_last = nowNs;
        if (m_callbacks++ == 0)
            return false;
        const std::int64_t interval = nowNs - last;
        // Back-to-back callbacks inside one request of the server are no gap.
        if (interval < m_period / 2)
            return false;
        if (m_gaps < kWarmUpGaps) {
            if (interval <= 4 * m_period) {
                m_usual = std::max(m_usual, interval);
                ++m_gaps;
            }
            return false;
        }
        m_longest = std::max(m_longest, interval);
        const bool late = interval > std::max(m_period * 3 / 2, m_usual + m_period / 2);
        if (late) {
            ++m_late;
            m_usual += (std::min(interval, m_usual + m_period) - m_usual) / 16;
        } else {
            m_usual = std::max(m_usual - (m_usual - m_period) / 256, interval);
        }
        return late;
    }

    std::uint64_t Late() const { return m_late; }
    std::int64_t LongestNs() const { return m_longest; }
    std::int64_t UsualGapNs() const { return m_usual; }

private:
    std::int64_t m_period = 0;
    std::int64_t m_usual = 0;
    std::int64_t m_last = 0;
    std::uint64_t m_callbacks = 0;
    int m_gaps = 0;
    std::uint64_t m_late = 0;
    std::int64_t m_longest = 0;
};

} // namespace platform
