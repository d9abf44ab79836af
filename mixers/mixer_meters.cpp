/*
 * Turns deck levels into what the meters show: a running mean kept as text, a bar level and a
 * blended colour, with out-of-range inputs limited first.
 */
#include "mixers/mixer_meters.h"

#include <algorithm>
#include <cmath>

#include "decks/deck_meters.h"

std::string CDaxRmsText::Push(double level)
{
    for (int k = kHistory - 1; k > 0; --k)
        m_history[k] = m_history[k - 1];
    m_history[0] = std::isfinite(level) ? level : 0.0;
    double sum = 0.0;
    for (double v : m_history)
        sum += v;
    // Unfilled slots count as zero, so after a reset a first block of 50 averages to 5.
    return deck_meters::OneDecimalText(sum / kHistory);
}

void CDaxRmsText::Reset() { std::fill(std::begin(m_history), std::end(m_history), 0.0); }

namespace mixer_meters {

double RmsLightLevel(double rmsLevel)
{
    return deck_meters::ForAxis(rmsLevel * std::sqrt(2.0) / 96.33 - 0.4, 0.0, 1.0);
}

CNiColor BeatLightColour(const CNiColor& c1, const CNiColor& c2, double level)
{
    const double l = deck_meters::ForAxis(level, 0.0, 1.0);
    // The cast truncates toward zero: 200 to 101 at 0.5 gives 200 - 49 = 151.
    const auto blend = [l](int a, int b) { return a + static_cast<int>((b - a) * l); };
    return CNiColor(blend(c1.r, c2.r), blend(c1.g, c2.g), blend(c1.b, c2.b));
}

} // namespace mixer_meters
