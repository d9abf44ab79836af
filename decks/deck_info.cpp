#include "decks/deck_info.h"

CDaxDeckInfo::CDaxDeckInfo() = default;

void CDaxDeckInfo::SetForwardRingLeds(const platform::Interlocked* flags)
{
    int count = 0;
    for (int i = 0; i < kForwardSlots; ++i) {
        const std::int32_t flag = flags[i].load();
        m_forwardLights[i + 1] = static_cast<std::int16_t>(flag);
        count += flag != 0 ? 1 : 0;
    }
    m_forwardFilled = count;
    // Three quarters and half of the 170 slots.
    m_discBufferLow = count < 127.5;
    m_discBufferHalfEmpty = count < 85;
}

void CDaxDeckInfo::SetReverseRingLeds(const platform::Interlocked* flags)
{
    int count = 0;
    for (int i = 0; i < kReverseSlots; ++i) {
        const std::int32_t flag = flags[i].load();
        m_reverseLights[i + 1] = static_cast<std::int16_t>(flag);
        count += flag != 0 ? 1 : 0;
    }
    m_reverseFilled = count;
}

void CDaxDeckInfo::SetReadLed(int which, bool value)
{
    if (which == 0 || which == 1)
        m_readLeds[which] = value;
}

bool CDaxDeckInfo::IsReadLedOn(int which) const
{
    return (which == 0 || which == 1) && m_readLeds[which];
}
