#pragma once
// A knob: the axis runs clockwise from the start angle to the end angle.
// Angles are in degrees, measured clockwise from 3 o'clock as on the screen;
// start 135 and end 134.99 make a scale of one whole turn.
//
// A left press jumps pointer 1 to the angle under the mouse and a drag
// follows it; on a whole-turn scale the value wraps across the seam (from the
// top of the axis straight to its bottom), on a partial one it stops at the
// nearer end.

#include "platform/controls/pointer_control.h"

namespace platform {

class KnobControl : public PointerControl {
public:
    explicit KnobControl(int id = 0);

    double StartAngle() const { return m_start; }
    double EndAngle() const { return m_end; }
    void SetAngles(double start, double end);
    // Degrees swept from start to end, in (0, 360].
    double Sweep() const;
    bool IsWholeTurn() const { return Sweep() >= 359.0; }

    // Axis value shown at a screen angle, and the reverse.
    double ValueAtAngle(double degrees) const;
    double AngleOfValue(double value) const;
    // Angle of the point (dx, dy) from the centre, y pointing down.
    static double AngleOfOffset(double dx, double dy);

    // Views: press, drag and release at an offset from the knob's centre.
    void UserPress(int button, int shift, int x, int y, double dx, double dy);
    void UserDrag(double dx, double dy);
    void UserRelease(int button, int shift, int x, int y);
    bool Dragging() const { return m_dragging; }

private:
    double m_start = 135.0;
    double m_end = 45.0;
    bool m_dragging = false;
};

} // namespace platform
