#pragma once
// A 2D graph: plots of y data against an x axis and a y axis, and cursors.
// Plots and cursors are numbered from 1 and made on first use. The axes are
// named "XAxis" and "YAxis-1".
//
// CursorChange is raised when the user drags a cursor (not when the program
// moves one), with the cursor's number.

#include "platform/controls/axis.h"
#include "platform/controls/color.h"
#include "platform/controls/control.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class GraphControl;

class GraphPlot {
public:
    enum class Style { Line, Bars, Steps, Points };

    const std::vector<double>& Data() const { return m_y; }
    // Point i lies at x = first + i x increment.
    double XFirst() const { return m_xFirst; }
    double XIncrement() const { return m_xIncrement; }
    void SetXSpacing(double first, double increment);
    void PlotY(const std::vector<double>& y);
    void ClearData();

    Color GetColor() const { return m_color; }
    void SetColor(Color c);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on);
    Style GetStyle() const { return m_style; }
    void SetStyle(Style s);
    int LineWidth() const { return m_width; }
    void SetLineWidth(int pixels);
    // Bars and steps filled down to the axis.
    bool Filled() const { return m_filled; }
    void SetFilled(bool on);

private:
    friend class GraphControl;
    explicit GraphPlot(GraphControl* owner) : m_owner(owner) {}
    void Touch(bool data);

    GraphControl* m_owner;
    std::vector<double> m_y;
    double m_xFirst = 0.0, m_xIncrement = 1.0;
    Color m_color = Color(255, 255, 0);
    bool m_visible = true;
    Style m_style = Style::Line;
    int m_width = 1;
    bool m_filled = false;
};

class GraphCursor {
public:
    // Crosshair: both lines; X: a vertical line (moves along x); Y: a
    // horizontal line (moves along y); Point: a marker only.
    enum class Style { Crosshair, X, Y, Point };

    double X() const { return m_x; }
    double Y() const { return m_y; }
    void SetPosition(double x, double y);
    void SetX(double x) { SetPosition(x, m_y); }
    void SetY(double y) { SetPosition(m_x, y); }
    Color GetColor() const { return m_color; }
    void SetColor(Color c);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on);
    Style GetStyle() const { return m_style; }
    void SetStyle(Style s);
    // Whether the user can drag it.
    bool IsMovable() const { return m_movable; }
    void SetMovable(bool on) { m_movable = on; }

private:
    friend class GraphControl;
    explicit GraphCursor(GraphControl* owner) : m_owner(owner) {}
    void Touch();

    GraphControl* m_owner;
    double m_x = 0.0, m_y = 0.0;
    Color m_color = Color(255, 255, 255);
    bool m_visible = true;
    Style m_style = Style::Crosshair;
    bool m_movable = true;
};

class GraphControl : public Control {
public:
    explicit GraphControl(int id = 0);
    ~GraphControl() override;

    Axis& XAxis() { return m_x; }
    Axis& YAxis() { return m_y; }
    const Axis& XAxis() const { return m_x; }
    const Axis& YAxis() const { return m_y; }
    // By name ("XAxis", "YAxis-1"); nullptr for an unknown name.
    Axis* AxisByName(const std::string& name);

    int PlotCount() const { return static_cast<int>(m_plots.size()); }
    GraphPlot& Plot(int index);
    int CursorCount() const { return static_cast<int>(m_cursors.size()); }
    GraphCursor& Cursor(int index);

    // Plot 1 gets y.
    void PlotY(const std::vector<double>& y);
    // One plot per row: row r goes to plot r + 1.
    void PlotY(const std::vector<std::vector<double>>& rows);
    template <class T>
    void PlotY(const std::vector<T>& y) { PlotY(std::vector<double>(y.begin(), y.end())); }
    // Empties every plot.
    void ClearData();

    Color PlotAreaColor() const { return m_plotArea; }
    void SetPlotAreaColor(Color c);

    Signal<int> CursorChange;

    // Views: the user drags cursor index to (x, y) in axis units.
    void UserMoveCursor(int index, double x, double y);

private:
    friend class GraphPlot;
    friend class GraphCursor;
    void Changed(ControlChange what) { Notify(what); }

    Axis m_x, m_y;
    std::vector<std::unique_ptr<GraphPlot>> m_plots;
    std::vector<std::unique_ptr<GraphCursor>> m_cursors;
    Color m_plotArea = Color(0, 0, 0);
};

} // namespace platform
