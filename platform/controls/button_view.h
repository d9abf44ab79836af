#pragma once
// Draws a button, light or label and feeds mouse input to its model.

#include "platform/controls/button_control.h"
#include "platform/controls/view_support.h"

#include <QWidget>

namespace platform {

class ButtonView : public QWidget {
public:
    ButtonView(ButtonControl& model, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    ButtonControl* Model() const { return static_cast<ButtonControl*>(m_binding.Model()); }
    ViewBinding m_binding;
};

} // namespace platform
