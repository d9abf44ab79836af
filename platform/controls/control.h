#pragma once
// Base of every control model. A model holds all state the program reads and
// writes and raises the control's events; a view (control_view.h) draws it
// and feeds the user's mouse input back through the User* operations, so the
// program and the tests work the same with or without a display.
//
// Mouse events carry the button (1 left, 2 right, 4 middle), the modifier
// mask (1 Shift, 2 Ctrl, 4 Alt) and the position in pixels. A double click
// raises DblClick in place of the second MouseDown; MouseUp still follows.

#include "platform/controls/signal.h"
#include "platform/thread/realtime_guard.h"

#include <memory>
#include <string>

namespace platform {

enum class ControlKind { Button, Slide, Knob, Graph, Graph3D, ComboBox, ListView, LedStrip, Edit };

// What a change touched, for the views.
enum class ControlChange { Value, Look, Data, Geometry, Visible, Enabled, Font, ToolTip, Raise };

enum MouseButton { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };
enum ModifierMask { kShiftMask = 1, kCtrlMask = 2, kAltMask = 4 };

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Control {
public:
    explicit Control(ControlKind kind, int id = 0);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind Kind() const { return m_kind; }
    int Id() const { return m_id; }
    void SetId(int id) { m_id = id; }

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on);

    // Position and size in the parent window, pixels.
    const Rect& Geometry() const { return m_rect; }
    void SetGeometry(const Rect& r);
    void MoveWindow(int x, int y, int width, int height) { SetGeometry(Rect{x, y, width, height}); }
    // Brings the control to the top of its window's z-order.
    void Raise();

    const std::string& FontName() const { return m_fontName; }
    int FontSize() const { return m_fontSize; }
    void SetFontName(const std::string& name);
    void SetFontSize(int points);

    // The tool tip shown for the control; empty = none (see ToolTips).
    const std::string& ToolTipText() const { return m_toolTip; }
    void SetToolTipText(const std::string& text);

    // Events.
    Signal<int, int, int, int> MouseDown; // button, shift, x, y
    Signal<int, int, int, int> MouseUp;
    Signal<> DblClick;

    // For views and tool tips: every change of state, and the end of the model.
    Signal<ControlChange> Changed;
    Signal<> Destroyed;
    // Expires when the control is destroyed.
    std::weak_ptr<void> LifeToken() const { return m_life; }

    // Raised by the views; the mouse events only reach an enabled control.
    virtual void UserMouseDown(int button, int shift, int x, int y);
    virtual void UserMouseUp(int button, int shift, int x, int y);
    virtual void UserDblClick(int button, int shift, int x, int y);

protected:
    // Views draw through Qt: never from the audio thread.
    void Notify(ControlChange what)
    {
        AssertNotRealtime("Control::Notify");
        Changed(what);
    }

private:
    ControlKind m_kind;
    int m_id;
    bool m_enabled = true;
    bool m_visible = true;
    Rect m_rect;
    std::string m_fontName = "Arial";
    int m_fontSize = 8;
    std::string m_toolTip;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace platform
