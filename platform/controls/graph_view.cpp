/*
 * Mirrors a graph model into Qwt items and turns mouse events on the canvas into calls on the
 * model. Model changes arrive through the binding and lead to Sync, which sets up axes, curves and
 * markers and then replots once. Curve and marker i stand for plot and cursor i + 1. A drag goes
 * the other way: eventFilter finds the cursor, converts pixels to axis units and asks the model to
 * move it. The number of axis divisions is fitted again whenever the canvas size or the font
 * changes, since both decide which labels have room.
 */
#include "platform/controls/graph_view.h"

#include "platform/controls/c_locale_scale_draw.h"
#include "platform/controls/qwt_series_store_fix.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Pixels either side of a cursor line that still count as a hit, so the band is 11 pixels wide.
constexpr int kReach = 5;
// Qwt's own choice of major divisions when the model leaves it open.
constexpr int kDefaultMajor = 8;
// Least room between two neighbouring labels: a digit's width across, a
// few pixels up and down.
constexpr int kLabelGapUpDown = 3;
} // namespace

GraphView::GraphView(GraphControl& model, QWidget* parent) : QwtPlot(parent), m_binding(this, &model)
{
    // Sync changes many properties in a row and calls replot() itself at the end.
    setAutoReplot(false);
    setAxisScaleDraw(QwtPlot::xBottom, new CLocaleScaleDraw);
    setAxisScaleDraw(QwtPlot::yLeft, new CLocaleScaleDraw);
    // Mouse and resize events of the plotting area go to the canvas, a child widget, so they are
    // caught with a filter.
    canvas()->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, which is all a drag needs.
    canvas()->setMouseTracking(false);
    m_binding.SetOnChange([this](ControlChange what) {
        if (what == ControlChange::Data || what == ControlChange::Look)
            Sync(what == ControlChange::Data);
    });
    m_binding.ApplyAll();
    // The model may already hold data when the view is made, so the samples are copied once here.
    Sync(true);
}

GraphView::~GraphView() = default;

// Brings the Qwt items in line with the model. With data false the curves keep their samples and
// only axes, looks and cursors are refreshed, which spares copying long plots for a change of
// colour.
void GraphView::Sync(bool data)
{
    GraphControl* m = Model();
    if (!m)
        return;
    auto applyAxis = [this](int id, const platform::Axis& a) {
        // A log scale cannot show zero or less, so a range such as 0 to 10 is drawn linear even
        // when the axis asks for log.
        const bool log = a.IsLog() && a.GetMinimum() > 0.0 && a.GetMaximum() > 0.0;
        // The engine in place tells which scale is in use, so no separate flag has to be kept in
        // step.
        const bool wasLog = dynamic_cast<QwtLogScaleEngine*>(axisScaleEngine(id)) != nullptr;
        if (log != wasLog) {
            if (log)
                setAxisScaleEngine(id, new QwtLogScaleEngine);
            else
                setAxisScaleEngine(id, new QwtLinearScaleEngine);
        }
        // A step of 0 lets Qwt choose the step from the greatest number of major divisions.
        setAxisScale(id, a.GetMinimum(), a.GetMaximum(), 0.0);
        enableAxis(id, a.TicksVisible() || a.LabelsVisible());
        // Comes last because the fit depends on the engine and on whether the axis is enabled,
        // both set above.
        FitMajorDivisions(id);
    };
    applyAxis(QwtPlot::xBottom, m->XAxis());
    applyAxis(QwtPlot::yLeft, m->YAxis());
    setCanvasBackground(ToQColor(m->PlotAreaColor()));

    // The model only ever adds plots, so curves are added and never taken away. Once attached, a
    // curve is deleted by the plot.
    while (static_cast<int>(m_curves.size()) < m->PlotCount()) {
        auto* curve = new QwtPlotCurve;
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, false);
        curve->attach(this);
        m_curves.push_back(curve);
    }
    for (int i = 0; i < m->PlotCount(); ++i) {
        GraphPlot& plot = m->Plot(i + 1);
        QwtPlotCurve* curve = m_curves[static_cast<std::size_t>(i)];
        curve->setVisible(plot.IsVisible());
        const QColor colour = ToQColor(plot.GetColor());
        curve->setPen(QPen(colour, plot.LineWidth()));
        switch (plot.GetStyle()) {
        case GraphPlot::Style::Line: curve->setStyle(QwtPlotCurve::Lines); break;
        case GraphPlot::Style::Bars: curve->setStyle(QwtPlotCurve::Sticks); break;
        case GraphPlot::Style::Steps: curve->setStyle(QwtPlotCurve::Steps); break;
        case GraphPlot::Style::Points: curve->setStyle(QwtPlotCurve::Dots); break;
        }
        if (plot.GetStyle() == GraphPlot::Style::Bars) {
            // Bars take most of their share of the width, as a spectrum shows.
            const double span = m->XAxis().GetMaximum() - m->XAxis().GetMinimum();
            // Assumes bars one axis unit apart, hence span + 1 bars: an axis from 0 to 9 on a
            // canvas 400 pixels wide gives 0.7 * 400 / 10 = 28 pixels. The pen is never thinner
            // than 4 pixels or the plot's own line width.
            const int share = span > 0.0 ? static_cast<int>(0.7 * canvas()->width() / (span + 1.0)) : 0;
            // The flat cap keeps such a wide pen from reaching past the ends of the bar.
            curve->setPen(QPen(colour, std::max({plot.LineWidth(), 4, share}), Qt::SolidLine, Qt::FlatCap));
        }
        curve->setBrush(plot.Filled() ? QBrush(colour) : QBrush());
        // Bars and fills start from the axis minimum, not from zero, so they also stand on the
        // axis when the range is, say, 20 to 30.
        curve->setBaseline(m->YAxis().GetMinimum());
        if (data) {
            const auto& y = plot.Data();
            QVector<QPointF> points;
            points.reserve(static_cast<int>(y.size()));
            // With first 2 and increment 0.5, point 3 lies at x = 3.5.
            for (std::size_t k = 0; k < y.size(); ++k)
                points.append(QPointF(plot.XFirst() + plot.XIncrement() * double(k), y[k]));
            curve->setSamples(points);
        }
    }

    while (static_cast<int>(m_markers.size()) < m->CursorCount()) {
        auto* marker = new QwtPlotMarker;
        // Above the curves, which keep Qwt's lower default, so a cursor is not hidden by data.
        marker->setZ(50);
        marker->attach(this);
        m_markers.push_back(marker);
    }
    for (int i = 0; i < m->CursorCount(); ++i) {
        GraphCursor& c = m->Cursor(i + 1);
        QwtPlotMarker* marker = m_markers[static_cast<std::size_t>(i)];
        marker->setVisible(c.IsVisible());
        marker->setValue(c.X(), c.Y());
        marker->setLinePen(QPen(ToQColor(c.GetColor()), 1));
        switch (c.GetStyle()) {
        case GraphCursor::Style::Crosshair: marker->setLineStyle(QwtPlotMarker::Cross); break;
        case GraphCursor::Style::X: marker->setLineStyle(QwtPlotMarker::VLine); break;
        case GraphCursor::Style::Y: marker->setLineStyle(QwtPlotMarker::HLine); break;
        case GraphCursor::Style::Point: marker->setLineStyle(QwtPlotMarker::NoLine); break;
        }
        // The marker owns its symbol and deletes the old one when another is set, so a new one can
        // be made on each pass.
        if (c.GetStyle() == GraphCursor::Style::Point)
            marker->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(ToQColor(c.GetColor())), QPen(Qt::black), QSize(8, 8)));
        else
            marker->setSymbol(nullptr);
    }
    replot();
}

