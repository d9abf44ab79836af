/*
 * Keeps the field's text, with separate paths for program and user changes.
 */
#include "platform/controls/edit_control.h"

namespace platform {

EditControl::EditControl(int id) : Control(ControlKind::Edit, id) {}

void EditControl::SetText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Notify(ControlChange::Data);
}

void EditControl::UserSetText(const std::string& text)
{
    if (!IsEnabled() || text == m_text)
        return;
    m_text = text;
    // No Notify here: the typing view already shows this text.
    TextChanged();
}

void EditControl::UserKeyDown(unsigned int) {}

} // namespace platform
