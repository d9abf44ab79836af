#include "platform/dsp/fir_design.h"

#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr double kPi = std::numbers::pi;

// Ideal lowpass impulse response at offset t from the centre: 2 fc sinc(2 fc t).
double IdealLowpass(double fc, double t)
{
    if (t == 0.0) return 2.0 * fc;
    return std::sin(2.0 * kPi * fc * t) / (kPi * t);
}

// Magnitude of the response at relative frequency f.
double Magnitude(const double* taps, int count, double f)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * kPi * f;
    for (int k = 0; k < count; ++k) {
        re += taps[k] * std::cos(w * k);
        im -= taps[k] * std::sin(w * k);
    }
    return std::hypot(re, im);
}

void Scale(double* taps, int count, double magnitude)
{
    // A response with (nearly) no gain at the reference point is left alone
    // rather than blown up.
    if (!(magnitude > 1e-9)) return;
    for (int k = 0; k < count; ++k) taps[k] /= magnitude;
}

bool ValidCutoff(double f) { return f >= 0.0 && f <= 0.5; }

}  // namespace

double FirWindowValue(int window, int k, int count)
{
    if (count <= 1) return 1.0;
    const double x = static_cast<double>(k) / (count - 1);  // 0..1
    const double c1 = std::cos(2.0 * kPi * x);
    switch (window) {
    case FirWindowBartlett:
        return 1.0 - std::fabs(2.0 * x - 1.0);
    case FirWindowBlackman: {
        // Blackman with the side-lobe-optimal alpha for this length.
        const double alpha = -0.5 / (1.0 + std::cos(2.0 * kPi / (count - 1)));
        return (alpha + 1.0) / 2.0 - 0.5 * c1 - (alpha / 2.0) * std::cos(4.0 * kPi * x);
    }
    case FirWindowHamming:
        return 0.54 - 0.46 * c1;
    case FirWindowHann:
        return 0.5 - 0.5 * c1;
    default:
        return 1.0;
    }
}

bool FirLowpass(double cutoff, double* taps, int count, int window, bool normalise)
{
    if (!taps || count < 1 || !ValidCutoff(cutoff)) return false;
    const double centre = (count - 1) / 2.0;
    for (int k = 0; k < count; ++k)
        taps[k] = IdealLowpass(cutoff, k - centre) * FirWindowValue(window, k, count);
    if (normalise) Scale(taps, count, Magnitude(taps, count, 0.0));
    return true;
}

bool FirHighpass(double cutoff, double* taps, int count, int window, bool normalise)
{
    if (!taps || count < 1 || !ValidCutoff(cutoff)) return false;
    const double centre = (count - 1) / 2.0;
    for (int k = 0; k < count; ++k) {
        const double t = k - centre;
        taps[k] = (IdealLowpass(0.5, t) - IdealLowpass(cutoff, t)) * FirWindowValue(window, k, count);
    }
    if (normalise) {
        // An even length has a zero at the Nyquist frequency: take the middle
        // of the pass band as reference there.
        const double ref = (count % 2 == 1) ? 0.5 : (cutoff + 0.5) / 2.0;
        Scale(taps, count, Magnitude(taps, count, ref));
    }
    return true;
}

bool FirBandpass(double low, double high, double* taps, int count, int window, bool normalise)
{
    if (!taps || count < 1 || !ValidCutoff(low) || !ValidCutoff(high) || low > high) return false;
    const double centre = (count - 1) / 2.0;
    for (int k = 0; k < count; ++k) {
        const double t = k - centre;
        taps[k] = (IdealLowpass(high, t) - IdealLowpass(low, t)) * FirWindowValue(window, k, count);
    }
    if (normalise) Scale(taps, count, Magnitude(taps, count, (low + high) / 2.0));
    return true;
}

}  // namespace platform
