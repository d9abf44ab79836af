/*
 * Pins the level, channel, history and formatting helpers to values worked out by hand. RMS levels
 * come in thousandths of a dB while peak levels come in plain dB, and the two treat silence
 * differently: 0 for RMS, minus infinity for peak. Most inputs are 1176 samples long, and the
 * extremes of the 16-bit range are used to expose overflow.
 */
#include "engine/level_math.h"
#include "platform/dsp/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(LevelMath, SilenceGivesZeroRmsAndMinusInfinityPeak)
{
    std::vector<std::int16_t> s(1176, 0);
    std::vector<float> f(1176, 0.0f);
    EXPECT_EQ(RmsLevelDb16(s.data(), 1176), 0);
    EXPECT_EQ(RmsLevelDb16D(s.data(), 1176), 0.0);
    EXPECT_EQ(RmsLevelDbFloat(f.data(), 1176), 0);
    EXPECT_EQ(RmsLevelDbFloat2(f.data(), 1176), 0.0);
    EXPECT_EQ(PeakLevelDb16(s.data(), 1176), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(PeakLevelDbFloat(f.data(), 1176), -std::numeric_limits<double>::infinity());
    // Stored as an integer the minus infinity saturates instead of being undefined.
    EXPECT_EQ(platform::SaturateToInt32(PeakLevelDb16(s.data(), 1176)), std::numeric_limits<std::int32_t>::min());
}

TEST(LevelMath, FullScaleLevels)
{
    // Equal halves of 32767 and -32767 have mean 0 and deviation 32767, which is 90308.7
    // thousandths of a dB. The integer version truncates that to 90308.
    std::vector<std::int16_t> s(1176);
    for (int i = 0; i < 1176; ++i) s[i] = (i % 2) ? 32767 : -32767;
    EXPECT_EQ(platform::StdDev(s.data(), 1176), 32767);
    EXPECT_EQ(RmsLevelDb16(s.data(), 1176), 90308);
    EXPECT_NEAR(RmsLevelDb16D(s.data(), 1176), 90308.7, 0.1);
    // The largest spread of 16-bit data (half -32768, half 32767) is 32767.5:
    // it must not wrap to a negative deviation.
    for (int i = 0; i < 1176; ++i) s[i] = (i % 2) ? 32767 : -32768;
    // The deviation of 32767.5 truncates to 32767, so the integer level stays at 90308.
    EXPECT_EQ(platform::StdDev(s.data(), 1176), 32767);
    EXPECT_EQ(RmsLevelDb16(s.data(), 1176), 90308);
    std::vector<float> f(s.begin(), s.end());
    EXPECT_EQ(RmsLevelDbFloat(f.data(), 1176), 90308);
    EXPECT_NEAR(RmsLevelDbFloat2(f.data(), 1176), 90308.8, 0.2);
}

TEST(LevelMath, PeakOfMinus32768IsFullScale)
{
    std::vector<std::int16_t> s(1176, 0);
    // The magnitude 32768 does not fit in 16 bits; negated in that type it would stay negative and
    // 100 would win as the peak.
    s[10] = -32768;
    s[20] = 100;
    EXPECT_NEAR(PeakLevelDb16(s.data(), 1176), 90.309, 0.001);
    // Now 100 is the larger magnitude, and 20 * log10(100) is 40.
    s[10] = -50;
    EXPECT_NEAR(PeakLevelDb16(s.data(), 1176), 40.0, 1e-9);
    std::vector<float> f(s.begin(), s.end());
    EXPECT_NEAR(PeakLevelDbFloat(f.data(), 1176), 40.0, 1e-9);
}

TEST(LevelMath, SplitAndJoin)
{
    std::vector<std::int16_t> inter(2352), l(1176), r(1176), back(2352);
    for (int i = 0; i < 2352; ++i) inter[i] = static_cast<std::int16_t>(i % 2 ? -i : i);
    // Even positions go left and odd ones right, so l[3] is inter[6]. The count here is the
    // interleaved total, 2352, whereas UpSample2x takes samples per channel, 1176.
    DownSample2x(inter.data(), l.data(), r.data(), 2352);
    EXPECT_EQ(l[3], 6);
    EXPECT_EQ(r[3], -7);
    UpSample2x(l.data(), r.data(), back.data(), 1176);
    EXPECT_EQ(back, inter);
}

TEST(LevelMath, ShiftVector)
{
    // Positive shifts move values to higher indices and negative ones to lower, with zeros filling
    // the gap. A shift of the full length or more clears the vector.
    const struct { int k; std::vector<float> want; } table[] = {
        {0, {1, 2, 3, 4}}, {1, {0, 1, 2, 3}}, {-2, {3, 4, 0, 0}}, {4, {0, 0, 0, 0}}, {-9, {0, 0, 0, 0}},
    };
    for (const auto& row : table) {
        std::vector<float> v = {1, 2, 3, 4};
        ShiftVector(v.data(), 4, row.k);
        EXPECT_EQ(v, row.want) << row.k;
    }
}

TEST(LevelMath, FormatOneDecimal)
{
    std::string text;
    std::vector<float> h = {10, 11, 11, 0};
    // The new value enters at the front and the last entry, 0, drops out, so the mean is 42 / 4.
    FormatOneDecimal(h.data(), 4, text, 10);  // history 10, 10, 11, 11
    EXPECT_EQ(text, "10.5");
    std::vector<float> all = {10, 10, 10, 10};
    FormatOneDecimal(all.data(), 4, text, 10);
    EXPECT_EQ(text, "10.0");
    std::vector<float> neg = {-12, -12};
    FormatOneDecimal(neg.data(), 2, text, -12);
    EXPECT_EQ(text, "-12.0");
    std::vector<float> small = {0.0f, 0.0f};
    // The tenths truncate toward zero, -2.5 to -2, and the minus sign must survive although the
    // whole part is 0.
    FormatOneDecimal(small.data(), 2, text, -0.5f);  // mean -0.25 -> t = -2
    EXPECT_EQ(text, "-0.2");
}

TEST(LevelMath, StepSlideAndHms)
{
    EXPECT_DOUBLE_EQ(SteppedSlideValue(0.95, 0.1, 0.0, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(SteppedSlideValue(0.05, -0.1, 0.0, 1.0), 0.0);
    // A zero step returns the value as it is, even though 0.5 lies above the maximum of 0.2.
    EXPECT_DOUBLE_EQ(SteppedSlideValue(0.5, 0.0, 0.0, 0.2), 0.5);
    struct Slide {
        double v = 0.95;
        int sets = 0;
        double GetValue() const { return v; }
        void SetValue(double x) { v = x; ++sets; }
        double GetAxisMinimum() const { return 0.0; }
        double GetAxisMaximum() const { return 1.0; }
    } slide;
    StepSlideValue(slide, 0.1);
    EXPECT_DOUBLE_EQ(slide.v, 1.0);
    // A zero step must not call SetValue at all, so the count stays at 1.
    StepSlideValue(slide, 0.0);
    EXPECT_EQ(slide.sets, 1);
    EXPECT_EQ(FormatHms(3725), "01:02:05");
    EXPECT_EQ(FormatHms(0), "00:00:00");
    // Hours do not wrap at a day or at two digits: 360059 seconds is 100 hours and 59 seconds.
    EXPECT_EQ(FormatHms(360000 + 59), "100:00:59");
}

}  // namespace
