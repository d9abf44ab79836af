#include "platform/controls/graph3d_view.h"

#include "platform/thread/thread.h"

#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QValue3DAxis>

#include <QtDataVisualization/qutils.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace QtDataVisualization;

namespace platform {

namespace {

Graph3DView::DrawOptions g_drawOptions;

// A draw is let through when the slack is at least this many times the
// expected draw time plus the margin, and at least the least slack: a draw
// whose time is hard to foresee (a loaded machine) then starts just after
// the work it must not delay, where the slack is largest.
constexpr double kSlackPerDrawMs = 1.25;
constexpr double kSlackMarginMs = 2.0;
constexpr double kLeastSlackMs = 35.0;
// Draws take at most about a quarter of the thread: the next one starts no
// sooner than this many expected draw times after the last one ended.
constexpr double kSpacingPerDrawMs = 3.0;
// A draw held back tries again this often, and goes ahead after this long
// whatever the slack, so that the picture never stands still for long.
constexpr int kRetryMs = 2;
constexpr qint64 kLongestHoldMs = 500;

} // namespace

// The surface window: it times its own draws, and holds a draw back while
// it would not fit in the slack the model gives.
class Graph3DView::Surface : public Q3DSurface {
public:
    Surface(const QSurfaceFormat& format, Graph3DView& view) : Q3DSurface(&format), m_view(view) {}
    DrawStats stats;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || !isExposed())
            return Q3DSurface::event(event);
        if (m_view.m_options.holdBack && HoldBack())
            return true;
        bool handled = false;
        Timed([&] { handled = Q3DSurface::event(event); });
        return handled;
    }

    // The library draws at once when the window is exposed (shown, uncovered,
    // its size changed): that draw waits for the slack like any other, and a
    // held one is drawn by the retry.
    void exposeEvent(QExposeEvent* event) override
    {
        if (!isExposed())
            return Q3DSurface::exposeEvent(event);
        if (m_view.m_options.holdBack && HoldBack())
            return;
        Timed([&] { Q3DSurface::exposeEvent(event); });
        // That first draw after a show only takes the window's size, and a
        // draw the library asked for while the window was hidden (the
        // offscreen one, or new data) was dropped: it asks for none again
        // until that one is done, so the window would stay blank. The
        // picture comes with an update of our own.
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
    }

private:
    template <typename Draw>
    void Timed(Draw draw)
    {
        QElapsedTimer timer;
        timer.start();
        draw();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        ++stats.draws;
        stats.totalMs += ms;
        stats.lastMs = ms;
        stats.longestMs = std::max(stats.longestMs, ms);
        // The first draw builds the shaders; the estimate forgets it soon.
        m_estimateMs = stats.draws == 1 ? ms : 0.7 * m_estimateMs + 0.3 * ms;
        m_lastDraw.start();
    }

    bool HoldBack()
    {
        bool wait = false;
        int retryMs = kRetryMs;
        if (m_lastDraw.isValid()) {
            const double spacing = kSpacingPerDrawMs * m_estimateMs - static_cast<double>(m_lastDraw.elapsed());
            if (spacing > 0.0) {
                wait = true;
                retryMs = std::max(kRetryMs, static_cast<int>(std::ceil(spacing)));
            }
        }
        const Graph3DControl* m = m_view.Model();
        if (!wait && m &&
            m->DrawSlackMs() < std::max(kLeastSlackMs, kSlackPerDrawMs * m_estimateMs + kSlackMarginMs))
            wait = true;
        if (!wait) {
            m_holding = false;
            return false;
        }
        if (!m_holding) {
            m_holding = true;
            m_heldFor.start();
            ++stats.heldBack;
        }
        if (m_heldFor.elapsed() >= kLongestHoldMs) {
            m_holding = false;
            return false;
        }
        // The library asks for no further update while this one is pending,
        // so the retry is ours to post.
        if (!m_retryArmed) {
            m_retryArmed = true;
            QTimer::singleShot(retryMs, Qt::PreciseTimer, this, [this] {
                m_retryArmed = false;
                QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
            });
        }
        return true;
    }

    Graph3DView& m_view;
    double m_estimateMs = 0.0;
    QElapsedTimer m_lastDraw;
    QElapsedTimer m_heldFor;
    bool m_holding = false;
    bool m_retryArmed = false;
};

