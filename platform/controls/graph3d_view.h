#pragma once
// Draws a 3D surface graph with Qt Data Visualization.

#include "platform/controls/graph3d_control.h"
#include "platform/controls/view_support.h"

#include <QWidget>

namespace QtDataVisualization {
class Q3DSurface;
class QSurface3DSeries;
} // namespace QtDataVisualization

namespace platform {

class Graph3DView : public QWidget {
public:
    Graph3DView(Graph3DControl& model, QWidget* parent);
    ~Graph3DView() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Graph3DControl* Model() const { return static_cast<Graph3DControl*>(m_binding.Model()); }
    void Sync(bool data);

    ViewBinding m_binding;
    QtDataVisualization::Q3DSurface* m_surface = nullptr;
    QtDataVisualization::QSurface3DSeries* m_series = nullptr;
};

} // namespace platform
