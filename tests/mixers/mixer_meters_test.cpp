/*
 * Checks the arithmetic behind the main mixer's meters without any window: decibels to light
 * level, the running average shown as text, and the blend of two deck colours, each with
 * out-of-range and NaN input.
 */
#include "mixers/mixer_meters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Known blocks: full scale (about 90.3 dB RMS for a full-scale sine), -6 dB
// and silence, on the RMS lights and the 10-block RMS text.
TEST(MainMixerMeters, RmsLightsAndTextFromKnownBlocks)
{
    const double fullSine = 20.0 * std::log10(32767.0 / std::sqrt(2.0));
    // The light is level * sqrt(2) / 96.33 - 0.4, held within 0 and 1. The full sine's 87.3 dB
    // gives about 0.88; 27 dB falls just below 0 and 96 dB just above 1.
    struct Case {
        double level, light;
    } cases[] = {{fullSine, fullSine * std::sqrt(2.0) / 96.33 - 0.4},
                 {fullSine - 6.02, (fullSine - 6.02) * std::sqrt(2.0) / 96.33 - 0.4},
                 {0.0, 0.0}, {27.0, 0.0}, {96.0, 1.0},
                 {-std::numeric_limits<double>::infinity(), 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(mixer_meters::RmsLightLevel(c.level), c.light, 1e-9) << c.level;

    CDaxRmsText text;
    EXPECT_EQ(text.Push(87.0), "8.7"); // one block of ten
    for (int i = 0; i < 9; ++i)
        text.Push(87.0);
    EXPECT_EQ(text.Push(87.0), "87.0");
    for (int i = 0; i < 9; ++i)
        text.Push(90.31);
    EXPECT_EQ(text.Push(90.31), "90.3");
    // Nine blocks of 90.31 and one of 0 average 81.279; the text cuts the digits off and does not
    // round to 81.3.
    EXPECT_EQ(text.Push(std::numeric_limits<double>::quiet_NaN()), "81.2"); // NaN counts as silence
    text.Reset();
    EXPECT_EQ(text.Push(0.0), "0.0");
}

TEST(MainMixerMeters, BeatLightColourBlendsTheDeckColours)
{
    const CNiColor c1(0, 100, 200);
    const CNiColor c2(255, 50, 200);
    // Halfway, red is 127.5, cut to 127. Levels outside 0 to 1 take the nearer end, and NaN the
    // first colour.
    struct Case {
        double level;
        CNiColor colour;
    } cases[] = {{0.0, c1}, {1.0, c2}, {0.5, CNiColor(127, 75, 200)}, {-0.5, c1}, {2.0, c2},
                 {std::numeric_limits<double>::quiet_NaN(), c1}};
    for (const Case& c : cases)
        EXPECT_EQ(mixer_meters::BeatLightColour(c1, c2, c.level), c.colour) << c.level;
}
