/*
 * Runs plain element-by-element loops over arrays the caller owns; nothing is allocated and no
 * state outlives a call. A length of zero or less leaves the arrays alone, and the statistics
 * return 0 for it. Integer sums, scaled products and shifts are formed in a wider type and then
 * clamped once by Sat16, so the limits apply to the exact result and not to a wrapped one. Both
 * window functions take their weights from HannValue.
 */
#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace platform {
namespace {

// Takes 64 bits so that 32-bit sums and the wide products of ShiftLeft go through the same clamp:
// 33000 gives 32767, -40000 gives -32768.
std::int16_t Sat16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

}  // namespace

// memmove lets src and dst overlap. The test on n matters because a negative int would turn into a
// huge size_t byte count.
void Copy(const std::int16_t* src, std::int16_t* dst, int n) { if (n > 0) std::memmove(dst, src, n * sizeof *src); }
void Copy(const float* src, float* dst, int n) { if (n > 0) std::memmove(dst, src, n * sizeof *src); }
void Copy(const double* src, double* dst, int n) { if (n > 0) std::memmove(dst, src, n * sizeof *src); }
void Copy(const ComplexF* src, ComplexF* dst, int n) { if (n > 0) std::memmove(static_cast<void*>(dst), src, n * sizeof *src); }
void Zero(std::int16_t* dst, int n) { if (n > 0) std::fill(dst, dst + n, std::int16_t{0}); }
void Zero(float* dst, int n) { if (n > 0) std::fill(dst, dst + n, 0.0f); }
void Zero(double* dst, int n) { if (n > 0) std::fill(dst, dst + n, 0.0); }
void Set(std::int16_t value, std::int16_t* dst, int n) { if (n > 0) std::fill(dst, dst + n, value); }

void AddScalar(std::int16_t value, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] = Sat16(std::int32_t{dst[i]} + value);
}
void AddScalar(float value, float* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] += value;
}
void Add(const std::int16_t* src, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] = Sat16(std::int32_t{dst[i]} + src[i]);
}
void Add(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] += src[i];
}
void Add(const std::int16_t* a, const std::int16_t* b, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] = Sat16(std::int32_t{a[i]} + b[i]);
}
void Add(const float* a, const float* b, float* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}
void Subtract(const float* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] -= src[i];
}
void MultiplyScalar(std::int16_t value, std::int16_t* dst, int n, int scaleShift)
{
    // Two 16-bit factors give at most 2^30, which fits 32 bits, so only the shifted result needs
    // clamping: 16384 * 16384 >> 15 is 8192. The shift rounds towards minus infinity, so -3 >> 1
    // is -2. scaleShift has to be 0..31.
    for (int i = 0; i < n; ++i) dst[i] = Sat16((std::int32_t{dst[i]} * value) >> scaleShift);
}
void MultiplyScalar(float value, float* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] *= value;
}
void Multiply(const std::int16_t* src, std::int16_t* dst, int n, int scaleShift)
{
    for (int i = 0; i < n; ++i) dst[i] = Sat16((std::int32_t{dst[i]} * src[i]) >> scaleShift);
}
void ShiftLeft(std::int16_t* dst, int n, int shift)
{
    // Multiplying by a power of two in 64 bits keeps the bits a 16-bit shift would lose, so
    // saturation sees them: 20000 with shift 1 becomes 40000 and then 32767. shift must not be
    // negative.
    for (int i = 0; i < n; ++i) dst[i] = Sat16(std::int64_t{dst[i]} * (std::int64_t{1} << shift));
}

std::int16_t Min(const std::int16_t* x, int n) { return n > 0 ? *std::min_element(x, x + n) : std::int16_t{0}; }
std::int16_t Max(const std::int16_t* x, int n) { return n > 0 ? *std::max_element(x, x + n) : std::int16_t{0}; }
float Min(const float* x, int n) { return n > 0 ? *std::min_element(x, x + n) : 0.0f; }
float Max(const float* x, int n) { return n > 0 ? *std::max_element(x, x + n) : 0.0f; }

std::int16_t StdDev(const std::int16_t* x, int n)
{
    if (n <= 0) return 0;
    // Exact integer sums: the variance is (n sum x^2 - (sum x)^2) / n^2.
    std::int64_t s = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        s += x[i];
        s2 += std::int64_t{x[i]} * x[i];
    }
    // For the samples 1 and 3 the sums are s = 4 and s2 = 10, so the variance is (2 * 10 - 16) / 4
    // = 1.
    const long double nn = n;
    const long double var = (nn * static_cast<long double>(s2) - static_cast<long double>(s) * s) / (nn * nn);
    const long double sd = var > 0 ? std::sqrt(var) : 0.0L;
    // Samples alternating between -32768 and 32767 deviate by 32767.5, which rounds to 32768 and
    // has to be clamped to fit.
    return static_cast<std::int16_t>(std::min<long double>(std::nearbyint(sd), 32767.0L));
}

