/*
 * Paints a knob and hands mouse events to its model. Nothing is changed here on a press or drag:
 * the model works out the value, its change notice comes back through the binding, and that asks
 * for a repaint. Painting and mouse input share the same centre, so a pointer is drawn at the
 * angle under the mouse.
 */
#include "platform/controls/knob_view.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace platform {

KnobView::KnobView(KnobControl& model, QWidget* parent) : QWidget(parent), m_binding(this, &model)
{
    // update() only schedules a paint, so several changes in a row can end in one.
    m_binding.SetOnChange([this](ControlChange) { update(); });
    m_binding.ApplyAll();
}

QPointF KnobView::Offset(QPoint pos) const
{
    // Taken from a QRectF because QRect::center() works in whole pixels: a width of 100 would give
    // 49 instead of 50.
    const QPointF c = QRectF(rect()).center();
    return QPointF(pos.x() - c.x(), pos.y() - c.y());
}

void KnobView::paintEvent(QPaintEvent*)
{
    KnobControl* m = Model();
    if (!m)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves 3 pixels at the edge: a widget of 100 by 60 gets radius 27. The floor of 2 keeps tiny
    // widgets drawable.
    const double radius = std::max(2.0, std::min(width(), height()) / 2.0 - 3.0);
    const QPointF c = QRectF(rect()).center();

    QRadialGradient g(c, radius);
    g.setColorAt(0.0, QColor(70, 70, 70));
    g.setColorAt(0.9, QColor(30, 30, 30));
    g.setColorAt(1.0, QColor(10, 10, 10));
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);
    // Grooves of a record.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(55, 55, 55), 1));
    // The step is at least 3 pixels, so grooves do not run together on a small knob.
    for (double r = radius * 0.35; r < radius * 0.95; r += std::max(3.0, radius / 10))
        p.drawEllipse(c, r, r);

    // Scale ticks of a partial knob.
    if (!m->IsWholeTurn() && m->GetAxis().TicksVisible()) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        for (int k = 0; k <= 10; ++k) {
            // Eleven ticks at tenths of the sweep, whatever divisions the axis has. From 135 over
            // 270 degrees they fall at 135, 162 and so on up to 405, which cos and sin take as 45.
            const double a = (m->StartAngle() + m->Sweep() * k / 10.0) * std::numbers::pi / 180.0;
            const QPointF d(std::cos(a), std::sin(a));
            p.drawLine(c + d * radius * 0.92, c + d * radius);
        }
    }

    // Backwards, so that pointer 1, the one the mouse moves, is painted on top.
    for (int i = m->PointerCount(); i >= 1; --i) {
        const SlidePointer& ptr = m->Pointer(i);
        if (!ptr.IsVisible())
            continue;
        const double a = m->AngleOfValue(ptr.Value()) * std::numbers::pi / 180.0;
        // Screen y points down, so the angle runs clockwise without a change of sign.
        const QPointF d(std::cos(a), std::sin(a));
        const QColor col = ToQColor(ptr.GetColor());
        if (ptr.Style() == 5) {
            // A wide mark on the rim.
            p.setPen(QPen(col, std::max(3.0, radius / 12), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + d * radius * 0.55, c + d * radius * 0.97);
        } else {
            p.setPen(QPen(col, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + d * radius * 0.15, c + d * radius * 0.97);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 150));
    p.drawEllipse(c, radius * 0.06 + 1, radius * 0.06 + 1);
}

void KnobView::mousePressEvent(QMouseEvent* e)
{
    if (KnobControl* m = Model()) {
        const QPointF d = Offset(e->pos());
        // The model gets both the widget position, for the mouse event, and the offset from the
        // centre, for the angle.
        m->UserPress(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y(), d.x(), d.y());
    }
}

void KnobView::mouseMoveEvent(QMouseEvent* e)
{
    if (KnobControl* m = Model()) {
        const QPointF d = Offset(e->pos());
        // Sent for every move; the model ignores it unless a left press began a drag.
        m->UserDrag(d.x(), d.y());
    }
}

void KnobView::mouseReleaseEvent(QMouseEvent* e)
{
    if (KnobControl* m = Model())
        m->UserRelease(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

// The second press of a double click arrives here and not in mousePressEvent, so it starts no
// drag.
void KnobView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (KnobControl* m = Model())
        m->UserDblClick(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

} // namespace platform
