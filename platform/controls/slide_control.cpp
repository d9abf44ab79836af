/*
 * Turns presses, drags and releases, given as axis fractions, into pointer values, and holds look
 * settings that notify only when they really change. A left press stores the grabbed pointer's
 * number, drags move that pointer, and the left release clears it.
 */
#include "platform/controls/slide_control.h"

#include <algorithm>

namespace platform {

SlideControl::SlideControl(int id) : PointerControl(ControlKind::Slide, id) {}

void SlideControl::SetOrientation(Orientation o)
{
    if (o == m_orientation)
        return;
    m_orientation = o;
    Notify(ControlChange::Look);
}

bool SlideControl::IsHorizontal() const
{
    if (m_orientation == Orientation::Automatic)
        return Geometry().width > Geometry().height;
    return m_orientation == Orientation::Horizontal;
}

void SlideControl::SetFillVisible(bool on)
{
    if (on == m_fillVisible)
        return;
    m_fillVisible = on;
    Notify(ControlChange::Look);
}

void SlideControl::UserPress(int button, int shift, int x, int y, double fraction)
{
    if (!IsEnabled())
        return;
    MouseDown(button, shift, x, y);
    if (button != kMouseLeft)
        return;
    // A result of 0 means nothing is grabbed, and UserDrag then returns without moving anything.
    m_grabbed = PointerNearFraction(fraction);
    UserDrag(fraction);
}

void SlideControl::UserDrag(double fraction)
{
    if (m_grabbed == 0 || !IsEnabled())
        return;
    UserSetPointer(m_grabbed, GetAxis().ValueAt(std::clamp(fraction, 0.0, 1.0)));
}

void SlideControl::UserRelease(int button, int shift, int x, int y)
{
    // The grab ends even if the control was disabled during the drag; otherwise a later drag could
    // move the old pointer.
    if (button == kMouseLeft)
        m_grabbed = 0;
    if (IsEnabled())
        MouseUp(button, shift, x, y);
}

void SlideControl::SetCaption(const std::string& text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    Notify(ControlChange::Look);
}

} // namespace platform
