#include "platform/controls/graph3d_view.h"

#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QValue3DAxis>

#include <QMouseEvent>
#include <QVBoxLayout>

using namespace QtDataVisualization;

namespace platform {

Graph3DView::Graph3DView(Graph3DControl& model, QWidget* parent) : QWidget(parent), m_binding(this, &model)
{
    m_surface = new Q3DSurface;
    m_series = new QSurface3DSeries;
    m_series->setDrawMode(QSurface3DSeries::DrawSurface);
    m_series->setFlatShadingEnabled(false);
    m_surface->addSeries(m_series);
    m_surface->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    m_surface->installEventFilter(this);
    QWidget* container = QWidget::createWindowContainer(m_surface, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
    m_binding.SetOnChange([this](ControlChange what) {
        if (what == ControlChange::Data || what == ControlChange::Look)
            Sync(what == ControlChange::Data);
    });
    m_binding.ApplyAll();
    Sync(true);
}

Graph3DView::~Graph3DView() = default;

void Graph3DView::Sync(bool data)
{
    Graph3DControl* m = Model();
    if (!m)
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
        for (std::size_t j = 0; j < rows; ++j) {
            auto* row = new QSurfaceDataRow(int(columns));
            for (std::size_t i = 0; i < columns; ++i)
                (*row)[int(i)].setPosition(QVector3D(float(i), float(s[i][j]), float(j)));
            array->append(row);
        }
        m_series->dataProxy()->resetArray(array);
    }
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
