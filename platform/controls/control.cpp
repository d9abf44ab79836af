/*
 * Keeps the state every control model shares and tells its views of changes. Each setter stores
 * the new value before it raises Changed, so a handler reads the new state, and an equal value
 * ends there without a signal. Mouse input from views becomes events only while the control is
 * enabled.
 */
#include "platform/controls/control.h"

namespace platform {

Control::Control(ControlKind kind, int id) : m_kind(kind), m_id(id) {}

Control::~Control()
{
    // The token expires first, so a Destroyed handler that checks LifeToken already finds the
    // model gone. Derived members are destroyed by now.
    m_life.reset();
    Destroyed();
}

void Control::SetEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    Notify(ControlChange::Enabled);
}

void Control::SetVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    Notify(ControlChange::Visible);
}

void Control::SetGeometry(const Rect& r)
{
    if (m_rect == r)
        return;
    m_rect = r;
    Notify(ControlChange::Geometry);
}

void Control::Raise()
{
    // No z-order is stored here, so every call notifies, even a repeated one.
    Notify(ControlChange::Raise);
}

void Control::SetFontName(const std::string& name)
{
    if (m_fontName == name)
        return;
    m_fontName = name;
    Notify(ControlChange::Font);
}

void Control::SetFontSize(int points)
{
    if (m_fontSize == points)
        return;
    m_fontSize = points;
    Notify(ControlChange::Font);
}

void Control::SetToolTipText(const std::string& text)
{
    if (m_toolTip == text)
        return;
    m_toolTip = text;
    Notify(ControlChange::ToolTip);
}

void Control::UserMouseDown(int button, int shift, int x, int y)
{
    if (m_enabled)
        MouseDown(button, shift, x, y);
}

void Control::UserMouseUp(int button, int shift, int x, int y)
{
    if (m_enabled)
        MouseUp(button, shift, x, y);
}

void Control::UserDblClick(int, int, int, int)
{
    if (m_enabled)
        DblClick();
}

} // namespace platform
