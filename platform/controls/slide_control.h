#pragma once
// A slide (or meter) with one or more pointers on a linear axis. A left press
// picks up the nearest movable pointer and puts it where the press is; a drag
// moves it; other buttons only raise the mouse events.

#include "platform/controls/pointer_control.h"

#include <string>

namespace platform {

class SlideControl : public PointerControl {
public:
    enum class Orientation { Automatic, Horizontal, Vertical };

    explicit SlideControl(int id = 0);

    Orientation GetOrientation() const { return m_orientation; }
    void SetOrientation(Orientation o);
    // Automatic follows the shape: wider than high is horizontal.
    bool IsHorizontal() const;
    // A fill from the axis minimum to pointer 1 (meters).
    bool FillVisible() const { return m_fillVisible; }
    void SetFillVisible(bool on);
    // A short text drawn with the slide (what its value means).
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& text);

    // Views: a press, a drag and a release at axis fraction f (0 at the minimum).
    void UserPress(int button, int shift, int x, int y, double fraction);
    void UserDrag(double fraction);
    void UserRelease(int button, int shift, int x, int y);
    int GrabbedPointer() const { return m_grabbed; }

private:
    Orientation m_orientation = Orientation::Automatic;
    bool m_fillVisible = false;
    std::string m_caption;
    int m_grabbed = 0;
};

} // namespace platform
