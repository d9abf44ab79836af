#include "platform/controls/graph3d_view.h"

#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QValue3DAxis>

#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <cmath>
#include <QVBoxLayout>

using namespace QtDataVisualization;

namespace platform {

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

Graph3DView::Graph3DView(Graph3DControl& model, QWidget* parent) : QWidget(parent), m_binding(this, &model)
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
    m_surface = new Q3DSurface;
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
    // Our X and Y lie on the floor; our Z is the height.
    m_surface->axisX()->setRange(float(m->XAxis().GetMinimum()), float(m->XAxis().GetMaximum()));
    m_surface->axisZ()->setRange(float(m->YAxis().GetMinimum()), float(m->YAxis().GetMaximum()));
    m_surface->axisY()->setRange(float(m->ZAxis().GetMinimum()), float(m->ZAxis().GetMaximum()));
    m_surface->activeTheme()->setBackgroundColor(ToQColor(m->PlotAreaColor()));
    m_surface->activeTheme()->setWindowColor(ToQColor(m->PlotAreaColor()));
    m_series->setVisible(m->PlotVisible());
    const Graph3DControl::View& v = m->GetView();
    m_surface->scene()->activeCamera()->setCameraPosition(float(v.longitude), float(v.latitude),
                                                          float(100.0 / std::max(0.1, v.distance)));
    m_surface->scene()->activeCamera()->setTarget(QVector3D(float(v.x), float(v.z), float(v.y)));
    if (data) {
        const auto& s = m->Surface();
        auto* array = new QSurfaceDataArray;
        const std::size_t columns = s.size();
        const std::size_t rows = columns ? s.front().size() : 0;
        array->reserve(int(rows));
        const double floor = m->ZAxis().GetMinimum();
        for (std::size_t j = 0; j < rows; ++j) {
            auto* row = new QSurfaceDataRow(int(columns));
            for (std::size_t i = 0; i < columns; ++i)
                (*row)[int(i)].setPosition(QVector3D(float(i), float(HeightForDrawing(s[i][j], floor)), float(j)));
            array->append(row);
        }
        m_series->dataProxy()->resetArray(array);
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
    // The view has no meta-object of its own, so it is found by its type.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        auto* view = dynamic_cast<Graph3DView*>(child);
        if (!view || !view->isVisible())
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
