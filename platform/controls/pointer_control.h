#pragma once
// Shared part of slides and knobs: an axis and one or more pointers. Pointers
// are numbered from 1; pointer 1's value is the control's value. Pointer
// values are kept as set (the view clamps what it draws).

#include "platform/controls/axis.h"
#include "platform/controls/color.h"
#include "platform/controls/control.h"

#include <memory>
#include <vector>

namespace platform {

class PointerControl;

class SlidePointer {
public:
    // Control: the user can move it; Indicator: the program alone moves it.
    enum class Mode { Control, Indicator };

    double Value() const { return m_value; }
    void SetValue(double v);
    Color GetColor() const { return m_color; }
    void SetColor(Color c);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on);
    // Look of the pointer; the views know 0 (plain line / bar) and 5 (thumb).
    int Style() const { return m_style; }
    void SetStyle(int style);
    Mode GetMode() const { return m_mode; }
    void SetMode(Mode mode);

private:
    friend class PointerControl;
    SlidePointer(PointerControl* owner, int index) : m_owner(owner), m_index(index) {}

    PointerControl* m_owner;
    int m_index;
    double m_value = 0.0;
    Color m_color = Color(0, 0, 255);
    bool m_visible = true;
    int m_style = 0;
    Mode m_mode = Mode::Control;
};

class PointerControl : public Control {
public:
    PointerControl(ControlKind kind, int id);

    Axis& GetAxis() { return m_axis; }
    const Axis& GetAxis() const { return m_axis; }

    double Value() const { return m_pointers.front()->Value(); }
    void SetValue(double v) { m_pointers.front()->SetValue(v); }

    int PointerCount() const { return static_cast<int>(m_pointers.size()); }
    void SetPointerCount(int n);
    // index from 1; a pointer beyond the count is added (with its defaults).
    SlidePointer& Pointer(int index);
    const SlidePointer& Pointer(int index) const;

    Color FillColor() const { return m_fill; }
    void SetFillColor(Color c);

    // The pointer (from 1) and its new value; raised for every real change,
    // also when the program sets it.
    Signal<int, double> ValueChanged;

    // The user drags pointer index to value (no-op for indicators).
    void UserSetPointer(int index, double value);
    // The pointer a user's press at axis fraction f picks up: the nearest
    // visible movable pointer; 0 when there is none.
    int PointerNearFraction(double fraction) const;

protected:
    void PointerChanged(int index, bool valueChanged, double value);
    friend class SlidePointer;

private:
    Axis m_axis;
    std::vector<std::unique_ptr<SlidePointer>> m_pointers;
    Color m_fill = Color(0, 0, 255);
};

} // namespace platform
