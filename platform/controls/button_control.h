#pragma once
// A two-state button, also used as a light (LED) and as a text label. State A
// is the off state (value false), state B the on state; each has a text, a
// face colour, a text colour and an image.

#include "platform/controls/color.h"
#include "platform/controls/control.h"
#include "platform/controls/picture.h"

#include <string>

namespace platform {

class ButtonControl : public Control {
public:
    enum class Look { PushButton, Light, Label };
    // How the user's mouse changes the value.
    enum class Action {
        SwitchWhenPressed,   // toggles on a left press
        SwitchWhenReleased,  // toggles on a left release
        SwitchUntilReleased, // on while the left button is held
        Indicator,           // the user cannot change it
    };

    explicit ButtonControl(int id = 0);

    bool Value() const { return m_value; }
    // Raises ValueChanged when the value really changes, also when the
    // program sets it.
    void SetValue(bool on);

    const std::string& StateTextA() const { return m_text[0]; }
    const std::string& StateTextB() const { return m_text[1]; }
    void SetStateTextA(const std::string& text);
    void SetStateTextB(const std::string& text);
    void SetStateTexts(const std::string& text) { SetStateTextA(text); SetStateTextB(text); }
    // Text of the current state.
    const std::string& Caption() const { return m_text[m_value ? 1 : 0]; }

    const Picture& StateImageA() const { return m_image[0]; }
    const Picture& StateImageB() const { return m_image[1]; }
    void SetStateImageA(const Picture& p);
    void SetStateImageB(const Picture& p);
    void SetStateImages(const Picture& p) { SetStateImageA(p); SetStateImageB(p); }
    bool PicturesVisible() const { return m_picturesVisible; }
    void SetPicturesVisible(bool on);

    Color OffColor() const { return m_face[0]; }
    Color OnColor() const { return m_face[1]; }
    Color OffTextColor() const { return m_textColor[0]; }
    Color OnTextColor() const { return m_textColor[1]; }
    void SetOffColor(Color c);
    void SetOnColor(Color c);
    void SetOffTextColor(Color c);
    void SetOnTextColor(Color c);
    void SetFaceColors(Color c) { SetOffColor(c); SetOnColor(c); }
    void SetTextColors(Color c) { SetOffTextColor(c); SetOnTextColor(c); }

    Look GetLook() const { return m_look; }
    void SetLook(Look look);
    Action GetAction() const { return m_action; }
    void SetAction(Action action) { m_action = action; }

    Signal<bool> ValueChanged;

    void UserMouseDown(int button, int shift, int x, int y) override;
    void UserMouseUp(int button, int shift, int x, int y) override;
    void UserDblClick(int button, int shift, int x, int y) override;

private:
    void Press(int button);

    bool m_value = false;
    std::string m_text[2];
    Picture m_image[2];
    bool m_picturesVisible = true;
    Color m_face[2] = {Color(192, 192, 192), Color(0, 255, 0)};
    Color m_textColor[2] = {Color(0, 0, 0), Color(0, 0, 0)};
    Look m_look = Look::PushButton;
    Action m_action = Action::SwitchWhenPressed;
    bool m_held = false;
};

} // namespace platform
