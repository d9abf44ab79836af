/*
 * Paints a slide and turns mouse events into calls on its control. Track gives the strip along
 * which the pointers travel; FractionAt maps a position on it to an axis fraction, and the lambda
 * in paintEvent maps values back, so both must use the same end points. The mouse handlers change
 * only the model, and the repaint comes from the binding's change callback. Once the model is
 * destroyed, Model() is null and painting and mouse handling do nothing.
 */
#include "platform/controls/slide_view.h"
#include "platform/controls/c_locale_scale_draw.h"

#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>

#include <QPainter>
#include <algorithm>

namespace platform {

namespace {
constexpr int kThumb = 10;
constexpr int kScaleRoom = 28;
}

SlideView::SlideView(SlideControl& model, QWidget* parent) : QWidget(parent), m_binding(this, &model)
{
    // Set before ApplyAll so that the initial settings also request a repaint. The callback
    // ignores the kind of change, because a Look change has no widget property and shows only
    // through painting.
    m_binding.SetOnChange([this](ControlChange) { update(); });
    m_binding.ApplyAll();
}

// Leaves half a thumb plus 2 pixels at both ends so that a thumb at either extreme is not cut off:
// a horizontal slide 200 wide gets a track from x = 7 with width 186. Room for the scale is taken
// only if more than 8 pixels remain beside it, so a height of 37 reserves 28 and a height of 36
// reserves none. The size never drops below 1.
QRect SlideView::Track() const
{
    const SlideControl* m = Model();
    const bool horizontal = m ? m->IsHorizontal() : width() > height();
    const bool scale = m && m->GetAxis().TicksVisible();
    if (horizontal) {
        const int room = scale && height() > kScaleRoom + 8 ? kScaleRoom : 0;
        return QRect(kThumb / 2 + 2, 2, std::max(1, width() - kThumb - 4), std::max(1, height() - room - 4));
    }
    const int room = scale && width() > kScaleRoom + 8 ? kScaleRoom : 0;
    return QRect(room + 2, kThumb / 2 + 2, std::max(1, width() - room - 4), std::max(1, height() - kThumb - 4));
}

double SlideView::FractionAt(QPoint pos) const
{
    const SlideControl* m = Model();
    const QRect t = Track();
    double f;
    // Divides by the length minus 1 because the last pixel must give exactly 1: with left 7 and
    // width 186, x = 192 gives 185 / 185. The vertical form measures up from the bottom, since y
    // grows downwards while the axis minimum is at the bottom.
    if (m && m->IsHorizontal())
        f = double(pos.x() - t.left()) / std::max(1, t.width() - 1);
    else
        f = double(t.bottom() - pos.y()) / std::max(1, t.height() - 1);
    // A drag can leave the widget while the button is held; clamping keeps the pointer at the
    // nearer end.
    return std::clamp(f, 0.0, 1.0);
}

void SlideView::paintEvent(QPaintEvent*)
{
    SlideControl* m = Model();
    if (!m)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect t = Track();
    const bool horizontal = m->IsHorizontal();
    const Axis& axis = m->GetAxis();
    // The inverse of FractionAt: the same length minus 1 puts a pointer under the mouse that
    // placed it. Values outside the axis range are drawn at its ends.
    auto at = [&](double v) {
        const double f = std::clamp(axis.Fraction(v), 0.0, 1.0);
        return horizontal ? QPointF(t.left() + f * (t.width() - 1), t.center().y())
                          : QPointF(t.center().x(), t.bottom() - f * (t.height() - 1));
    };

    // Groove.
    QRectF groove = horizontal ? QRectF(t.left(), t.center().y() - 3, t.width(), 6)
                               : QRectF(t.center().x() - 3, t.top(), 6, t.height());
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(25, 25, 25));
    p.drawRect(groove);
    if (m->FillVisible()) {
        const QPointF end = at(m->Value());
        QRectF fill = horizontal ? QRectF(QPointF(t.left(), groove.top()), QPointF(end.x(), groove.bottom()))
                                 : QRectF(QPointF(groove.left(), end.y()), QPointF(groove.right(), t.bottom()));
        p.fillRect(fill.normalized(), ToQColor(m->FillColor()));
    }

