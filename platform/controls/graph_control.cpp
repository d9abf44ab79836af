/*
 * Keeps the state of a graph and passes on each change of it. Setters of plots and cursors, apart
 * from PlotY, return early when the value is the same; otherwise they store it and call Touch,
 * which reaches Notify through the owner. Data means the points must be rebuilt, Look that a
 * redraw is enough. User drags come in through UserMoveCursor, which also raises CursorChange.
 */
#include "platform/controls/graph_control.h"

namespace platform {

namespace {
// Guards against a runaway index making thousands of plots.
constexpr int kMaxItems = 256;
}

void GraphPlot::Touch(bool data)
{
    m_owner->Changed(data ? ControlChange::Data : ControlChange::Look);
}

void GraphPlot::SetXSpacing(double first, double increment)
{
    if (first == m_xFirst && increment == m_xIncrement)
        return;
    m_xFirst = first;
    m_xIncrement = increment;
    // Spacing counts as data because the x of each point is worked out from it.
    Touch(true);
}

void GraphPlot::PlotY(const std::vector<double>& y)
{
    // Not compared with the old values, so plotting the same data again still notifies.
    m_y = y;
    Touch(true);
}

void GraphPlot::ClearData()
{
    if (m_y.empty())
        return;
    m_y.clear();
    Touch(true);
}

void GraphPlot::SetColor(Color c)
{
    if (c == m_color)
        return;
    m_color = c;
    Touch(false);
}

void GraphPlot::SetVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    Touch(false);
}

void GraphPlot::SetStyle(Style s)
{
    if (s == m_style)
        return;
    m_style = s;
    Touch(false);
}

void GraphPlot::SetLineWidth(int pixels)
{
    if (pixels == m_width)
        return;
    m_width = pixels;
    Touch(false);
}

void GraphPlot::SetFilled(bool on)
{
    if (on == m_filled)
        return;
    m_filled = on;
    Touch(false);
}

void GraphCursor::Touch()
{
    m_owner->Changed(ControlChange::Look);
}

void GraphCursor::SetPosition(double x, double y)
{
    if (x == m_x && y == m_y)
        return;
    m_x = x;
    m_y = y;
    Touch();
}

void GraphCursor::SetColor(Color c)
{
    if (c == m_color)
        return;
    m_color = c;
    Touch();
}

void GraphCursor::SetVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    Touch();
}

void GraphCursor::SetStyle(Style s)
{
    if (s == m_style)
        return;
    m_style = s;
    Touch();
}

GraphControl::GraphControl(int id)
    : Control(ControlKind::Graph, id), m_x("XAxis", 0.0, 10.0), m_y("YAxis-1", 0.0, 10.0)
{
    // A change inside an axis reaches the views as a Look change of the whole graph.
    m_x.SetOnChange([this] { Notify(ControlChange::Look); });
    m_y.SetOnChange([this] { Notify(ControlChange::Look); });
    // Plot 1 exists from the start, so PlotCount() is at least 1.
    Plot(1);
}

GraphControl::~GraphControl() = default;

Axis* GraphControl::AxisByName(const std::string& name)
{
    if (name == m_x.Name())
        return &m_x;
    if (name == m_y.Name())
        return &m_y;
    return nullptr;
}

GraphPlot& GraphControl::Plot(int index)
{
    if (index < 1)
        index = 1;
    if (index > kMaxItems)
        index = kMaxItems;
    // Fills the gap up to index: Plot(3) on a new graph makes plots 2 and 3. The objects sit
    // behind unique_ptr, so references handed out earlier stay valid when the vector grows.
    while (PlotCount() < index)
        m_plots.emplace_back(new GraphPlot(this));
    return *m_plots[static_cast<std::size_t>(index - 1)];
}

GraphCursor& GraphControl::Cursor(int index)
{
    if (index < 1)
        index = 1;
    if (index > kMaxItems)
        index = kMaxItems;
    while (CursorCount() < index)
        m_cursors.emplace_back(new GraphCursor(this));
    return *m_cursors[static_cast<std::size_t>(index - 1)];
}

void GraphControl::PlotY(const std::vector<double>& y)
{
    Plot(1).PlotY(y);
}

void GraphControl::PlotY(const std::vector<std::vector<double>>& rows)
{
    // Plots beyond the last row keep their old data, and each row notifies on its own.
    for (std::size_t r = 0; r < rows.size(); ++r)
        Plot(static_cast<int>(r) + 1).PlotY(rows[r]);
}

void GraphControl::ClearData()
{
    for (auto& p : m_plots)
        p->ClearData();
}

void GraphControl::SetPlotAreaColor(Color c)
{
    if (c == m_plotArea)
        return;
    m_plotArea = c;
    Notify(ControlChange::Look);
}

void GraphControl::UserMoveCursor(int index, double x, double y)
{
    // Checked here rather than left to Cursor(), which would clamp the number or make a new
    // cursor.
    if (!IsEnabled() || index < 1 || index > CursorCount())
        return;
    GraphCursor& c = *m_cursors[static_cast<std::size_t>(index - 1)];
    if (!c.IsMovable() || !c.IsVisible())
        return;
    // A line cursor moves only across its line: style X at (2, 5) dragged to (3, 9) ends at (3,
    // 5).
    switch (c.GetStyle()) {
    case GraphCursor::Style::X: y = c.Y(); break;
    case GraphCursor::Style::Y: x = c.X(); break;
    default: break;
    }
    // Tested after the style has held a coordinate, so dragging a vertical line straight up raises
    // nothing.
    if (x == c.X() && y == c.Y())
        return;
    // Stored before the signal, so a handler reads the new position.
    c.SetPosition(x, y);
    CursorChange(index);
}

} // namespace platform
