#pragma once
// Level math and sample helpers shared by the audio path and the windows.
// RMS levels are 20000 x log10(standard deviation), dB x 1000 relative to one
// 16-bit step, 0 for a silent block. Peak levels are plain dB and minus
// infinity for a silent block: convert them with SaturateToInt32 (or check
// std::isinf) before storing them as integers.

#include <cstdint>
#include <string>

std::int32_t RmsLevelDb16(const std::int16_t* samples, int n);
double RmsLevelDb16D(const std::int16_t* samples, int n);
std::int32_t RmsLevelDbFloat(const float* samples, int n);
double RmsLevelDbFloat2(const float* samples, int n);
double PeakLevelDb16(const std::int16_t* samples, int n);
double PeakLevelDbFloat(const float* samples, int n);

// n interleaved samples -> n / 2 left (even places) and n / 2 right (odd).
void DownSample2x(const std::int16_t* interleaved, std::int16_t* left, std::int16_t* right, int n);
// n samples per channel -> 2n interleaved. n is at most 1176.
void UpSample2x(const std::int16_t* left, const std::int16_t* right, std::int16_t* interleaved, int n);

// Moves the elements k places toward the end (k > 0) or |k| toward the start
// (k < 0), filling with zeros.
void ShiftVector(float* vector, int count, int k);
// Pushes value into the history (count values, newest first) and writes the
// history's mean with one decimal ("10.5", "-12.0") into text.
void FormatOneDecimal(float* history, int count, std::string& text, float value);
// value + delta clamped to minimum (delta < 0) or maximum (delta > 0).
double SteppedSlideValue(double value, double delta, double minimum, double maximum);
// Steps a slide model (GetValue / SetValue / GetAxisMinimum / GetAxisMaximum).
template <class Slide>
void StepSlideValue(Slide& slide, double delta)
{
    if (delta == 0.0) return;
    slide.SetValue(SteppedSlideValue(slide.GetValue(), delta, slide.GetAxisMinimum(),
                                     slide.GetAxisMaximum()));
}
// hh:mm:ss from whole seconds (hours not limited to two digits).
std::string FormatHms(long long seconds);
