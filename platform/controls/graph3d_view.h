#pragma once
// Draws a 3D surface graph with Qt Data Visualization.

#include "platform/controls/graph3d_control.h"
#include "platform/controls/view_support.h"

#include <QImage>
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

    // The height a surface point is drawn at: non-finite levels at the floor.
    static double HeightForDrawing(double height, double floor);
    // Whether surfaces can be drawn here (OpenGL 2.1); without it the view
    // shows a note instead.
    static bool OpenGLAvailable();
    // A picture of a window with its surfaces drawn in.
    static QImage Grab(QWidget* window);
    QImage Render() const;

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
