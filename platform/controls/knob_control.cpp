/*
 * Converts between screen angles and axis values for a knob and turns mouse input into moves of
 * pointer 1. UserPress starts a drag and handles its first position through UserDrag, which goes
 * from offset to angle to value; UserRelease ends it.
 */
#include "platform/controls/knob_control.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {
double Wrap360(double a)
{
    // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 below.
    a = std::fmod(a, 360.0);
    if (a < 0.0)
        a += 360.0;
    return a;
}
} // namespace

KnobControl::KnobControl(int id) : PointerControl(ControlKind::Knob, id)
{
    GetAxis().SetMinMax(0.0, 1.0);
}

void KnobControl::SetAngles(double start, double end)
{
    if (start == m_start && end == m_end)
        return;
    m_start = start;
    m_end = end;
    Notify(ControlChange::Look);
}

double KnobControl::Sweep() const
{
    const double s = Wrap360(m_end - m_start);
    // Equal angles mean a whole turn, so the result is never 0 and can be divided by. From 135 to
    // 45 gives 270.
    return s == 0.0 ? 360.0 : s;
}

double KnobControl::ValueAtAngle(double degrees) const
{
    const double sweep = Sweep();
    double along = Wrap360(degrees - m_start);
    if (along > sweep) {
        // In the dead zone of a partial scale: the nearer end.
        along = (along - sweep) < (360.0 - along) ? sweep : 0.0;
    }
    const double fraction = along / sweep;
    const Axis& axis = GetAxis();
    return axis.GetMinimum() + fraction * (axis.GetMaximum() - axis.GetMinimum());
}

double KnobControl::AngleOfValue(double value) const
{
    const Axis& axis = GetAxis();
    const double range = axis.GetMaximum() - axis.GetMinimum();
    double fraction = range == 0.0 ? 0.0 : (value - axis.GetMinimum()) / range;
    // On a whole turn values wrap, so 1.25 ranges along shows at 0.25 and the maximum at the start
    // angle. A partial scale stops at its ends.
    if (IsWholeTurn())
        fraction -= std::floor(fraction);
    else
        fraction = std::fmin(1.0, std::fmax(0.0, fraction));
    return Wrap360(m_start + fraction * Sweep());
}

double KnobControl::AngleOfOffset(double dx, double dy)
{
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    // With y pointing down, atan2 already runs clockwise: (0, 10) gives 90.
    return Wrap360(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
}

void KnobControl::UserPress(int button, int shift, int x, int y, double dx, double dy)
{
    if (!IsEnabled())
        return;
    MouseDown(button, shift, x, y);
    if (button != kMouseLeft)
        return;
    // Set first, as UserDrag does nothing without it.
    m_dragging = true;
    UserDrag(dx, dy);
}

void KnobControl::UserDrag(double dx, double dy)
{
    if (!m_dragging || !IsEnabled())
        return;
    UserSetPointer(1, ValueAtAngle(AngleOfOffset(dx, dy)));
}

void KnobControl::UserRelease(int button, int shift, int x, int y)
{
    // Cleared even when disabled, so the drag does not resume once the knob is enabled again.
    if (button == kMouseLeft)
        m_dragging = false;
    if (IsEnabled())
        MouseUp(button, shift, x, y);
}

} // namespace platform