// Any id other than xBottom gives the y axis; nullptr when there is no model.
const platform::Axis* GraphView::ModelAxis(int id) const
{
    GraphControl* m = Model();
    return !m ? nullptr : id == QwtPlot::xBottom ? &m->XAxis() : &m->YAxis();
}

// Tries division counts from wanted downwards, lays out the labels each would give and returns the
// first count at which no two neighbours touch.
int GraphView::MajorRoom(int id, int wanted) const
{
    const platform::Axis* a = ModelAxis(id);
    const bool horizontal = id == QwtPlot::xBottom;
    const int length = horizontal ? canvas()->width() : canvas()->height();
    // Ordered here so that an axis with minimum and maximum swapped is measured the same way.
    const double lo = a ? std::min(a->GetMinimum(), a->GetMaximum()) : 0.0;
    const double hi = a ? std::max(a->GetMinimum(), a->GetMaximum()) : 0.0;
    // With no length, no labels or an empty range there is nothing to measure, so the wish is
    // granted as it is.
    if (length <= 0 || !axisEnabled(id) || !axisScaleDraw(id)->hasComponent(QwtAbstractScaleDraw::Labels) ||
        !(lo < hi))
        return wanted;
    const QFontMetrics metrics(axisWidget(id)->font());
    const int gap = horizontal ? metrics.horizontalAdvance(QLatin1Char('0')) : kLabelGapUpDown;
    QwtScaleMap map;
    // The engine's own transformation places the ticks as they will be drawn, so log axes are
    // measured correctly too.
    map.setTransformation(axisScaleEngine(id)->transformation());
    map.setScaleInterval(lo, hi);
    // Runs from 0 upwards on both axes; only distances between ticks matter, not their direction.
    map.setPaintInterval(0.0, length);
    // Fewer divisions until every label keeps clear of its neighbour; the
    // range itself stays as the model set it.
    for (int n = wanted; n > 1; --n) {
        const QList<double> ticks =
            axisScaleEngine(id)->divideScale(lo, hi, n, axisMaxMinor(id), 0.0).ticks(QwtScaleDiv::MajorTick);
        bool fits = true;
        double lastAt = 0.0, lastHalf = 0.0;
        for (int i = 0; i < ticks.size() && fits; ++i) {
            const QString text = axisScaleDraw(id)->label(ticks[i]).text();
            const double half = 0.5 * (horizontal ? metrics.horizontalAdvance(text) : metrics.height());
            const double at = map.transform(ticks[i]);
            // Labels are centred on their ticks. Two labels 30 pixels wide with a digit of 8 need
            // 15 + 15 + 8 = 38 pixels between ticks; exactly 38 still fits.
            if (i > 0 && std::abs(at - lastAt) < lastHalf + half + gap)
                fits = false;
            lastAt = at;
            lastHalf = half;
        }
        if (fits)
            return n;
    }
    // One division is the floor and is returned without a test.
    return 1;
}

