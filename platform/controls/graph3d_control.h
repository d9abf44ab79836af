#pragma once
// A 3D surface graph: a matrix of heights, its first index along "XAxis",
// its second along "YAxis", the height along "ZAxis"; and a camera.

#include "platform/controls/axis.h"
#include "platform/controls/color.h"
#include "platform/controls/control.h"

#include <functional>
#include <limits>
#include <vector>

namespace platform {

class Graph3DControl : public Control {
public:
    // Camera: latitude and longitude in degrees, distance (1 = the whole
    // graph in view) and a target offset in graph fractions.
    struct View {
        double latitude = 30.0;
        double longitude = 45.0;
        double distance = 1.0;
        double x = 0.0, y = 0.0, z = 0.0;
        friend bool operator==(const View&, const View&) = default;
    };

    explicit Graph3DControl(int id = 0);

    Axis& XAxis() { return m_x; }
    Axis& YAxis() { return m_y; }
    Axis& ZAxis() { return m_z; }
    const Axis& XAxis() const { return m_x; }
    const Axis& YAxis() const { return m_y; }
    const Axis& ZAxis() const { return m_z; }

    // surface[i][j]: height at x index i, y index j. All rows as long as the first.
    void PlotSurface(const std::vector<std::vector<double>>& surface);
    const std::vector<std::vector<double>>& Surface() const { return m_surface; }
    void ClearData();

    bool PlotVisible() const { return m_plotVisible; }
    void SetPlotVisible(bool on);
    Color PlotAreaColor() const { return m_plotArea; }
    void SetPlotAreaColor(Color c);

    // How long, in milliseconds, a draw may hold the interface thread now
    // before work waiting on that thread comes late; the view holds a draw
    // back while it would not fit. Unset: no limit.
    using DrawSlack = std::function<double()>;
    void SetDrawSlack(DrawSlack slack) { m_drawSlack = std::move(slack); }
    double DrawSlackMs() const
    {
        return m_drawSlack ? m_drawSlack() : std::numeric_limits<double>::infinity();
    }

    const View& GetView() const { return m_view; }
    void SetView(const View& v);
    void ResetView() { SetView(View()); }

private:
    Axis m_x, m_y, m_z;
    std::vector<std::vector<double>> m_surface;
    bool m_plotVisible = true;
    Color m_plotArea = Color(0, 0, 0);
    View m_view;
    DrawSlack m_drawSlack;
};

} // namespace platform
