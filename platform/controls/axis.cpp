/*
 * Keeps the range and display settings of a scale and converts between values and positions on it.
 * Setters return early when nothing differs, otherwise they store first and then call the owner's
 * callback.
 */
#include "platform/controls/axis.h"

#include <cmath>

namespace platform {

Axis::Axis(std::string name, double minimum, double maximum)
    : m_name(std::move(name)), m_min(minimum), m_max(maximum) {}

void Axis::SetMinMax(double minimum, double maximum)
{
    if (minimum == m_min && maximum == m_max)
        return;
    m_min = minimum;
    m_max = maximum;
    Changed();
}

void Axis::SetLog(bool on)
{
    if (m_log == on)
        return;
    m_log = on;
    Changed();
}

void Axis::SetTicksVisible(bool on)
{
    if (m_ticks == on)
        return;
    m_ticks = on;
    Changed();
}

void Axis::SetMajorDivisions(int n)
{
    if (m_divisions == n)
        return;
    m_divisions = n;
    Changed();
}

void Axis::SetLabelsVisible(bool on)
{
    if (m_labels == on)
        return;
    m_labels = on;
    Changed();
}

double Axis::Fraction(double v) const
{
    // On a range of 1 to 100, v = 10 gives log 10 / log 100 = 0.5. A v of zero or less has no
    // logarithm and is mapped linearly.
    if (m_log && m_min > 0.0 && m_max > 0.0 && v > 0.0 && m_min != m_max)
        return std::log(v / m_min) / std::log(m_max / m_min);
    if (m_max == m_min)
        return 0.0;
    return (v - m_min) / (m_max - m_min);
}

double Axis::ValueAt(double fraction) const
{
    // Inverse of the logarithmic case: 1 * 100^0.5 = 10.
    if (m_log && m_min > 0.0 && m_max > 0.0)
        return m_min * std::pow(m_max / m_min, fraction);
    return m_min + fraction * (m_max - m_min);
}

} // namespace platform
