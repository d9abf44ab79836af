/*
 * Drives a row of buttons as a level meter. SetLeds binds the buttons and sets the count that the
 * other methods loop over or check against, so it comes before colours and levels. Colours are
 * stored here and pushed to the buttons, while m_lit remembers the moving bar's length between
 * SetLevel calls.
 */
#include "ui/led_meter.h"

#include <algorithm>
#include <cmath>

void CDaxLedMeter::SetLeds(int n, CNiButton* const* lights)
{
    m_count = std::clamp(n, 0, kMaxLights);
    for (int i = 0; i < kMaxLights; ++i)
        m_lights[i] = i < m_count && lights ? lights[i] : nullptr;
    // Keeps m_lit within the new count, since SetLevel uses it as an index.
    m_lit = std::min(m_lit, m_count);
}

void CDaxLedMeter::SetColours(int index, CNiColor off, CNiColor on)
{
    if (index < 0 || index >= m_count || !m_lights[index])
        return;
    m_off[index] = off;
    m_on[index] = on;
    ApplyColours();
}

void CDaxLedMeter::SetOnColour(int index, CNiColor on)
{
    if (index < 0 || index >= m_count || !m_lights[index])
        return;
    m_off[index] = CNiColor(0, 0, 0);
    m_on[index] = on;
    m_lights[index]->SetOffColor(m_off[index]);
    m_lights[index]->SetOnColor(on);
}

void CDaxLedMeter::ApplyColours()
{
    for (int i = 0; i < m_count; ++i) {
        if (m_lights[i]) {
            m_lights[i]->SetOffColor(m_off[i]);
            m_lights[i]->SetOnColor(m_on[i]);
        }
    }
}

void CDaxLedMeter::TurnAllOff()
{
    for (int i = 0; i < m_count; ++i)
        if (m_lights[i])
            m_lights[i]->SetValue(false);
    m_lit = 0;
}

void CDaxLedMeter::Reset()
{
    TurnAllOff();
    // Only the buttons turn grey; m_off keeps its colours, so ApplyColours brings them back.
    for (int i = 0; i < m_count; ++i)
        if (m_lights[i])
            m_lights[i]->SetOffColor(CNiColor(128, 128, 128));
}

void CDaxLedMeter::SetLevel(float level)
{
    // A level that is not a number (silence through a broken sum) is 0.
    if (std::isnan(level))
        level = 0.0f;
    // NaN has to be replaced before this, as clamp would pass it through and converting it to int
    // is undefined.
    level = std::clamp(level, 0.0f, 1.0f);
    const auto light = [this](int i, bool on) {
        if (m_lights[i])
            m_lights[i]->SetValue(on);
    };
    if (m_mode == 1) {
        const int k = static_cast<int>(static_cast<float>(m_count) * level);
        for (int i = 0; i < k && i < m_count; ++i)
            light(i, true);
        for (int i = k + 1; i < m_count; ++i)
            light(i, false);
        return;
    }
    const int target = std::clamp(static_cast<int>(static_cast<float>(m_count) * level), 0, m_count);
    // m_lit is both the bar's length and the index of the next dark light, so falling decrements
    // before switching and rising switches before incrementing. With 20 lights, level 0.5 gives
    // target 10, and a dark bar reaches it over four calls: 3, 6, 9, 10.
    for (int step = 0; step < 3; ++step) {
        if (target < m_lit) {
            --m_lit;
            light(m_lit, false);
        } else if (target > m_lit) {
            light(m_lit, true);
            ++m_lit;
        } else {
            break;
        }
    }
}
