/*
 * Keeps a text for each registered control and writes it into the control while tips are active,
 * or an empty text while they are not. Each entry pairs a raw pointer with a weak life token, and
 * the pointer may be dereferenced only while that token has not expired.
 */
#include "platform/controls/tool_tips.h"

#include <algorithm>

namespace platform {

ToolTips::~ToolTips()
{
    DestroyAll();
}

void ToolTips::Apply(Tool& t) const
{
    if (!t.life.expired())
        t.control->SetToolTipText(m_active ? t.text : std::string());
}

void ToolTips::AddTool(Control& control, const std::string& text)
{
    // Drop tools whose controls are gone (their addresses may be reused).
    std::erase_if(m_tools, [](const Tool& t) { return t.life.expired(); });
    for (Tool& t : m_tools) {
        if (t.control == &control) {
            t.text = text;
            Apply(t);
            return;
        }
    }
    m_tools.push_back(Tool{&control, control.LifeToken(), text});
    Apply(m_tools.back());
}

void ToolTips::DelTool(Control& control)
{
    for (auto it = m_tools.begin(); it != m_tools.end(); ++it) {
        // An expired entry can hold the same address as a newer control, so the address alone does
        // not identify it.
        if (it->control == &control && !it->life.expired()) {
            control.SetToolTipText(std::string());
            m_tools.erase(it);
            return;
        }
    }
}

// Returns the stored text even while tips are inactive.
std::string ToolTips::GetText(const Control& control) const
{
    for (const Tool& t : m_tools)
        if (t.control == &control && !t.life.expired())
            return t.text;
    return std::string();
}

void ToolTips::Activate(bool on)
{
    m_active = on;
    for (Tool& t : m_tools)
        Apply(t);
}

void ToolTips::DestroyAll()
{
    for (Tool& t : m_tools)
        if (!t.life.expired())
            t.control->SetToolTipText(std::string());
    m_tools.clear();
}

} // namespace platform
