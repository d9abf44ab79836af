#pragma once
// Makes a window's controls from its dialog template: BuildControls gives the
// window's control models (kept in the window's struct of controls) the
// starting state of their rows, BuildView lays out the window's plain view
// of them. A control without a row, a row without a control or a control of
// another kind than its row is a programming error and throws
// std::logic_error, so a table and its struct cannot drift apart.

#include "resources/dialog_template.h"

#include <functional>
#include <memory>
#include <span>
#include <string>

class QWidget;
namespace platform { class Control; }

namespace ui {

void BuildControls(const resources::DialogTemplate& dialog, std::span<platform::Control* const> controls);

// The title with '#' replaced by the deck letter ("A" for 0, "B" for 1).
std::string WindowTitle(const resources::DialogTemplate& dialog, int deck = -1);

// A top-level window (or a child of parent) showing the controls whose rows
// are in the view, laid out as the template says. onClose, when given,
// replaces the close box's default (hiding the window); it runs from the
// event loop after the close event has returned, so it may destroy the
// window.
std::unique_ptr<QWidget> BuildView(const resources::DialogTemplate& dialog,
                                   std::span<platform::Control* const> controls, int deck = -1,
                                   std::function<void()> onClose = {}, QWidget* parent = nullptr);

// Gives the keyboard focus to the window; nothing for null.
void FocusView(QWidget* view);
void ShowView(QWidget* view, bool on);

} // namespace ui
