#pragma once
// Draws a slide with its scale (Qwt) and pointers; left presses and drags
// move the nearest movable pointer.

#include "platform/controls/slide_control.h"
#include "platform/controls/view_support.h"

#include <QWidget>

namespace platform {

class SlideView : public QWidget {
public:
    SlideView(SlideControl& model, QWidget* parent);

    // Axis fraction at a widget position, and the track it lies on.
    double FractionAt(QPoint pos) const;
    QRect Track() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    SlideControl* Model() const { return static_cast<SlideControl*>(m_binding.Model()); }
    ViewBinding m_binding;
};

} // namespace platform
