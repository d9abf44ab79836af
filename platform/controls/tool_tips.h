#pragma once
// The tool tips of one window: a text per control, shown only while the
// tips are active. A control destroyed before the tool tips is simply
// forgotten.

#include "platform/controls/control.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class ToolTips {
public:
    ToolTips() = default;
    ~ToolTips();
    ToolTips(const ToolTips&) = delete;
    ToolTips& operator=(const ToolTips&) = delete;

    // Adds or replaces the text of a control.
    void AddTool(Control& control, const std::string& text);
    void DelTool(Control& control);
    // The text registered for control, "" when none.
    std::string GetText(const Control& control) const;
    void Activate(bool on);
    bool IsActive() const { return m_active; }
    // Forgets every control and takes their tips away.
    void DestroyAll();

private:
    struct Tool {
        Control* control;
        std::weak_ptr<void> life;
        std::string text;
    };
    void Apply(Tool& t) const;

    std::vector<Tool> m_tools;
    bool m_active = false;
};

} // namespace platform