void Graph3DView::SetDrawOptions(const DrawOptions& options)
{
    g_drawOptions = options;
}

bool Graph3DView::OpenGLAvailable()
{
    // Data Visualization needs OpenGL 2.1 and ends the process without it.
    static const bool available = [] {
        QOpenGLContext context;
        if (!context.create())
            return false;
        const QPair<int, int> v = context.format().version();
        return v.first > 2 || (v.first == 2 && v.second >= 1);
    }();
    return available;
}

Graph3DView::Graph3DView(Graph3DControl& model, QWidget* parent)
    : QWidget(parent), m_binding(this, &model), m_options(g_drawOptions)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!OpenGLAvailable()) {
        // The model still works; only the picture is missing.
        auto* note = new QLabel(QStringLiteral("The 3D graph needs OpenGL 2.1"), this);
        note->setAlignment(Qt::AlignCenter);
        layout->addWidget(note);
        m_binding.ApplyAll();
        return;
    }
    // Multisampling about doubles each draw of the software renderer, and
    // the library asks for 8 samples unless given a format of its own.
    QSurfaceFormat format = qDefaultSurfaceFormat(m_options.samples > 0);
    format.setSamples(m_options.samples);
    m_surface = new Surface(format, *this);
    // The software renderer's threads, made with the context, would run at
    // normal while the interface thread, a step above, waits for them in
    // every draw.
    RaiseThreadsNamed("llvmpipe");
    // The window has no use for picking points: no selection pass, pointer or label.
    if (!m_options.selection)
        m_surface->setSelectionMode(QAbstract3DGraph::SelectionNone);
    m_series = new QSurface3DSeries;
    m_series->setDrawMode(QSurface3DSeries::DrawSurface);
    m_series->setFlatShadingEnabled(false);
    m_surface->addSeries(m_series);
    m_surface->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    m_surface->installEventFilter(this);
    QWidget* container = QWidget::createWindowContainer(m_surface, this);
    layout->addWidget(container);
    m_binding.SetOnChange([this](ControlChange what) {
        if (what == ControlChange::Data || what == ControlChange::Look)
            Sync(what == ControlChange::Data);
    });
    m_binding.ApplyAll();
    Sync(true);
}

Graph3DView::~Graph3DView() = default;

const Graph3DView::DrawStats& Graph3DView::Stats() const
{
    static const DrawStats none;
    return m_surface ? m_surface->stats : none;
}

std::vector<Graph3DView*> Graph3DView::ViewsIn(QWidget* window)
{
    // The view has no meta-object of its own, so it is found by its type.
    std::vector<Graph3DView*> views;
    if (auto* self = dynamic_cast<Graph3DView*>(window))
        views.push_back(self);
    for (QWidget* child : window->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<Graph3DView*>(child))
            views.push_back(view);
    return views;
}

double Graph3DView::HeightForDrawing(double height, double floor)
{
    // A level that is not a number (a silent deck on a log scale) lies on
    // the floor rather than tearing a hole in the surface.
    return std::isfinite(height) ? height : floor;
}

void Graph3DView::Sync(bool data)
{
    Graph3DControl* m = Model();
    if (!m || !m_surface)
        return;
    // Each setter is called only with a change: a new range rebuilds the
    // axis labels, a new colour the theme.
    auto range = [](QValue3DAxis* axis, const Axis& from) {
        const float lo = float(from.GetMinimum()), hi = float(from.GetMaximum());
        if (axis->min() != lo || axis->max() != hi)
            axis->setRange(lo, hi);
    };
    // Our X and Y lie on the floor; our Z is the height.
    range(m_surface->axisX(), m->XAxis());
    range(m_surface->axisZ(), m->YAxis());
    range(m_surface->axisY(), m->ZAxis());
    const QColor area = ToQColor(m->PlotAreaColor());
    Q3DTheme* theme = m_surface->activeTheme();
    if (theme->backgroundColor() != area)
        theme->setBackgroundColor(area);
    if (theme->windowColor() != area)
        theme->setWindowColor(area);
    if (m_series->isVisible() != m->PlotVisible())
        m_series->setVisible(m->PlotVisible());
    const Graph3DControl::View& v = m->GetView();
    Q3DCamera* camera = m_surface->scene()->activeCamera();
    const float x = float(v.longitude), y = float(v.latitude), zoom = float(100.0 / std::max(0.1, v.distance));
    if (camera->xRotation() != x || camera->yRotation() != y || camera->zoomLevel() != zoom)
        camera->setCameraPosition(x, y, zoom);
    const QVector3D target(float(v.x), float(v.z), float(v.y));
    if (camera->target() != target)
        camera->setTarget(target);
    if (data)
        m_dataPending = true;
    // A hidden view takes its data when it is shown again.
    if (m_dataPending && isVisible())
        SyncData();
}

