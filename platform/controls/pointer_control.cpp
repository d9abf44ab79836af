/*
 * Holds the pointers of a slide or knob and reports their changes. A pointer's setter stores the
 * new state and calls its owner, which notifies the views and, for a value, then raises
 * ValueChanged. User drags pass extra checks and end in the same setter as program changes.
 */
#include "platform/controls/pointer_control.h"

#include <cmath>

namespace platform {

void SlidePointer::SetValue(double v)
{
    // Setting an equal value raises nothing, which also ends the loop when a handler writes the
    // same value back.
    if (v == m_value)
        return;
    m_value = v;
    m_owner->PointerChanged(m_index, true, v);
}

void SlidePointer::SetColor(Color c)
{
    if (c == m_color)
        return;
    m_color = c;
    m_owner->PointerChanged(m_index, false, m_value);
}

void SlidePointer::SetVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    m_owner->PointerChanged(m_index, false, m_value);
}

void SlidePointer::SetStyle(int style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_owner->PointerChanged(m_index, false, m_value);
}

void SlidePointer::SetMode(Mode mode)
{
    // No change is reported; the mode is looked up when the user picks or drags a pointer.
    m_mode = mode;
}

PointerControl::PointerControl(ControlKind kind, int id) : Control(kind, id), m_axis("Axis", 0.0, 10.0)
{
    m_axis.SetOnChange([this] { Notify(ControlChange::Look); });
    // Value() reads the first pointer unchecked, so there must be at least one from construction
    // on.
    SetPointerCount(1);
}

void PointerControl::SetPointerCount(int n)
{
    if (n < 1)
        n = 1;
    while (PointerCount() < n)
        m_pointers.emplace_back(new SlidePointer(this, PointerCount() + 1));
    // Removing from the end keeps the remaining numbers right. References to removed pointers
    // become invalid, while growing leaves existing ones valid, as each pointer is allocated
    // separately.
    while (PointerCount() > n)
        m_pointers.pop_back();
    Notify(ControlChange::Look);
}

SlidePointer& PointerControl::Pointer(int index)
{
    if (index < 1)
        index = 1;
    // Asking for pointer 4 when there is one adds 2, 3 and 4.
    if (index > PointerCount())
        SetPointerCount(index);
    return *m_pointers[static_cast<std::size_t>(index - 1)];
}

const SlidePointer& PointerControl::Pointer(int index) const
{
    // A const control cannot add pointers, so a bad index gives pointer 1.
    if (index < 1 || index > PointerCount())
        return *m_pointers.front();
    return *m_pointers[static_cast<std::size_t>(index - 1)];
}

void PointerControl::SetFillColor(Color c)
{
    if (c == m_fill)
        return;
    m_fill = c;
    Notify(ControlChange::Look);
}

void PointerControl::PointerChanged(int index, bool valueChanged, double value)
{
    Notify(valueChanged ? ControlChange::Value : ControlChange::Look);
    if (valueChanged)
        ValueChanged(index, value);
}

void PointerControl::UserSetPointer(int index, double value)
{
    if (!IsEnabled() || index < 1 || index > PointerCount())
        return;
    SlidePointer& p = *m_pointers[static_cast<std::size_t>(index - 1)];
    if (p.GetMode() != SlidePointer::Mode::Control)
        return;
    p.SetValue(value);
}

int PointerControl::PointerNearFraction(double fraction) const
{
    int best = 0;
    double bestDistance = 0.0;
    for (int i = 1; i <= PointerCount(); ++i) {
        const SlidePointer& p = *m_pointers[static_cast<std::size_t>(i - 1)];
        if (!p.IsVisible() || p.GetMode() != SlidePointer::Mode::Control)
            continue;
        const double d = std::fabs(m_axis.Fraction(p.Value()) - fraction);
        // With pointers at fractions 0.25 and 0.75, a press at 0.7 picks the second. A press at
        // 0.5 is a tie, and the strict comparison keeps the lower number.
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace platform
