/*
 * Paints a ButtonControl with QPainter and passes the widget's mouse events to it. The view keeps
 * no state of its own: a change in the model schedules a repaint, and paintEvent reads everything
 * afresh. Mouse handlers do not repaint, since that follows from the model's notification.
 */
#include "platform/controls/button_view.h"

#include <QPainter>

namespace platform {

ButtonView::ButtonView(ButtonControl& model, QWidget* parent) : QWidget(parent), m_binding(this, &model)
{
    // update() only queues a paint, so several changes in a row can share one.
    m_binding.SetOnChange([this](ControlChange) { update(); });
    m_binding.ApplyAll();
}

void ButtonView::paintEvent(QPaintEvent*)
{
    ButtonControl* m = Model();
    if (!m)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = m->Value();
    QColor face = ToQColor(on ? m->OnColor() : m->OffColor());
    QColor text = ToQColor(on ? m->OnTextColor() : m->OffTextColor());
    if (!isEnabled())
        text = QColor(128, 128, 128);
    // Half a pixel inwards, so that a line one pixel wide falls on whole pixels and is not cut at
    // the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    switch (m->GetLook()) {
    case ButtonControl::Look::Light: {
        // The largest circle that fits, less a margin: a 40 by 20 widget gives r 39 by 19 and d =
        // 17.
        const double d = std::min(r.width(), r.height()) - 2.0;
        const QRectF led(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
        // The bright centre sits up and to the left, which makes the light look domed; a lit one
        // gets a stronger highlight.
        QRadialGradient g(led.center() - QPointF(d / 6, d / 6), d / 1.5);
        g.setColorAt(0.0, face.lighter(on ? 160 : 120));
        g.setColorAt(1.0, face);
        p.setBrush(g);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.drawEllipse(led);
        break;
    }
    case ButtonControl::Look::Label:
        p.fillRect(rect(), face);
        break;
    case ButtonControl::Look::PushButton: {
        p.setBrush(face);
        p.setPen(QPen(on ? QColor(30, 30, 30) : QColor(90, 90, 90), 1));
        p.drawRoundedRect(r, 3, 3);
        // A dark line under the top edge makes the button look pressed in.
        if (on) {
            p.setPen(QPen(QColor(0, 0, 0, 90), 2));
            p.drawLine(r.topLeft() + QPointF(2, 2), r.topRight() + QPointF(-2, 2));
        }
        break;
    }
    }

    const Picture& pic = on ? m->StateImageB() : m->StateImageA();
    if (m->PicturesVisible() && !pic.IsEmpty()) {
        QImage image = ToQImage(pic);
        // Fits the picture inside a two-pixel margin and keeps its shape: 50 by 50 in a 104 by 24
        // widget becomes 20 by 20.
        QSize s = image.size().scaled(size() - QSize(4, 4), Qt::KeepAspectRatio);
        if (s.width() > 0 && s.height() > 0) {
            QRect target(QPoint(0, 0), s);
            target.moveCenter(rect().center());
            p.drawImage(target, image);
        }
    }
    // Drawn last, so the caption lies over the picture. Lights show no caption.
    const QString caption = QString::fromStdString(m->Caption());
    if (!caption.isEmpty() && m->GetLook() != ButtonControl::Look::Light) {
        p.setPen(text);
        p.setFont(font());
        p.drawText(rect().adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, caption);
    }
}

void ButtonView::mousePressEvent(QMouseEvent* e)
{
    // The model decides what a press does, so the view passes on every button.
    if (ButtonControl* m = Model())
        m->UserMouseDown(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

void ButtonView::mouseReleaseEvent(QMouseEvent* e)
{
    if (ButtonControl* m = Model())
        m->UserMouseUp(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

void ButtonView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (ButtonControl* m = Model())
        m->UserDblClick(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

} // namespace platform
