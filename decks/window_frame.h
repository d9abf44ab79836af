#pragma once
// A top-level Qt window behind one of the deck's windows, kept without Qt
// types in the owner's header: made once, it may be closed and destroyed by
// Qt at any time, and every operation then does nothing.

#include "core/default_placement.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

class CDaxWindowFrame {
public:
    CDaxWindowFrame();
    ~CDaxWindowFrame();
    CDaxWindowFrame(const CDaxWindowFrame&) = delete;
    CDaxWindowFrame& operator=(const CDaxWindowFrame&) = delete;

    // A new top-level widget whose close box runs onClose (and keeps the window).
    QWidget* Create(const std::string& title, std::function<void()> onClose, QWidget* parent = nullptr);
    // Follows a window made elsewhere (whose close box is its own).
    void Adopt(QWidget* widget);
    QWidget* Widget() const;

    void Show(bool on);
    bool IsShown() const;
    // The dialog frame (title bar) on or off.
    void SetFrame(bool on);
    WindowRect Rect() const;
    // Moves and sizes the window, raises it and shows it.
    void Place(const WindowRect& r);

private:
    struct Link;
    std::unique_ptr<Link> m_link;
};
