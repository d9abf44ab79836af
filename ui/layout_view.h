#pragma once
// The view of a window whose controls its CDaxLayout places: a top-level Qt
// window with one child view per control. The window rectangle the layout
// and the settings speak of is the client area plus the frame (SM_CXFRAME,
// SM_CYFRAME) on every side and the layout's caption above it when the
// window has one, so a layout given that rectangle fills the client area.

#include "ui/layout.h"

#include <functional>
#include <memory>
#include <span>
#include <string>

class QWidget;
namespace platform { class Control; }

namespace ui {

// WM_SIZE size types.
constexpr int kSizeRestored = 0;
constexpr int kSizeMinimized = 1;
constexpr int kSizeMaximized = 2;

struct LayoutViewEvents {
    // Replaces the close box's hiding; runs from the event loop after the
    // close event has returned, so it may destroy the window.
    std::function<void()> onClose;
    // Every size change and every minimise or restore, with the size type
    // (the window's WM_SIZE handler).
    std::function<void(int sizeType)> onSize;
};

std::unique_ptr<QWidget> CreateLayoutView(const std::string& title, std::span<platform::Control* const> controls,
                                          const CDaxLayout& layout, LayoutViewEvents events);

// The view's window rectangle as the layout counts it.
LayoutRect GetViewWindowRect(const QWidget* view, const CDaxLayout& layout);
// Moves and sizes the view to a window rectangle (SetWindowPos).
void SetViewWindowRect(QWidget* view, const CDaxLayout& layout, const LayoutRect& rect);
// The title bar on or off (WS_DLGFRAME).
void SetViewFrame(QWidget* view, bool on);
bool IsViewMinimized(const QWidget* view);
void MinimizeView(QWidget* view);
void RestoreView(QWidget* view);
void ShowLayoutView(QWidget* view, bool on);
void RaiseLayoutView(QWidget* view);
void FocusLayoutView(QWidget* view);

} // namespace ui
