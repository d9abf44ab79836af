#pragma once
// A row of many small lights drawn by one widget (the ring slots of a deck).
// Setting the states compares them with the lights shown and reports only
// the lights that changed, so the view repaints just those.

#include "platform/controls/color.h"
#include "platform/controls/control.h"

#include <cstdint>
#include <vector>

namespace platform {

class LedStrip : public Control {
public:
    explicit LedStrip(int id = 0, int count = 0);

    int Count() const { return static_cast<int>(m_on.size()); }
    // All lights off.
    void SetCount(int n);
    bool IsOn(int index) const;
    void SetLight(int index, bool on);
    // Light i follows values[i] != 0 for i < min(n, Count()).
    template <class T>
    void SetLights(const T* values, int n)
    {
        m_changed.clear();
        const int limit = n < Count() ? n : Count();
        for (int i = 0; i < limit; ++i) {
            const std::uint8_t on = values[i] != 0 ? 1 : 0;
            if (m_on[static_cast<std::size_t>(i)] != on) {
                m_on[static_cast<std::size_t>(i)] = on;
                m_changed.push_back(i);
            }
        }
        if (!m_changed.empty())
            LightsChanged(m_changed);
    }
    void SetAll(bool on);

    Color OnColor() const { return m_onColor; }
    Color OffColor() const { return m_offColor; }
    void SetColors(Color off, Color on);

    // The indices that changed at the last update, in increasing order.
    Signal<const std::vector<int>&> LightsChanged;

private:
    std::vector<std::uint8_t> m_on;
    std::vector<int> m_changed;
    Color m_onColor = Color(0, 255, 0);
    Color m_offColor = Color(0, 64, 0);
};

} // namespace platform
