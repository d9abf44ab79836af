/*
 * Holds the state of a two-state button and turns mouse input into value changes according to its
 * action. Setters store first and then notify the view; a new value also raises ValueChanged.
 * Mouse calls are ignored while the button is disabled, except for the release that ends a hold.
 */
#include "platform/controls/button_control.h"

namespace platform {

ButtonControl::ButtonControl(int id) : Control(ControlKind::Button, id) {}

void ButtonControl::SetValue(bool on)
{
    if (m_value == on)
        return;
    // Stored before either call, so a handler that reads the value sees the new one, and one that
    // sets it again returns at once.
    m_value = on;
    Notify(ControlChange::Value);
    ValueChanged(on);
}

void ButtonControl::SetStateTextA(const std::string& text)
{
    if (m_text[0] == text)
        return;
    m_text[0] = text;
    Notify(ControlChange::Look);
}

void ButtonControl::SetStateTextB(const std::string& text)
{
    if (m_text[1] == text)
        return;
    m_text[1] = text;
    Notify(ControlChange::Look);
}

void ButtonControl::SetStateImageA(const Picture& p)
{
    // Pictures are not compared, so each call notifies.
    m_image[0] = p;
    Notify(ControlChange::Look);
}

void ButtonControl::SetStateImageB(const Picture& p)
{
    m_image[1] = p;
    Notify(ControlChange::Look);
}

void ButtonControl::SetPicturesVisible(bool on)
{
    if (m_picturesVisible == on)
        return;
    m_picturesVisible = on;
    Notify(ControlChange::Look);
}

// Contains a return and several statements, so it has to be the last thing in a void function.
#define TENVO_SET_COLOR(member, c) \
    if (member == c)               \
        return;                    \
    member = c;                    \
    Notify(ControlChange::Look)

void ButtonControl::SetOffColor(Color c) { TENVO_SET_COLOR(m_face[0], c); }
void ButtonControl::SetOnColor(Color c) { TENVO_SET_COLOR(m_face[1], c); }
void ButtonControl::SetOffTextColor(Color c) { TENVO_SET_COLOR(m_textColor[0], c); }
void ButtonControl::SetOnTextColor(Color c) { TENVO_SET_COLOR(m_textColor[1], c); }

#undef TENVO_SET_COLOR

void ButtonControl::SetLook(Look look)
{
    if (m_look == look)
        return;
    m_look = look;
    Notify(ControlChange::Look);
}

void ButtonControl::Press(int button)
{
    if (button != kMouseLeft)
        return;
    if (m_action == Action::SwitchWhenPressed)
        SetValue(!m_value);
    else if (m_action == Action::SwitchUntilReleased) {
        // Remembers that this press switched the button on, so that only its release switches it
        // off.
        m_held = true;
        SetValue(true);
    }
}

void ButtonControl::UserMouseDown(int button, int shift, int x, int y)
{
    if (!IsEnabled())
        return;
    // Raised before the value changes; UserMouseUp does the reverse and raises MouseUp last.
    MouseDown(button, shift, x, y);
    Press(button);
}

void ButtonControl::UserDblClick(int button, int, int, int)
{
    if (!IsEnabled())
        return;
    // The second press of a double click still works the button.
    DblClick();
    Press(button);
}

void ButtonControl::UserMouseUp(int button, int shift, int x, int y)
{
    if (!IsEnabled()) {
        // A button disabled while held still lets go.
        if (m_held && button == kMouseLeft) {
            m_held = false;
            SetValue(false);
        }
        return;
    }
    if (button == kMouseLeft) {
        // Toggles on the release alone, whatever m_held says.
        if (m_action == Action::SwitchWhenReleased)
            SetValue(!m_value);
        else if (m_action == Action::SwitchUntilReleased && m_held) {
            m_held = false;
            SetValue(false);
        }
    }
    MouseUp(button, shift, x, y);
}

} // namespace platform
