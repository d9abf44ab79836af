#pragma once
// Element-wise vector arithmetic, statistics, conversion, re-sampling and
// complex helpers. 16-bit additions saturate. Scaled 16-bit multiplies use
// the fixed scale mode: the exact product shifted right by scaleShift
// (arithmetic shift), saturated to 16 bits.

#include <complex>
#include <cstdint>

namespace platform {

using Complex16 = std::complex<std::int16_t>;  // re, im as two int16
using ComplexF = std::complex<float>;

void Copy(const std::int16_t* src, std::int16_t* dst, int n);
void Copy(const float* src, float* dst, int n);
void Copy(const double* src, double* dst, int n);
void Copy(const ComplexF* src, ComplexF* dst, int n);
void Zero(std::int16_t* dst, int n);
void Zero(float* dst, int n);
void Zero(double* dst, int n);
void Set(std::int16_t value, std::int16_t* dst, int n);

// dst[i] = sat(dst[i] + value)
void AddScalar(std::int16_t value, std::int16_t* dst, int n);
void AddScalar(float value, float* dst, int n);
// dst[i] = sat(dst[i] + src[i])
void Add(const std::int16_t* src, std::int16_t* dst, int n);
void Add(const float* src, float* dst, int n);
// dst[i] = sat(a[i] + b[i])
void Add(const std::int16_t* a, const std::int16_t* b, std::int16_t* dst, int n);
void Add(const float* a, const float* b, float* dst, int n);
// dst[i] -= src[i]
void Subtract(const float* src, float* dst, int n);
// dst[i] = sat((dst[i] * value) >> scaleShift)
void MultiplyScalar(std::int16_t value, std::int16_t* dst, int n, int scaleShift);
void MultiplyScalar(float value, float* dst, int n);
// dst[i] = sat((dst[i] * src[i]) >> scaleShift)
void Multiply(const std::int16_t* src, std::int16_t* dst, int n, int scaleShift);
// dst[i] = sat(dst[i] << shift)
void ShiftLeft(std::int16_t* dst, int n, int shift);

// Statistics; an empty vector gives 0.
std::int16_t Min(const std::int16_t* x, int n);
std::int16_t Max(const std::int16_t* x, int n);
float Min(const float* x, int n);
float Max(const float* x, int n);
// Population standard deviation (divides by n), summed in 64 bits / double so
// it cannot wrap; the 16-bit form rounds and saturates to 0..32767.
std::int16_t StdDev(const std::int16_t* x, int n);
float StdDev(const float* x, int n);
double Mean(const double* x, int n);
double Mean(const float* x, int n);
// x[i] = log10(x[i])
void Log10InPlace(float* x, int n);

// int16 to float without scaling; float to int16 rounded to nearest,
// saturated at the 16-bit limits (NaN gives 0).
void IntToFloat(const std::int16_t* src, float* dst, int n);
void FloatToInt(const float* src, std::int16_t* dst, int n);
// Any double to a 32-bit integer by truncation, saturated, NaN gives 0.
std::int32_t SaturateToInt32(double value);

// dst[i] = src[2i + phase], i < n / 2 (n counts the source)
void DownSample2(const std::int16_t* src, int n, std::int16_t* dst, int phase);
// dst[2i + phase] = src[i], other places 0; dst has 2n elements
void UpSample2(const std::int16_t* src, int n, std::int16_t* dst, int phase);

void RealToComplex(const std::int16_t* re, const std::int16_t* im, Complex16* dst, int n);
void RealToComplex(const float* re, const float* im, ComplexF* dst, int n);
// dst[j] = conj(src[n - 1 - j]); src and dst must not overlap
void ConjFlip(const Complex16* src, Complex16* dst, int n);
void ConjFlip(const ComplexF* src, ComplexF* dst, int n);
// Either output may be null.
void ComplexToReal(const Complex16* src, std::int16_t* re, std::int16_t* im, int n);
void ComplexToReal(const ComplexF* src, float* re, float* im, int n);

// Cartesian <-> polar (magnitude, phase in radians).
void CartToPolar(const float* re, const float* im, float* mag, float* phase, int n);
void PolarToCart(const float* mag, const float* phase, float* re, float* im, int n);
void CartToPolar(const ComplexF* src, float* mag, float* phase, int n);
void PolarToCart(const float* mag, const float* phase, ComplexF* dst, int n);

// Symmetric Hann window of n points applied in place
// (w[k] = 0.5 - 0.5 cos(2 pi k / (n - 1)), ends 0). The 16-bit form rounds.
void WinHann(std::int16_t* x, int n);
void WinHann(float* x, int n);

}  // namespace platform