void Graph3DView::SyncData()
{
    Graph3DControl* m = Model();
    if (!m || !m_surface)
        return;
    m_dataPending = false;
    const auto& s = m->Surface();
    const int columns = int(s.size());
    const int rows = columns ? int(s.front().size()) : 0;
    // The proxy keeps the array we gave it last; while its shape holds it is
    // refilled in place and handed back, which the proxy takes as a reset.
    QSurfaceDataArray* array = m_array;
    const bool same = m_options.reuseData && array && array == m_series->dataProxy()->array() &&
                      array->size() == rows && (rows == 0 || array->front()->size() == columns);
    if (!same) {
        array = new QSurfaceDataArray;
        array->reserve(rows);
        for (int j = 0; j < rows; ++j)
            array->append(new QSurfaceDataRow(columns));
    }
    const double floor = m->ZAxis().GetMinimum();
    for (int j = 0; j < rows; ++j) {
        QSurfaceDataItem* row = (*array)[j]->data();
        for (int i = 0; i < columns; ++i)
            row[i].setPosition(QVector3D(float(i), float(HeightForDrawing(s[std::size_t(i)][std::size_t(j)], floor)),
                                         float(j)));
    }
    m_series->dataProxy()->resetArray(array);
    m_array = array;
}

void Graph3DView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_dataPending)
        SyncData();
}

void Graph3DView::Prepare()
{
    if (!m_surface)
        return;
    SyncData();
    // Without data the series draws nothing and its shaders stay unbuilt:
    // a flat stand-in is drawn, then taken away again.
    QSurfaceDataProxy* proxy = m_series->dataProxy();
    const bool empty = proxy->rowCount() < 2 || proxy->columnCount() < 2;
    if (empty) {
        auto* array = new QSurfaceDataArray;
        for (int j = 0; j < 2; ++j) {
            auto* row = new QSurfaceDataRow(2);
            for (int i = 0; i < 2; ++i)
                (*row)[i].setPosition(QVector3D(float(i), 0.0f, float(j)));
            array->append(row);
        }
        proxy->resetArray(array);
    }
    const bool visible = m_series->isVisible();
    m_series->setVisible(true);
    (void)m_surface->renderToImage(0, size().isEmpty() ? QSize(64, 64) : size());
    m_series->setVisible(visible);
    if (empty) {
        proxy->resetArray(new QSurfaceDataArray);
        m_array = nullptr;
        m_dataPending = true;
    }
}

QImage Graph3DView::Render() const
{
    if (!m_surface || !m_surface->isVisible())
        return QImage();
    return m_surface->renderToImage(0, size());
}

QImage Graph3DView::Grab(QWidget* window)
{
    // A plain grab leaves the OpenGL windows of the surfaces empty: their
    // own renderings are painted in.
    QImage image = window->grab().toImage();
    QPainter painter(&image);
    for (Graph3DView* view : ViewsIn(window)) {
        if (!view->isVisible())
            continue;
        const QImage surface = view->Render();
        if (!surface.isNull())
            painter.drawImage(QRect(view->mapTo(window, QPoint(0, 0)), view->size()), surface);
    }
    return image;
}

bool Graph3DView::eventFilter(QObject* watched, QEvent* event)
{
    Graph3DControl* m = Model();
    auto* e = dynamic_cast<QMouseEvent*>(event);
    if (watched == m_surface && m && e) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m->UserMouseDown(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
            break;
        case QEvent::MouseButtonRelease:
            m->UserMouseUp(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
            break;
        case QEvent::MouseButtonDblClick:
            m->UserDblClick(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace platform
