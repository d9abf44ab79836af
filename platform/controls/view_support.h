#pragma once
// Helpers shared by the control views (Qt side only).

#include "platform/controls/color.h"
#include "platform/controls/control.h"
#include "platform/controls/picture.h"

#include <QColor>
#include <QImage>
#include <QMouseEvent>

class QWidget;

namespace platform {

// 1 left, 2 right, 4 middle; 0 for other buttons.
int MouseButtonCode(Qt::MouseButton button);
// 1 Shift, 2 Ctrl, 4 Alt.
int ModifierMask(Qt::KeyboardModifiers modifiers);
QColor ToQColor(Color c);
QImage ToQImage(const Picture& p);

// Keeps a widget's geometry, visibility, enabled state, font and tool tip in
// step with its model, and forgets the model when it is destroyed.
class ViewBinding {
public:
    ViewBinding(QWidget* widget, Control* model);
    Control* Model() const { return m_model; }
    // Called for every model change after the common ones are applied.
    void SetOnChange(std::function<void(ControlChange)> f) { m_onChange = std::move(f); }
    void ApplyAll();

private:
    void Apply(ControlChange what);

    QWidget* m_widget;
    Control* m_model;
    std::function<void(ControlChange)> m_onChange;
    ScopedConnection m_changed;
    ScopedConnection m_destroyed;
};

} // namespace platform
