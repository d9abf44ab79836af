/*
 * Turns band levels, scope rows and peaks into values for the deck's plots, meters and labels.
 * CDaxBandDisplay::Push keeps a short history for each band and derives weighted left, right and
 * mono sums from it, while ScopeTraces scales scope rows into separate traces or a single sum. The
 * other functions work on values the caller owns, such as a peak meter or a pair of cursors.
 * Double and integer data take parallel paths that differ in mono: doubles are averaged, integers
 * added.
 */
#include "decks/deck_meters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace deck_meters {

namespace {

template <class T>
void Shift(T (&history)[kHistory], T newest)
{
    // Runs from the oldest entry down, so each value is copied before it is overwritten.
    for (int k = kHistory - 1; k > 0; --k)
        history[k] = history[k - 1];
    history[0] = newest;
}

template <class T, class Weight>
void PushForm(T (&history)[2][kMaxBands][kHistory], T (&display)[3][kDisplayEntries], const T* left,
              const T* right, int bandCount, Weight weight, bool halveMono)
{
    // Limits the count to what the arrays hold. Bands from n upwards keep their old history and
    // sums, so a smaller count does not blank them.
    const int n = std::clamp(bandCount, 0, kMaxBands);
    const T* const levels[2] = {left, right};
    for (int side = 0; side < 2; ++side) {
        for (int b = 0; b < n; ++b) {
            Shift(history[side][b], levels[side][b]);
            T sum = 0;
            for (int k = 0; k < kHistory; ++k)
                sum += static_cast<T>(history[side][b][k] * weight(k));
            // Band b lands in entry b + 1; entry 0 is held at zero, which is why BeatBandEntry
            // starts at 1.
            display[side][b + 1] = sum;
        }
        display[side][0] = 0;
    }
    for (int e = 0; e < kDisplayEntries; ++e) {
        const T both = display[kLeft][e] + display[kRight][e];
        // Left 4 and right 6 give 5 when halved, otherwise 10.
        display[kMono][e] = halveMono ? static_cast<T>(both * 0.5) : both;
    }
}

template <class T>
int Traces(const T (&matrix)[kScopeRows][kScopePoints], int scopeBandCount, bool sum,
           const bool (&bandOn)[kScopeRows], double gain, double (&out)[kScopeRows][kScopePoints])
{
    // The band switches and scopeBandCount matter for the summed trace alone; otherwise all rows
    // are scaled and returned. The result is the number of rows written to out.
    if (sum) {
        for (int i = 0; i < kScopePoints; ++i) {
            double total = 0.0;
            for (int r = 0; r < std::min(scopeBandCount, kScopeRows); ++r) {
                if (bandOn[r])
                    total += static_cast<double>(matrix[r][i]);
            }
            // The huge limits leave ordinary values alone but make infinities finite and turn NaN
            // into -1e300.
            out[0][i] = ForAxis(total * gain, -1e300, 1e300);
        }
        return 1;
    }
    for (int r = 0; r < kScopeRows; ++r) {
        for (int i = 0; i < kScopePoints; ++i)
            out[r][i] = ForAxis(static_cast<double>(matrix[r][i]) * gain, -1e300, 1e300);
    }
    return kScopeRows;
}

} // namespace

void CDaxBandDisplay::Push(const double* left, const double* right, int bandCount)
{
    PushForm(m_historyDouble, m_displayDouble, left, right, bandCount,
             [](int k) { return static_cast<double>(kWeights[k]); }, true);
}

void CDaxBandDisplay::Push(const std::int32_t* left, const std::int32_t* right, int bandCount)
{
    // Weights are cut to whole numbers before multiplying, so any fraction in them is lost here,
    // unlike in the double form.
    PushForm(m_historyInt, m_displayInt, left, right, bandCount,
             [](int k) { return static_cast<std::int32_t>(kWeights[k]); }, false);
}

void CDaxBandDisplay::Clear() { *this = CDaxBandDisplay(); }

void MonoScope(const double (&left)[kScopeRows][kScopePoints], const double (&right)[kScopeRows][kScopePoints],
               double (&mono)[kScopeRows][kScopePoints])
{
    for (int r = 0; r < kScopeRows; ++r)
        for (int i = 0; i < kScopePoints; ++i)
            mono[r][i] = (left[r][i] + right[r][i]) * 0.5;
}

// Adds the channels without halving, matching the integer Push: 3 and 5 give 8.
void MonoScope(const std::int32_t (&left)[kScopeRows][kScopePoints],
               const std::int32_t (&right)[kScopeRows][kScopePoints], std::int32_t (&mono)[kScopeRows][kScopePoints])
{
    for (int r = 0; r < kScopeRows; ++r)
        for (int i = 0; i < kScopePoints; ++i)
            mono[r][i] = left[r][i] + right[r][i];
}

int ScopeTraces(const double (&matrix)[kScopeRows][kScopePoints], int scopeBandCount, bool sum,
                const bool (&bandOn)[kScopeRows], double gain, double (&out)[kScopeRows][kScopePoints])
{
    return Traces(matrix, scopeBandCount, sum, bandOn, gain, out);
}

