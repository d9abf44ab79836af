/*
 * Holds the surface heights, axes and camera, and sorts changes into two kinds: Data for new
 * heights, Look for the rest, so a view can skip copying heights when only the look changed.
 */
#include "platform/controls/graph3d_control.h"

namespace platform {

Graph3DControl::Graph3DControl(int id)
    : Control(ControlKind::Graph3D, id), m_x("XAxis", 0.0, 10.0), m_y("YAxis", 0.0, 10.0), m_z("ZAxis", 0.0, 1.0)
{
    for (Axis* a : {&m_x, &m_y, &m_z})
        a->SetOnChange([this] { Notify(ControlChange::Look); });
}

void Graph3DControl::PlotSurface(const std::vector<std::vector<double>>& surface)
{
    m_surface = surface;
    const std::size_t columns = m_surface.empty() ? 0 : m_surface.front().size();
    // The first row sets the width: rows of 3, 2 and 4 heights all become 3, the second padded
    // with 0.0 and the third cut. Views can then index every row alike.
    for (auto& row : m_surface)
        row.resize(columns, 0.0);
    Notify(ControlChange::Data);
}

void Graph3DControl::ClearData()
{
    m_surface.clear();
    Notify(ControlChange::Data);
}

void Graph3DControl::SetPlotVisible(bool on)
{
    if (on == m_plotVisible)
        return;
    m_plotVisible = on;
    Notify(ControlChange::Look);
}

void Graph3DControl::SetPlotAreaColor(Color c)
{
    if (c == m_plotArea)
        return;
    m_plotArea = c;
    Notify(ControlChange::Look);
}

void Graph3DControl::SetView(const View& v)
{
    if (v == m_view)
        return;
    m_view = v;
    Notify(ControlChange::Look);
}

} // namespace platform
