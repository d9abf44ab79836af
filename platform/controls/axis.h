#pragma once
// A scale of a slide, knob or graph.

#include <functional>
#include <string>

namespace platform {

class Axis {
public:
    explicit Axis(std::string name = {}, double minimum = 0.0, double maximum = 10.0);

    const std::string& Name() const { return m_name; }
    double GetMinimum() const { return m_min; }
    double GetMaximum() const { return m_max; }
    void SetMinimum(double v) { SetMinMax(v, m_max); }
    void SetMaximum(double v) { SetMinMax(m_min, v); }
    void SetMinMax(double minimum, double maximum);

    // Logarithmic mapping (falls back to linear while the range is not positive).
    bool IsLog() const { return m_log; }
    void SetLog(bool on);
    bool TicksVisible() const { return m_ticks; }
    void SetTicksVisible(bool on);
    // Number of major divisions of the scale; 0 lets the view choose.
    int MajorDivisions() const { return m_divisions; }
    void SetMajorDivisions(int n);
    bool LabelsVisible() const { return m_labels; }
    void SetLabelsVisible(bool on);

    // Where v lies on the axis, 0 at the minimum and 1 at the maximum (not clamped).
    double Fraction(double v) const;
    double ValueAt(double fraction) const;

    // Set by the owning control.
    void SetOnChange(std::function<void()> f) { m_onChange = std::move(f); }

private:
    void Changed() { if (m_onChange) m_onChange(); }

    std::string m_name;
    double m_min, m_max;
    bool m_log = false;
    bool m_ticks = true;
    bool m_labels = true;
    int m_divisions = 0;
    std::function<void()> m_onChange;
};

} // namespace platform