void GraphView::FitMajorDivisions(int id)
{
    const platform::Axis* a = ModelAxis(id);
    // Starts from the model's number each time, not from the present one, so divisions dropped in
    // a small window come back when it grows.
    const int n = MajorRoom(id, a && a->MajorDivisions() > 0 ? a->MajorDivisions() : kDefaultMajor);
    if (axisMaxMajor(id) != n)
        setAxisMaxMajor(id, n);
}

void GraphView::showEvent(QShowEvent* event)
{
    QwtPlot::showEvent(event);
    // Scales changed while hidden ask for no new layout, which would leave
    // the axes the width of their old labels, cutting the new ones off.
    updateAxes();
    // After updateAxes, so that the layout measures the new scales.
    updateLayout();
}

void GraphView::changeEvent(QEvent* event)
{
    QwtPlot::changeEvent(event);
    // The layout scales the font with the window: the labels change size.
    if (event->type() == QEvent::FontChange)
        FitAxes();
}

void GraphView::FitAxes()
{
    // The room for labels is known once the layout has sized the canvas.
    const int x = axisMaxMajor(QwtPlot::xBottom), y = axisMaxMajor(QwtPlot::yLeft);
    FitMajorDivisions(QwtPlot::xBottom);
    FitMajorDivisions(QwtPlot::yLeft);
    // A replot may change the label widths and so resize the canvas, which leads back here through
    // eventFilter; stopping when both counts are unchanged ends that round.
    if (axisMaxMajor(QwtPlot::xBottom) != x || axisMaxMajor(QwtPlot::yLeft) != y)
        replot();
}

QPointF GraphView::ToAxes(QPoint pos) const
{
    return QPointF(canvasMap(QwtPlot::xBottom).invTransform(pos.x()), canvasMap(QwtPlot::yLeft).invTransform(pos.y()));
}

// Inverse of ToAxes, apart from rounding to whole pixels.
QPoint GraphView::ToCanvas(double x, double y) const
{
    return QPoint(int(std::lround(canvasMap(QwtPlot::xBottom).transform(x))),
                  int(std::lround(canvasMap(QwtPlot::yLeft).transform(y))));
}

int GraphView::CursorAt(QPoint pos) const
{
    GraphControl* m = Model();
    if (!m)
        return 0;
    // Where cursors overlap, the lowest number wins.
    for (int i = 1; i <= m->CursorCount(); ++i) {
        GraphCursor& c = m->Cursor(i);
        // The same conditions as in UserMoveCursor, so a cursor that would refuse to move is not
        // picked up.
        if (!c.IsVisible() || !c.IsMovable())
            continue;
        const QPoint at = ToCanvas(c.X(), c.Y());
        const bool nearX = std::abs(at.x() - pos.x()) <= kReach;
        const bool nearY = std::abs(at.y() - pos.y()) <= kReach;
        switch (c.GetStyle()) {
        case GraphCursor::Style::X: if (nearX) return i; break;
        case GraphCursor::Style::Y: if (nearY) return i; break;
        // A crosshair can be caught anywhere along either line, while a point needs the mouse near
        // it in both directions.
        case GraphCursor::Style::Crosshair: if (nearX || nearY) return i; break;
        case GraphCursor::Style::Point: if (nearX && nearY) return i; break;
        }
    }
    return 0;
}

bool GraphView::eventFilter(QObject* watched, QEvent* event)
{
    GraphControl* m = Model();
    // Only refits the labels; the event still goes on to QwtPlot below.
    if (watched == canvas() && event->type() == QEvent::Resize)
        FitAxes();
    auto* e = dynamic_cast<QMouseEvent*>(event);
    if (watched != canvas() || !m || !e)
        return QwtPlot::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m->UserMouseDown(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
        // The model has been told of the press first, so the search sees the cursors as they stand
        // after that call.
        if (e->button() == Qt::LeftButton && m->IsEnabled())
            m_dragging = CursorAt(e->pos());
        // True keeps the event from reaching the canvas itself.
        return true;
    case QEvent::MouseMove:
        if (m_dragging) {
            const QPointF v = ToAxes(e->pos());
            // The model has the last word: it may ignore the move or hold one coordinate. The
            // marker follows through the change notice, not from here.
            m->UserMoveCursor(m_dragging, v.x(), v.y());
        }
        return true;
    case QEvent::MouseButtonRelease:
        // Releasing another button leaves a left drag running.
        if (e->button() == Qt::LeftButton)
            m_dragging = 0;
        m->UserMouseUp(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
        return true;
    // Qt sends the second press of a double click as this event, so it starts no drag.
    case QEvent::MouseButtonDblClick:
        m->UserDblClick(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
        return true;
    default:
        return QwtPlot::eventFilter(watched, event);
    }
}

} // namespace platform
