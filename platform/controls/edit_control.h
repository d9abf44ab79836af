#pragma once
// A single-line text field (a Win32 edit control with automatic horizontal
// scrolling). The model keeps the text; the view shows it and reports the
// user's typing and the Enter key.

#include "platform/controls/control.h"

#include <string>

namespace platform {

class EditControl : public Control {
public:
    explicit EditControl(int id = 0);

    const std::string& GetText() const { return m_text; }
    // The program's own change: raises no TextChanged.
    void SetText(const std::string& text);

    // The user changed the text.
    Signal<> TextChanged;

    // Views: the user typed (the whole new text), and a key-down the field
    // passes on to the model (Enter).
    void UserSetText(const std::string& text);
    virtual void UserKeyDown(unsigned int virtualKey);

private:
    std::string m_text;
};

} // namespace platform
