/*
 * Paints a row of on/off lights and hands mouse presses, releases and double clicks to the model.
 * The model's list of changed lights is turned into a region of their rectangles, and painting
 * uses the same rectangle function to skip lights outside that region. A change reported through
 * the binding repaints the whole widget instead.
 */
#include "platform/controls/led_strip_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace platform {

LedStripView::LedStripView(LedStrip& model, QWidget* parent) : QWidget(parent), m_binding(this, &model)
{
    // Qt no longer clears the background, so paintEvent must cover each exposed pixel itself;
    // hence the black fills there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_binding.SetOnChange([this](ControlChange) { update(); });
    m_lights = model.LightsChanged.Connect([this](const std::vector<int>& changed) {
        QRegion dirty;
        for (int i : changed)
            dirty += LightRect(i);
        update(dirty);
    });
    m_binding.ApplyAll();
}

QRect LedStripView::LightRect(int index) const
{
    const LedStrip* m = Model();
    const int n = m ? m->Count() : 0;
    if (n <= 0 || index < 0 || index >= n)
        return QRect();
    // Lights share the width evenly; the edges are rounded so that
    // neighbours meet without gaps or overlaps.
    const int x0 = int((long long)width() * index / n);
    // Width 100 with 3 lights gives edges 0, 33, 66 and 100. With more lights than pixels both
    // edges can coincide, and the light still gets one pixel, shared with a neighbour.
    const int x1 = int((long long)width() * (index + 1) / n);
    return QRect(x0, 0, std::max(1, x1 - x0), height());
}

void LedStripView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    LedStrip* m = Model();
    if (!m || m->Count() == 0) {
        p.fillRect(e->rect(), QColor(0, 0, 0));
        m_painted = 0;
        return;
    }
    const QColor on = ToQColor(m->OnColor());
    const QColor off = ToQColor(m->OffColor());
    const QColor gap(0, 0, 0);
    int painted = 0;
    const QRegion region = e->region();
    for (int i = 0; i < m->Count(); ++i) {
        const QRect r = LightRect(i);
        if (!region.intersects(r))
            continue;
        ++painted;
        p.fillRect(r, gap);
        QRect light = r;
        // A light at most 2 pixels wide fills its whole slot, as the black border would leave
        // little or nothing of it.
        if (r.width() > 2)
            light.adjust(0, 1, -1, -1);
        p.fillRect(light, m->IsOn(i) ? on : off);
    }
    m_painted = painted;
}

void LedStripView::mousePressEvent(QMouseEvent* e)
{
    if (LedStrip* m = Model())
        m->UserMouseDown(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

void LedStripView::mouseReleaseEvent(QMouseEvent* e)
{
    if (LedStrip* m = Model())
        m->UserMouseUp(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

void LedStripView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (LedStrip* m = Model())
        m->UserDblClick(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
}

} // namespace platform
