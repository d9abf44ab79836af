#pragma once
// Draws a 2D graph with Qwt; the user drags cursors with the left button.

#include "platform/controls/graph_control.h"
#include "platform/controls/view_support.h"

#include "platform/controls/qwt_series_store_fix.h"

#include <qwt_plot.h>

#include <vector>

class QwtPlotCurve;
class QwtPlotMarker;

namespace platform {

class GraphView : public QwtPlot {
public:
    GraphView(GraphControl& model, QWidget* parent);
    ~GraphView() override;

    // Cursor (from 1) within reach of a canvas position, 0 none.
    int CursorAt(QPoint canvasPos) const;
    QPointF ToAxes(QPoint canvasPos) const;
    QPoint ToCanvas(double x, double y) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    GraphControl* Model() const { return static_cast<GraphControl*>(m_binding.Model()); }
    void Sync(bool data);
    const platform::Axis* ModelAxis(int id) const;
    // The most divisions, up to wanted, whose labels on the axis id do not
    // overlap at its present length.
    int MajorRoom(int id, int wanted) const;
    void FitMajorDivisions(int id);
    void FitAxes();

    ViewBinding m_binding;
    std::vector<QwtPlotCurve*> m_curves;
    std::vector<QwtPlotMarker*> m_markers;
    int m_dragging = 0;
};

} // namespace platform
