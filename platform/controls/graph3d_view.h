#pragma once
// Draws a 3D surface graph with Qt Data Visualization.

#include "platform/controls/graph3d_control.h"
#include "platform/controls/view_support.h"

#include <QImage>
#include <QWidget>

#include <vector>

#include <QtDataVisualization/QSurfaceDataProxy>

namespace QtDataVisualization {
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
    // Draws the surface once offscreen, so that the first draw on screen is
    // quick: the software renderer builds its shaders on the first draw,
    // which otherwise leaves the window blank when it is first shown.
    void Prepare();
    // A picture of a window with its surfaces drawn in.
    static QImage Grab(QWidget* window);
    QImage Render() const;
    // The views in a window (the window itself included).
    static std::vector<Graph3DView*> ViewsIn(QWidget* window);

    // How long the on-screen draws took: the software renderer works on
    // the interface thread, and this is how long it held it.
    struct DrawStats {
        long draws = 0;
        long heldBack = 0;  // draws that waited for the model's slack
        double totalMs = 0.0;
        double lastMs = 0.0;
        double longestMs = 0.0;
    };
    const DrawStats& Stats() const;

    // How views made from now on draw; the defaults are what the program
    // uses, the others are there for a benchmark to compare against.
    struct DrawOptions {
        int samples = 0;            // multisampling (Data Visualization's own default asks for 8)
        bool selection = false;     // the library's click-to-select
        bool reuseData = true;      // refill the data array in place
        bool holdBack = true;       // wait for the model's slack and bound the rate
    };
    static void SetDrawOptions(const DrawOptions& options);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Surface;
    Graph3DControl* Model() const { return static_cast<Graph3DControl*>(m_binding.Model()); }
    void Sync(bool data);
    void SyncData();

    ViewBinding m_binding;
    DrawOptions m_options;
    Surface* m_surface = nullptr;
    QtDataVisualization::QSurface3DSeries* m_series = nullptr;
    // The array the series' proxy owns, refilled in place while its shape holds.
    QtDataVisualization::QSurfaceDataArray* m_array = nullptr;
    bool m_dataPending = false;
};

} // namespace platform
