/*
 * Sets and reads a mixer line's left and right levels as percentages. Open comes first: it finds
 * the mixer by name, opens the line and keeps the control's limits, which the other two methods
 * scale by.
 */
#include "engine/mixer_volume.h"

#include <algorithm>

int CDaxMixerVolume::FindMixerByName(const std::string& name)
{
    const auto names = platform::SoundMixerNames();
    int found = -1;
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (names[static_cast<std::size_t>(i)] == name)
            found = i;
    return found;
}

bool CDaxMixerVolume::Open(const std::string& name, platform::HWND /*window*/,
                           std::uint32_t componentType)
{
    // Closed before the lookup, so a name that is not found leaves no line open rather than the
    // previous mixer's.
    m_line.Close();
    m_mixer = FindMixerByName(name);
    if (m_mixer < 0)
        return false;
    if (!m_line.Open(m_mixer, componentType))
        return false;
    m_minimum = m_line.Minimum();
    m_maximum = m_line.Maximum();
    m_controlId = m_line.ControlType();
    return true;
}

bool CDaxMixerVolume::SetLeftRight(int left, int right)
{
    // Outside 0..100 the unsigned control values would wrap round to loud.
    left = std::clamp(left, 0, 100);
    right = std::clamp(right, 0, 100);
    const std::uint32_t span = m_maximum - m_minimum;
    return m_line.SetValues(span * static_cast<std::uint32_t>(left) / 100,
                            span * static_cast<std::uint32_t>(right) / 100);
}

void CDaxMixerVolume::GetLeftRight(int* left, int* right) const
{
    std::uint32_t l = 0, r = 0;
    // An empty or inverted range is caught here too, as it would divide by zero or wrap the
    // unsigned span below.
    if (!m_line.GetValues(&l, &r) || m_maximum <= m_minimum) {
        *left = 100;
        *right = 100;
        return;
    }
    // Adding 0.5 rounds to the nearest percent: with limits 0 and 65535, 50 % is stored as 32767,
    // which is 49.999 % and reads back as 50, not 49.
    const double span = static_cast<double>(m_maximum - m_minimum);
    *left = static_cast<int>((static_cast<double>(l) - m_minimum) * 100.0 / span + 0.5);
    *right = static_cast<int>((static_cast<double>(r) - m_minimum) * 100.0 / span + 0.5);
}
