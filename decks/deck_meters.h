#pragma once
// Window-free computation behind the deck's graphs, peak meters and beat
// light: the smoothed band display, the mono scope, the traces a graph plots,
// the peak-hold step, the peak label text and the beat level. The deck window
// feeds these from its per-slot data and puts the results on its controls.

#include <cstdint>
#include <string>

namespace deck_meters {

constexpr int kMaxBands = 24;
constexpr int kDisplayEntries = kMaxBands + 1; // entry 0 stays empty
constexpr int kScopeRows = 3;
constexpr int kScopePoints = 100;
constexpr int kHistory = 5;
// The level axis of graph A's cursors and of the graph range slide.
constexpr double kLevelAxisTop = 280000.0;
// The peak meters' axis bottom, in dB.
constexpr float kPeakMeterBottom = 50.0f;
constexpr float kPeakHoldFall = 0.15f;
// The range slide keeps pointer 2 this far above pointer 1.
constexpr double kRangeGap = 10.0;

enum Side { kLeft = 0, kRight = 1, kMono = 2 };

// Smoothed band levels for the bars: the last five raw levels of every band,
// weighted 1.0, 0.9, 0.8, 0.4, 0.2 in the double form; the integer form uses
// the weights truncated (1, 0, 0, 0, 0), so integer bars show the newest level.
class CDaxBandDisplay {
public:
    static constexpr float kWeights[kHistory] = {1.0f, 0.9f, 0.8f, 0.4f, 0.2f};

    // One slot's raw band levels of both channels; bands above bandCount
    // (clamped to 0..24) keep their display values.
    void Push(const double* left, const double* right, int bandCount);
    void Push(const std::int32_t* left, const std::int32_t* right, int bandCount);

    const double* Display(Side side) const { return m_displayDouble[side]; }
    const std::int32_t* DisplayInt(Side side) const { return m_displayInt[side]; }
    void Clear();

private:
    double m_historyDouble[2][kMaxBands][kHistory] = {};
    std::int32_t m_historyInt[2][kMaxBands][kHistory] = {};
    double m_displayDouble[3][kDisplayEntries] = {};
    std::int32_t m_displayInt[3][kDisplayEntries] = {};
};

// The mono scope: left plus right, halved in the double form.
void MonoScope(const double (&left)[kScopeRows][kScopePoints], const double (&right)[kScopeRows][kScopePoints],
               double (&mono)[kScopeRows][kScopePoints]);
void MonoScope(const std::int32_t (&left)[kScopeRows][kScopePoints],
               const std::int32_t (&right)[kScopeRows][kScopePoints], std::int32_t (&mono)[kScopeRows][kScopePoints]);

// What one graph plots from a scope matrix. Summed: the rows below
// scopeBandCount whose band button is on, added into row 0 (1 row plotted);
// otherwise every row times the gain (3 rows). The integer form truncates the
// gain to a whole number first, so a gain below 1 draws a flat trace.
int ScopeTraces(const double (&matrix)[kScopeRows][kScopePoints], int scopeBandCount, bool sum,
                const bool (&bandOn)[kScopeRows], double gain, double (&out)[kScopeRows][kScopePoints]);
int ScopeTraces(const std::int32_t (&matrix)[kScopeRows][kScopePoints], int scopeBandCount, bool sum,
                const bool (&bandOn)[kScopeRows], double gain, double (&out)[kScopeRows][kScopePoints]);

// Scope rows of n bands: min(n, 3), and the bands per row.
int ScopeBandCount(int plotBandCount);

// A value for a control: NaN and -inf become the axis's lower end, +inf its
// upper end, and anything outside is clamped.
double ForAxis(double value, double low, double high);

// One peak meter's update: the meter's value and peak-hold mark from the
// slot's peak p (dB), with the held level falling 0.15 dB per update.
struct PeakMeter {
    double value = kPeakMeterBottom;
    double mark = 0.0;
    float held = 0.0f;
};
void UpdatePeakMeter(PeakMeter& meter, float peak, double axisLow, double axisHigh);

// The peak label: the held level truncated to one decimal, "%g" in the C
// locale, with ".0" added for whole numbers (87.0, 87.3).
std::string PeakLabelText(float held);
// The same text for any level: truncated to one decimal, "%g" + ".0".
std::string OneDecimalText(double level);

// The display entry the beat light band selector chooses: its value truncated,
// clamped to 1..plotBandCount (band k - 1).
int BeatBandEntry(double selectorValue, int plotBandCount);

// The beat level of v between the cursors c1 (lower) and c2 (upper): 1 above
// c2, 0 below c1, linear between. With c1 = c2 = v the level is 1, the limit
// as v rises onto the upper cursor; NaN v gives 0.
double GraphRangeRatio(double v, double c1, double c2);

// "Auto" beat finding: the cursors widen to take in v.
void AutoRangeBeatCursors(double v, double& c1, double& c2);
// The 100 ms pull of the cursors towards each other, kept on the axis.
void PullBeatCursors(double& c1, double& c2);

// After a drag of cursor moved (1 or 2) left cursor 2 below cursor 1, the
// dragged cursor goes onto the other one.
void KeepCursorOrder(int moved, double& c1, double& c2);

// After range pointer moved (1 or 2) left pointer 2 not above pointer 1, the
// moved pointer goes back 10 from the other, inside the axis; when the axis
// end leaves no room the other pointer gives way. Returns whether anything
// changed.
bool CorrectRangePointers(int moved, double& p1, double& p2, double low, double high);

} // namespace deck_meters
