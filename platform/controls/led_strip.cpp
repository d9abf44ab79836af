/*
 * Holds a row of on/off lights, numbered from 0, and reports which ones changed. Switching lights
 * passes the list of changed numbers to LightsChanged, while a new count or new colours raise a
 * Look change for the whole strip.
 */
#include "platform/controls/led_strip.h"

namespace platform {

LedStrip::LedStrip(int id, int count) : Control(ControlKind::LedStrip, id)
{
    SetCount(count);
}

void LedStrip::SetCount(int n)
{
    // Every light goes off, also when the count stays the same; a negative count gives an empty
    // strip.
    m_on.assign(static_cast<std::size_t>(n < 0 ? 0 : n), 0);
    // Room for all lights at once, so SetAll need not allocate.
    m_changed.reserve(m_on.size());
    Notify(ControlChange::Look);
}

bool LedStrip::IsOn(int index) const
{
    return index >= 0 && index < Count() && m_on[static_cast<std::size_t>(index)] != 0;
}

void LedStrip::SetLight(int index, bool on)
{
    // Numbers outside the strip and lights already in the wanted state are passed over without a
    // report.
    if (index < 0 || index >= Count() || (m_on[static_cast<std::size_t>(index)] != 0) == on)
        return;
    m_on[static_cast<std::size_t>(index)] = on ? 1 : 0;
    m_changed.assign(1, index);
    LightsChanged(m_changed);
}

void LedStrip::SetAll(bool on)
{
    m_changed.clear();
    for (int i = 0; i < Count(); ++i) {
        // Only lights that really flip are listed.
        if ((m_on[static_cast<std::size_t>(i)] != 0) != on) {
            m_on[static_cast<std::size_t>(i)] = on ? 1 : 0;
            m_changed.push_back(i);
        }
    }
    if (!m_changed.empty())
        LightsChanged(m_changed);
}

void LedStrip::SetColors(Color off, Color on)
{
    if (off == m_offColor && on == m_onColor)
        return;
    m_offColor = off;
    m_onColor = on;
    Notify(ControlChange::Look);
}

} // namespace platform