    // Scale.
    if (axis.TicksVisible()) {
        CLocaleScaleDraw draw;
        QwtLinearScaleEngine engine;
        // An axis without a set number of divisions gets up to 5 major steps.
        const int divisions = axis.MajorDivisions() > 0 ? axis.MajorDivisions() : 5;
        const double lo = axis.GetMinimum(), hi = axis.GetMaximum();
        draw.setScaleDiv(engine.divideScale(std::min(lo, hi), std::max(lo, hi), divisions, 2));
        draw.enableComponent(QwtAbstractScaleDraw::Labels, axis.LabelsVisible());
        // Both size tests must match those in Track, which leaves room for the scale under exactly
        // these conditions.
        if (horizontal && height() > kScaleRoom + 8) {
            draw.setAlignment(QwtScaleDraw::BottomScale);
            draw.move(t.left(), t.bottom() + 2);
            // The same span that the pointers use, so that ticks and pointer positions line up.
            draw.setLength(t.width() - 1);
        } else if (!horizontal && width() > kScaleRoom + 8) {
            draw.setAlignment(QwtScaleDraw::LeftScale);
            draw.move(t.left() - 2, t.top());
            draw.setLength(t.height() - 1);
        } else {
            draw.enableComponent(QwtAbstractScaleDraw::Labels, false);
            draw.enableComponent(QwtAbstractScaleDraw::Ticks, false);
        }
        QFont f = font();
        // Qt reports a point size of -1 for a font sized in pixels; the floor of 6 covers that
        // case as well as very small fonts.
        f.setPointSize(std::max(6, f.pointSize() - 1));
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        draw.draw(&p, palette());
    }

    // Pointers, last on top so pointer 1 stays visible.
    for (int i = m->PointerCount(); i >= 1; --i) {
        const SlidePointer& ptr = m->Pointer(i);
        if (!ptr.IsVisible())
            continue;
        const QPointF c = at(ptr.Value());
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(ToQColor(ptr.GetColor()));
        // Pointer 1 gets the full thumb whatever its style; the others get it only with style 5
        // and are otherwise drawn as markers.
        if (ptr.Style() == 5 || i == 1) {
            QRectF thumb = horizontal ? QRectF(c.x() - kThumb / 2.0, t.top(), kThumb, t.height())
                                      : QRectF(t.left(), c.y() - kThumb / 2.0, t.width(), kThumb);
            p.drawRoundedRect(thumb, 2, 2);
        } else {
            // Markers: a triangle on the groove.
            QPolygonF tri;
            // The tip touches the groove at the pointer's value and the base lies on the edge of
            // the track, at the top for a horizontal slide and at the right for a vertical one.
            if (horizontal)
                tri << QPointF(c.x(), groove.top()) << QPointF(c.x() - 5, t.top()) << QPointF(c.x() + 5, t.top());
            else
                tri << QPointF(groove.right(), c.y()) << QPointF(t.right(), c.y() - 5) << QPointF(t.right(), c.y() + 5);
            p.drawPolygon(tri);
        }
    }

    // Drawn last and across the whole widget, so it lies over whatever is beneath it; Track sets
    // no space aside for it.
    if (!m->Caption().empty()) {
        QFont f = font();
        f.setPointSize(std::max(6, f.pointSize() - 1));
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignTop | Qt::AlignHCenter,
                   QString::fromStdString(m->Caption()));
    }
}

void SlideView::mousePressEvent(QMouseEvent* e)
{
    if (SlideControl* m = Model())
        m->UserPress(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y(), FractionAt(e->pos()));
}

void SlideView::mouseMoveEvent(QMouseEvent* e)
{
    // In a move event Qt's button() reports no button, so the held buttons must be tested instead.
    if (SlideControl* m = Model())
        if (e->buttons() & Qt::LeftButton)
            m->UserDrag(FractionAt(e->pos()));
}

void SlideView::mouseReleaseEvent(QMouseEvent* e)
{
    if (SlideControl* m = Model())
        m->UserRelease(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

void SlideView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends this event in place of a second press, so UserPress is not called and no pointer is
    // grabbed.
    SlideControl* m = Model();
    if (!m)
        return;
    m->UserDblClick(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

} // namespace platform
