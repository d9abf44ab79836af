#include "core/app_globals.h"
#include "engine/block_reverser.h"
#include "engine/block_ring.h"
#include "engine/fade_in_out.h"
#include "engine/lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

TEST(BlockReverser, ReversesEachChannelInPlaceToo)
{
    std::vector<std::int16_t> src(2352), dst(2352);
    for (int f = 0; f < 1176; ++f) {
        src[2 * f] = static_cast<std::int16_t>(f);
        src[2 * f + 1] = static_cast<std::int16_t>(f == 0 ? -32768 : -f);
    }
    CDaxBlockReverser reverser;
    reverser.Reverse(src.data(), dst.data());
    for (int j = 0; j < 1176; ++j) {
        ASSERT_EQ(dst[2 * j], 1175 - j);
        ASSERT_EQ(dst[2 * j + 1], src[2 * (1175 - j) + 1]);
    }
    reverser.Reverse(dst.data(), dst.data());
    EXPECT_EQ(dst, src);
}

TEST(Lfo, StepsWithItsOwnTwoPi)
{
    CDaxLfo lfo;
    EXPECT_FLOAT_EQ(lfo.Next(), std::sin(0.62831936f));
    EXPECT_NEAR(lfo.Next(), std::sin(2 * 0.62831936f), 1e-6);
    CDaxLfo fast;
    fast.SetRate(2.0f);
    fast.SetPeriodMs(50.0f);
    EXPECT_FLOAT_EQ(fast.GetPeriod(), 0.05f);
    EXPECT_NEAR(fast.Next(), std::sin(0.05f * 2.0f * 6.2831936f), 1e-6);
    // Ten calls of a 1 Hz oscillator at 0.1 s overshoot 2 pi by 10 x 8.3e-7.
    CDaxLfo cycle;
    for (int i = 0; i < 9; ++i) cycle.Next();
    cycle.Next();
    EXPECT_NEAR(cycle.GetPhase(), 6.2831936f, 1e-5);
    EXPECT_EQ(cycle.GetSavedValue(), 0.0f);
}

TEST(DaxFadeInOut, ShapesBothEnds)
{
    std::vector<std::int16_t> s(1000, 20000);
    DaxFadeInOut(s.data(), 1000, 100);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[999], 0);
    EXPECT_EQ(s[500], 20000);
    EXPECT_EQ(s[100], 20000);
    EXPECT_EQ(s[899], 20000);
    for (int i = 1; i < 100; ++i) EXPECT_GE(s[i], s[i - 1]);
    for (int i = 901; i < 1000; ++i) EXPECT_LE(s[i], s[i - 1]);
    // Symmetric halves: value i from the start equals value i from the end.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(s[i], s[999 - i]);
}

TEST(DaxFadeInOut, ShortStretchesStayInside)
{
    // Overlapping ramps: the falling half goes over the rising one.
    std::vector<std::int16_t> s(150, 20000);
    DaxFadeInOut(s.data(), 150, 100);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[149], 0);
    // Fewer values than one ramp: guarded by sentinels on both sides.
    std::vector<std::int16_t> guarded(40 + 20 + 40, 1234);
    DaxFadeInOut(guarded.data() + 40, 20, 100);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(guarded[i], 1234);
        EXPECT_EQ(guarded[60 + i], 1234);
    }
    EXPECT_EQ(guarded[40], 0);
    DaxFadeInOut(guarded.data(), 0, 100);
    DaxFadeInOut(guarded.data(), 5, 0);
}

class BlockRingTest : public ::testing::Test {
protected:
    void SetUp() override { g_scopeTriggerOn = 0; }
    void TearDown() override { g_scopeTriggerOn = 0; }
    std::unique_ptr<CDaxBlockRing> ring = std::make_unique<CDaxBlockRing>();
};

