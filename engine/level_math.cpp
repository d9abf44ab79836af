/*
 * Measures block levels, splits and joins stereo samples, and shifts, steps and formats values for
 * display. The RMS functions use the standard deviation, so a constant offset adds nothing to the
 * level. UpSample2x works through two shared static buffers, so its calls must not overlap;
 * FormatOneDecimal keeps its state in the caller's history array.
 */
#include "engine/level_math.h"

#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kJoinSamples = 2352;
// Join buffers for UpSample2x (user-interface thread only).
std::int16_t g_joinLeft[kJoinSamples];
std::int16_t g_joinRight[kJoinSamples];
}  // namespace

std::int32_t RmsLevelDb16(const std::int16_t* samples, int n)
{
    const std::int16_t s = platform::StdDev(samples, n);
    if (s == 0) return 0;
    // The factor 10000 and the minus 4 cancel out: a deviation of 100 gives (6 - 4) * 20000 =
    // 40000, and a deviation of 1 gives 0, just like silence.
    return platform::SaturateToInt32((std::log10(s * 10000.0) - 4.0) * 20000.0);
}

double RmsLevelDb16D(const std::int16_t* samples, int n)
{
    const std::int16_t s = platform::StdDev(samples, n);
    if (s == 0) return 0.0;
    return 20000.0 * std::log10(static_cast<double>(s));
}

std::int32_t RmsLevelDbFloat(const float* samples, int n)
{
    const float s = platform::StdDev(samples, n);
    if (s == 0.0f) return 0;
    // A float deviation can lie below 1 and then gives a negative level: 0.1 gives -20000.
    return platform::SaturateToInt32(20000.0 * std::log10(static_cast<double>(s)));
}

double RmsLevelDbFloat2(const float* samples, int n)
{
    const float s = platform::StdDev(samples, n);
    if (s == 0.0f) return 0.0;
    return 20000.0 * std::log10(static_cast<double>(s));
}

double PeakLevelDb16(const std::int16_t* samples, int n)
{
    // Negated in 32 bits: a minimum of -32768 is a peak of 32768 (90.31 dB).
    const std::int32_t hi = platform::Max(samples, n);
    const std::int32_t lo = platform::Min(samples, n);
    const std::int32_t p = std::max(hi, -lo);
    return 20.0 * std::log10(static_cast<double>(p));
}

double PeakLevelDbFloat(const float* samples, int n)
{
    const double p = std::max(static_cast<double>(platform::Max(samples, n)),
                              -static_cast<double>(platform::Min(samples, n)));
    return 20.0 * std::log10(p);
}

void DownSample2x(const std::int16_t* interleaved, std::int16_t* left, std::int16_t* right, int n)
{
    platform::DownSample2(interleaved, n, left, 0);
    platform::DownSample2(interleaved, n, right, 1);
}

void UpSample2x(const std::int16_t* left, const std::int16_t* right, std::int16_t* interleaved, int n)
{
    // Each channel spreads to 2n places, so n is cut to what the join buffers hold.
    n = std::clamp(n, 0, kJoinSamples / 2);
    platform::UpSample2(left, n, g_joinLeft, 0);
    platform::UpSample2(right, n, g_joinRight, 1);
    // Each buffer has zeros in the other channel's places, so adding interleaves them: 1 0 2 0
    // plus 0 5 0 6 gives 1 5 2 6.
    platform::Add(g_joinLeft, g_joinRight, interleaved, 2 * n);
}

void ShiftVector(float* vector, int count, int k)
{
    if (k == 0 || count <= 0) return;
    // Without this exit, count - k could go negative and become a huge size in memmove.
    if (k >= count || -k >= count) {
        std::fill(vector, vector + count, 0.0f);
        return;
    }
    if (k > 0) {
        // Move before filling, or the zeros would overwrite elements still to be moved.
        std::memmove(vector + k, vector, (count - k) * sizeof(float));
        std::fill(vector, vector + k, 0.0f);
    } else {
        const int m = -k;
        std::memmove(vector, vector + m, (count - m) * sizeof(float));
        std::fill(vector + count - m, vector + count, 0.0f);
    }
}

void FormatOneDecimal(float* history, int count, std::string& text, float value)
{
    if (count <= 0) return;
    ShiftVector(history, count, 1);
    history[0] = value;
    const double m = platform::Mean(history, count);
    // Truncates toward zero: 10.57 shows as 10.5.
    const double t = std::trunc(m * 10.0);
    // "%g" without the C library's locale: format the tenths by hand.
    const long long tenths = static_cast<long long>(t);
    char buffer[48];
    const long long whole = (tenths < 0 ? -tenths : tenths) / 10;
    const long long frac = (tenths < 0 ? -tenths : tenths) % 10;
    // The sign is printed separately because whole is 0 for -0.5 and would lose it; a mean of
    // -0.05 has no tenths left and shows as 0.0.
    std::snprintf(buffer, sizeof buffer, "%s%lld.%lld", tenths < 0 ? "-" : "", whole, frac);
    text = buffer;
}

double SteppedSlideValue(double value, double delta, double minimum, double maximum)
{
    if (delta == 0.0) return value;
    const double v = value + delta;
    // Only the limit in the direction of travel applies: 12 stepped by -1 with a maximum of 10
    // gives 11.
    return delta < 0.0 ? std::max(v, minimum) : std::min(v, maximum);
}

std::string FormatHms(long long seconds)
{
    // 3725 seconds gives 1, 62 % 60 = 2 and 5, shown as 01:02:05.
    const long long h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", h, m, s);
    return buffer;
}
