#pragma once
// A plain top-level Qt window showing a mixer window's control models, for
// windows whose full layout comes later. Controls without a geometry are
// stacked in a column.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class QWidget;
namespace platform { class Control; }

// onClose, when given, replaces the close box's default (hiding the window);
// it runs from the event loop after the close event has returned, so it may
// destroy the window.
std::unique_ptr<QWidget> CreateWindowView(const std::string& title,
                                          std::initializer_list<platform::Control*> controls,
                                          std::function<void()> onClose = {});
// Gives the keyboard focus to the window.
void FocusWindowView(QWidget* view);
void ShowWindowView(QWidget* view, bool on);