TEST_F(BlockRingTest, Stride)
{
    const struct { double s441; int stride; } table[] = {{0.5, 1}, {1.0, 1}, {3.7, 3}, {14.0, 11}, {11.0, 11}};
    for (const auto& row : table) EXPECT_EQ(ring->Stride(row.s441 / 441.0 + 1e-12), row.stride) << row.s441;
}

TEST_F(BlockRingTest, UntriggeredTraceReadsTheOlderSlotAndWraps)
{
    std::vector<std::int16_t> a(1176), b(1176);
    for (int i = 0; i < 1176; ++i) {
        a[i] = static_cast<std::int16_t>(i);
        b[i] = static_cast<std::int16_t>(10000 + i);
    }
    ring->AddShortBlock(a.data());
    ring->AdvanceShort();
    ring->AddShortBlock(b.data());  // current slot 1 holds the newest
    ring->TraceShortToInt(11.0 / 441.0 + 1e-12);
    for (int n = 0; n < 100; ++n) {
        const int p = n * 11;
        EXPECT_EQ(ring->GetTraceInt()[n], p < 1176 ? p : 10000 + p - 1176) << n;
    }
    // Additions saturate.
    ring->AddShortBlock(b.data());
    ring->AddShortBlock(b.data());
    ring->AddShortBlock(b.data());
    ring->AddShortBlock(b.data());
    ring->TraceShortToDouble(1.0 / 441.0);
    EXPECT_EQ(ring->GetTraceDouble()[0], 0.0);
    ring->AdvanceShort();  // back to slot 0, zeroed: the newest is empty
    ring->TraceShortToDouble(1.0 / 441.0);
    EXPECT_EQ(ring->GetTraceDouble()[5], 32767.0);
}

TEST_F(BlockRingTest, TriggerOnRisingZeroCrossing)
{
    g_scopeTriggerOn = 1;
    std::vector<float> a(1176, -5.0f), b(1176, -5.0f);
    // A dip that never rises four steps: no trigger there.
    a[300] = 0.0f;
    a[301] = -1.0f;
    // -2, -0.5, 1, 2.5, 4, 5.5 from 700: the crossing is at 702.
    for (int k = 0; k < 6; ++k) a[700 + k] = static_cast<float>(k * 1.5 - 2.0);
    ring->AddFloatBlock(a.data());
    ring->AdvanceFloat();
    ring->AddFloatBlock(b.data());
    ring->TraceFloatToDouble(1.0 / 441.0);
    EXPECT_EQ(ring->GetTraceDouble()[0], 1.0);
    EXPECT_EQ(ring->GetTraceDouble()[1], 2.5);
    ring->TraceFloatToInt(1.0 / 441.0);
    EXPECT_EQ(ring->GetTraceInt()[1], 2);  // 2.5 truncated

    // No qualifying position: T = 0 in the older slot.
    ring->Clear();
    std::vector<float> flat(1176, -3.5f);
    ring->AddFloatBlock(flat.data());
    ring->TraceFloatToInt(1.0 / 441.0);
    EXPECT_EQ(ring->GetTraceInt()[0], 0);  // older slot is the empty one
    EXPECT_EQ(ring->GetCurrentSlot(), 0);
}

TEST_F(BlockRingTest, TriggerAcrossTheSlotBoundary)
{
    g_scopeTriggerOn = 1;
    std::vector<std::int16_t> a(1176, -10), b(1176, 50);
    a[1174] = -4;  // -4, -1 at the end of the older slot, then 50, 50, 50
    a[1175] = -1;
    ring->AddShortBlock(a.data());
    ring->AdvanceShort();
    ring->AddShortBlock(b.data());
    ring->TraceShortToInt(1.0 / 441.0);
    // i = -1 in the newer slot (sample -1 then 50): T = 0 of the newer slot.
    // Earlier, position 1174 of the older slot (-4, -1) is not >= 0 at i + 1.
    EXPECT_EQ(ring->GetTraceInt()[0], 50);
    EXPECT_EQ(ring->GetTraceInt()[99], 50);
}

}  // namespace
