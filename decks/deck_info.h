#pragma once
// The deck's buffer-state record: the ring lights and counts, and the derived
// flags the deck and the main mixer read (forward ring below three quarters
// or below half, output buffer low).

#include "platform/thread/thread.h"

#include <array>
#include <cstdint>

class CDaxDeckInfo {
public:
    static constexpr int kForwardSlots = 170;
    static constexpr int kReverseSlots = 50;

    CDaxDeckInfo();

    // flags: the deck's 170 forward-ring or 50 reverse-ring slot flags.
    void SetForwardRingLeds(const platform::Interlocked* flags);
    void SetReverseRingLeds(const platform::Interlocked* flags);

    bool IsOutputBufferLow() const { return m_outputLow; }
    bool IsDiscBufferLow() const { return m_discBufferLow; }
    bool IsDiscBufferHalfEmpty() const { return m_discBufferHalfEmpty; }

    // The backward (0, button 1021) and forward (1, button 1022) disc-read lights.
    void SetReadLed(int which, bool value);
    bool IsReadLedOn(int which) const;

    int GetForwardFilled() const { return m_forwardFilled; }
    int GetReverseFilled() const { return m_reverseFilled; }
    // Element 0 is always 0, element i + 1 is slot i's flag.
    const std::array<std::int16_t, kForwardSlots + 1>& ForwardLights() const { return m_forwardLights; }
    const std::array<std::int16_t, kReverseSlots + 1>& ReverseLights() const { return m_reverseLights; }

private:
    std::int32_t m_reverseFilled = 0;
    std::int32_t m_forwardFilled = 0;
    bool m_discBufferLow = false;
    bool m_discBufferHalfEmpty = false;
    bool m_outputLow = false;
    bool m_readLeds[2] = {false, false};
    std::array<std::int16_t, kReverseSlots + 1> m_reverseLights{};
    std::array<std::int16_t, kForwardSlots + 1> m_forwardLights{};
};