int ScopeTraces(const std::int32_t (&matrix)[kScopeRows][kScopePoints], int scopeBandCount, bool sum,
                const bool (&bandOn)[kScopeRows], double gain, double (&out)[kScopeRows][kScopePoints])
{
    // Integer scopes use a whole gain: 2.7 acts as 2, and anything between -1 and 1 flattens the
    // trace to zero, as does a gain that is not finite.
    const double whole = std::isfinite(gain) ? std::trunc(gain) : 0.0;
    return Traces(matrix, scopeBandCount, sum, bandOn, whole, out);
}

int ScopeBandCount(int plotBandCount) { return std::clamp(plotBandCount, 0, kScopeRows); }

double ForAxis(double value, double low, double high)
{
    // std::clamp would hand NaN straight back, so it is caught first. The caller must pass low no
    // greater than high.
    if (std::isnan(value))
        return low;
    return std::clamp(value, low, high);
}

void UpdatePeakMeter(PeakMeter& meter, float peak, double axisLow, double axisHigh)
{
    const double p = ForAxis(peak, axisLow, axisHigh);
    meter.value = p;
    // A peak at or above the mark lifts it at once. Below it, held drops by kPeakHoldFall per call
    // and the mark follows within the axis, so the speed of the fall depends on how often this is
    // called.
    if (meter.mark <= p) {
        meter.held = static_cast<float>(p);
        meter.mark = p;
    } else if (meter.mark > kPeakMeterBottom) {
        meter.held -= kPeakHoldFall;
        meter.mark = ForAxis(meter.held, axisLow, axisHigh);
    } else {
        // With the mark at the bottom, held keeps falling until it is no longer above zero.
        meter.held = meter.held > 0.0f ? meter.held - kPeakHoldFall : 0.0f;
    }
}

std::string PeakLabelText(float held) { return OneDecimalText(held); }

std::string OneDecimalText(double held)
{
    const double level = ForAxis(held, 0.0, 1000.0);
    // Cuts to tenths instead of rounding: 3.27 becomes 32 and reads "3.2". NaN and negative levels
    // read "0.0".
    const long v = static_cast<long>(level * 10.0);
    // Labels read the same whatever locale the environment gave the process.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    // uselocale affects the calling thread only, and the earlier locale is put back right after
    // formatting. The C locale object is made once and reused.
    const locale_t previous = uselocale(cLocale);
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v) / 10.0);
    uselocale(previous);
    std::string result = text;
    // %g drops a zero fraction, so 50 tenths prints as "5" and gets its ".0" here.
    if (v % 10 == 0)
        result += ".0";
    return result;
}

// Picks a display entry from 1 to the band count: 3.9 gives 3, and 25 with 20 bands gives 20. A
// count below 1 is treated as 1.
int BeatBandEntry(double selectorValue, int plotBandCount)
{
    const int top = std::clamp(plotBandCount, 1, kMaxBands);
    if (!std::isfinite(selectorValue))
        return 1;
    return static_cast<int>(std::clamp(std::trunc(selectorValue), 1.0, static_cast<double>(top)));
}

double GraphRangeRatio(double v, double c1, double c2)
{
    if (std::isnan(v))
        return 0.0;
    if (v > c2)
        return 1.0;
    if (v < c1)
        return 0.0;
    // Reached with c2 <= c1 only when v equals both cursors; it prevents dividing zero by zero.
    // Otherwise cursors at 20 and 60 turn 30 into 0.25.
    if (c2 <= c1)
        return 1.0;
    return (v - c1) / (c2 - c1);
}

// Only ever widens the range to take in v; PullBeatCursors is the counterpart that narrows it.
void AutoRangeBeatCursors(double v, double& c1, double& c2)
{
    if (std::isnan(v))
        return;
    if (v > c2)
        c2 = v;
    if (v < c1)
        c1 = v;
}

void PullBeatCursors(double& c1, double& c2)
{
    // Cursors more than 2 apart each step 1000 inwards, so 1000 and 9000 become 2000 and 8000. The
    // limits below apply even when nothing moved.
    if (c2 - 1.0 > c1 + 1.0) {
        c1 += 1000.0;
        c2 -= 1000.0;
    }
    c1 = std::max(c1, 0.0);
    c2 = std::min(c2, kLevelAxisTop);
}

// The cursor that was moved stops at the other: moving c1 to 70 with c2 at 50 sets c1 to 50. Any
// other value of moved leaves both as they are.
void KeepCursorOrder(int moved, double& c1, double& c2)
{
    if (c2 >= c1)
        return;
    if (moved == 1)
        c1 = c2;
    else if (moved == 2)
        c2 = c1;
}

bool CorrectRangePointers(int moved, double& p1, double& p2, double low, double high)
{
    // Pointers in the right order are accepted even if closer than kRangeGap; false means nothing
    // was changed.
    if (p2 > p1 || (moved != 1 && moved != 2))
        return false;
    if (moved == 1) {
        p1 = std::max(low, p2 - kRangeGap);
        // The moved pointer gives way first. If the axis end leaves it too little room, the other
        // is pushed: with low and p2 both 0, p1 stays at 0 and p2 goes up to kRangeGap, or to high
        // if that is less.
        if (p2 < p1 + kRangeGap)
            p2 = std::min(high, p1 + kRangeGap);
    } else {
        p2 = std::min(high, p1 + kRangeGap);
        if (p1 > p2 - kRangeGap)
            p1 = std::max(low, p2 - kRangeGap);
    }
    return true;
}

} // namespace deck_meters
