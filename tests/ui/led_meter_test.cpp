/*
 * Drives a CDaxLedMeter over a row of real CNiButton lights and checks both the meter's own count
 * and the buttons themselves. The Meter fixture owns the buttons and binds them in its
 * constructor, so a test can set a level and read the result straight away. The tests cover the
 * stepwise bar, mode 1, the binding limit and the colours around a reset.
 */
#include "ui/led_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Meter {
    explicit Meter(int n) : lights(static_cast<std::size_t>(n))
    {
        std::vector<CNiButton*> pointers;
        for (CNiButton& b : lights)
            pointers.push_back(&b);
        meter.SetLeds(n, pointers.data());
    }
    int On() const
    {
        int n = 0;
        for (const CNiButton& b : lights)
            n += b.Value() ? 1 : 0;
        return n;
    }
    // Declared before meter, so the buttons are built first and destroyed last. The vector gets
    // its full size at once and must not grow, or the addresses handed to SetLeds would dangle.
    std::vector<CNiButton> lights;
    CDaxLedMeter meter;
};

TEST(LedMeterTest, BarMovesThreeLightsPerCall)
{
    struct Case {
        const char* what;
        std::vector<float> levels;
        std::vector<int> lit; // after each call
    } cases[] = {
        {"full level rises by three", {1.0f, 1.0f, 1.0f, 1.0f}, {3, 6, 9, 9}},
        {"half of 9 aims at 4 (truncated)", {0.5f, 0.5f}, {3, 4}},
        {"falls by three", {1.0f, 1.0f, 1.0f, 0.0f, 0.0f}, {3, 6, 9, 6, 3}},
        {"above 1 is 1, below 0 is 0", {7.0f, 7.0f, -2.0f}, {3, 6, 3}},
        {"not a number is 0", {1.0f, std::numeric_limits<float>::quiet_NaN()}, {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new meter for each case, as the expected counts start from a dark bar and depend on
        // the calls before them.
        Meter m(9);
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            m.meter.SetLevel(c.levels[i]);
            EXPECT_EQ(m.meter.LitCount(), c.lit[i]) << "call " << i;
            EXPECT_EQ(m.On(), c.lit[i]) << "call " << i;
            // Lit from the first light.
            for (int k = 0; k < 9; ++k)
                EXPECT_EQ(m.lights[static_cast<std::size_t>(k)].Value(), k < c.lit[i]);
        }
    }
}

TEST(LedMeterTest, ProportionalBarKeepsTheBoundaryLight)
{
    Meter m(10);
    m.meter.SetMode(1);
    // Half of 10 lights is 5, so index 5 is the boundary light. It is set by hand to show that
    // SetLevel leaves it alone: 6 lit when it was on, 5 when it was off.
    m.lights[5].SetValue(true);
    m.meter.SetLevel(0.5f);
    EXPECT_EQ(m.On(), 6); // lights 0..4 and light 5 as it was
    m.lights[5].SetValue(false);
    m.meter.SetLevel(0.5f);
    EXPECT_EQ(m.On(), 5);
}

TEST(LedMeterTest, BindsTwentyLightsAtMost)
{
    Meter m(24);
    EXPECT_EQ(m.meter.LightCount(), 20);
    // At three lights per call, seven calls reach 20; ten leave room to show that the bar stops
    // there.
    for (int i = 0; i < 10; ++i)
        m.meter.SetLevel(1.0f);
    EXPECT_EQ(m.meter.LitCount(), 20);
    EXPECT_FALSE(m.lights[20].Value());
    m.meter.SetColours(22, CNiColor(1, 1, 1), CNiColor(2, 2, 2)); // not bound: nothing
    EXPECT_NE(m.lights[22].OnColor(), CNiColor(2, 2, 2));
}

TEST(LedMeterTest, ResetLooksSwitchedOffUntilColoursAreApplied)
{
    Meter m(4);
    for (int i = 0; i < 4; ++i)
        m.meter.SetColours(i, CNiColor(0, 60, 0), CNiColor(0, 255, 0));
    EXPECT_EQ(m.lights[3].OffColor(), CNiColor(0, 60, 0));
    m.meter.SetLevel(1.0f);
    m.meter.Reset();
    EXPECT_EQ(m.meter.LitCount(), 0);
    EXPECT_EQ(m.On(), 0);
    // The on colour survives the reset, while the off colour stays grey until ApplyColours brings
    // back the one given to SetColours.
    m.meter.SetLevel(1.0f);
    EXPECT_EQ(m.lights[0].OnColor(), CNiColor(0, 255, 0));
    EXPECT_EQ(m.lights[0].OffColor(), CNiColor(128, 128, 128));
    m.meter.ApplyColours();
    EXPECT_EQ(m.lights[0].OffColor(), CNiColor(0, 60, 0));
    m.meter.TurnAllOff();
    EXPECT_EQ(m.On(), 0);
}

} // namespace
