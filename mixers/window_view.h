#pragma once
// A plain top-level Qt window showing a mixer window's control models, for
// windows whose full layout comes later. Controls without a geometry are
// stacked in a column.

#include <initializer_list>
#include <memory>
#include <string>

class QWidget;
namespace platform { class Control; }

std::unique_ptr<QWidget> CreateWindowView(const std::string& title,
                                          std::initializer_list<platform::Control*> controls);
void ShowWindowView(QWidget* view, bool on);