float StdDev(const float* x, int n)
{
    if (n <= 0) return 0.0f;
    // The mean is taken in a first pass, as summing squared deviations from it loses less
    // precision than subtracting two large sums.
    double mean = 0.0;
    for (int i = 0; i < n; ++i) mean += x[i];
    mean /= n;
    double var = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        var += d * d;
    }
    return static_cast<float>(std::sqrt(var / n));
}

double Mean(const double* x, int n)
{
    if (n <= 0) return 0.0;
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += x[i];
    return s / n;
}

double Mean(const float* x, int n)
{
    if (n <= 0) return 0.0;
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += x[i];
    return s / n;
}

void Log10InPlace(float* x, int n)
{
    for (int i = 0; i < n; ++i) x[i] = std::log10(x[i]);
}

void IntToFloat(const std::int16_t* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] = src[i];
}

void FloatToInt(const float* src, std::int16_t* dst, int n)
{
    for (int i = 0; i < n; ++i) {
        const float v = src[i];
        // NaN fails both comparisons and lands on 0.
        const float c = v > -32768.0f ? (v < 32767.0f ? v : 32767.0f) : (v <= -32768.0f ? -32768.0f : 0.0f);
        // lrintf follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
        // gives 4.
        dst[i] = static_cast<std::int16_t>(std::lrintf(c));
    }
}

std::int32_t SaturateToInt32(double value)
{
    // NaN goes first, since it would fail both limit tests and reach the cast, where converting it
    // is undefined. Both limits are exact in a double.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

void DownSample2(const std::int16_t* src, int n, std::int16_t* dst, int phase)
{
    // With an odd n the last sample is never read: n = 5 and phase 1 take src[1] and src[3].
    for (int i = 0; i < n / 2; ++i) dst[i] = src[2 * i + phase];
}

void UpSample2(const std::int16_t* src, int n, std::int16_t* dst, int phase)
{
    for (int i = 0; i < n; ++i) {
        // phase must be 0 or 1, so that 1 - phase names the other place of the pair. Writing runs
        // ahead of reading, so dst must not overlap src.
        dst[2 * i + phase] = src[i];
        dst[2 * i + 1 - phase] = 0;
    }
}

void RealToComplex(const std::int16_t* re, const std::int16_t* im, Complex16* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] = Complex16(re ? re[i] : 0, im ? im[i] : 0);
}
void RealToComplex(const float* re, const float* im, ComplexF* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] = ComplexF(re ? re[i] : 0.0f, im ? im[i] : 0.0f);
}
void ConjFlip(const Complex16* src, Complex16* dst, int n)
{
    // Negating -32768 saturates instead of wrapping.
    for (int j = 0; j < n; ++j)
        dst[j] = Complex16(src[n - 1 - j].real(), Sat16(-std::int32_t{src[n - 1 - j].imag()}));
}
void ConjFlip(const ComplexF* src, ComplexF* dst, int n)
{
    for (int j = 0; j < n; ++j) dst[j] = std::conj(src[n - 1 - j]);
}
void ComplexToReal(const Complex16* src, std::int16_t* re, std::int16_t* im, int n)
{
    for (int i = 0; i < n; ++i) {
        if (re) re[i] = src[i].real();
        if (im) im[i] = src[i].imag();
    }
}
void ComplexToReal(const ComplexF* src, float* re, float* im, int n)
{
    for (int i = 0; i < n; ++i) {
        if (re) re[i] = src[i].real();
        if (im) im[i] = src[i].imag();
    }
}

void CartToPolar(const float* re, const float* im, float* mag, float* phase, int n)
{
    for (int i = 0; i < n; ++i) {
        // mag must not be the same array as re or im, which atan2 still reads on the next line.
        mag[i] = std::hypot(re[i], im[i]);
        phase[i] = std::atan2(im[i], re[i]);
    }
}
void PolarToCart(const float* mag, const float* phase, float* re, float* im, int n)
{
    for (int i = 0; i < n; ++i) {
        re[i] = mag[i] * std::cos(phase[i]);
        im[i] = mag[i] * std::sin(phase[i]);
    }
}
void CartToPolar(const ComplexF* src, float* mag, float* phase, int n)
{
    for (int i = 0; i < n; ++i) {
        mag[i] = std::abs(src[i]);
        phase[i] = std::arg(src[i]);
    }
}
void PolarToCart(const float* mag, const float* phase, ComplexF* dst, int n)
{
    for (int i = 0; i < n; ++i) dst[i] = std::polar(mag[i], phase[i]);
}

namespace {
double HannValue(int k, int n)
{
    // A single point keeps its full weight; the formula would divide by zero. Five points give 0,
    // 0.5, 1, 0.5, 0.
    if (n <= 1) return 1.0;
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (n - 1));
}
}  // namespace

void WinHann(std::int16_t* x, int n)
{
    for (int k = 0; k < n; ++k) x[k] = Sat16(std::lround(x[k] * HannValue(k, n)));
}
void WinHann(float* x, int n)
{
    for (int k = 0; k < n; ++k) x[k] = static_cast<float>(x[k] * HannValue(k, n));
}

}  // namespace platform
