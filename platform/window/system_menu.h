#pragma once
// A window's system menu. The window manager owns the title bar's menu on
// X11, so the program's own entries open as a context menu on the window's
// background (a right click where no control takes it, or the Menu key).
// Choosing an entry sends WM_SYSCOMMAND (id, 0) to the window's handler.

#include "platform/window/window.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform {

constexpr UINT WM_SYSCOMMAND = 0x0112;

class SystemMenu {
public:
    explicit SystemMenu(HWND target);
    ~SystemMenu();
    SystemMenu(const SystemMenu&) = delete;
    SystemMenu& operator=(const SystemMenu&) = delete;

    void AppendSeparator();
    void AppendItem(UINT id, const std::string& text);
    // The window the menu opens on; null detaches it.
    void Attach(QWidget* view);

    struct Item {
        UINT id = 0;  // 0: a separator
        std::string text;
    };
    const std::vector<Item>& Items() const { return m_items; }
    // Sends the command of an entry, as choosing it does.
    void Choose(UINT id) const;

private:
    class Filter;
    HWND m_target;
    std::vector<Item> m_items;
    std::unique_ptr<Filter> m_filter;
};

} // namespace platform
