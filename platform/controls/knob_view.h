#pragma once
// Draws a knob and its pointers; a left press jumps pointer 1 to the angle
// under the mouse, a drag follows it.

#include "platform/controls/knob_control.h"
#include "platform/controls/view_support.h"

#include <QWidget>

namespace platform {

class KnobView : public QWidget {
public:
    KnobView(KnobControl& model, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    KnobControl* Model() const { return static_cast<KnobControl*>(m_binding.Model()); }
    QPointF Offset(QPoint pos) const;
    ViewBinding m_binding;
};

} // namespace platform
