/*
 * Holds the 16-bit bank to exact equality, and the float bank to a small tolerance, against slow
 * direct convolutions that read each bank's own design taps and gains. The reference filters an
 * entire stream in one pass while the banks take it in blocks of 1176, so history lost between
 * blocks shows as a mismatch. A bank must therefore be fully configured before its reference is
 * built. Other tests pin the band tables, the refusal of bad arguments, the response curves and
 * the anti-clip gain, which falls under overload and climbs back to the set target. Process works
 * in place, overwriting its input.
 */
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"
#include "engine/level_math.h"
#include "platform/dsp/convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 1176;
// One less than the longest filter: 500 taps at sample p reach back to p - 499.
constexpr int kHistory = 499;

// The fixed seed gives the same samples on each run, so a failing sample index can be reproduced.
std::vector<std::int16_t> Noise(int n, int amplitude, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    std::vector<std::int16_t> v(n);
    for (auto& s : v) s = static_cast<std::int16_t>(d(rng));
    return v;
}

// Clamps in 64 bits before narrowing, so 40000 becomes 32767 instead of wrapping to a negative
// value.
std::int16_t Sat16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

// Plain reference of the 16-bit bank without anti-clip over a whole stream:
// each band is a direct convolution with the Q15 taps of the stream, read
// through the 499-sample history window (older stretch for shorter filters).
template <class Bank>
std::vector<std::int16_t> Reference16(const Bank& bank, const std::vector<std::int16_t>& x,
                                      std::vector<std::vector<std::int16_t>>* bands = nullptr)
{
    const int n = static_cast<int>(x.size());
    std::vector<std::int16_t> out(n, 0);
    // Samples before the stream read as 0, matching the silent history of a new bank.
    auto at = [&](long i) -> std::int64_t { return i < 0 ? 0 : x[i]; };
    if (bands) bands->assign(bank.GetBandCount(), std::vector<std::int16_t>(n));
    // The order is part of the result, because the sum saturates after each band. Adding 30000,
    // 10000 and -10000 gives 32767 and then 22767, while 30000, -10000 and 10000 gives 30000.
    for (int b = bank.GetBandCount() - 1; b >= 0; --b) {
        const int taps = bank.GetBandTaps(b);
        const double* d = bank.GetDesignTaps(b);
        std::vector<std::int64_t> q(taps);
        // Q15 taps truncate toward zero: 0.5 gives 16383.5 and is stored as 16383. Rounding here
        // would break the exact comparison.
        for (int k = 0; k < taps; ++k) q[k] = static_cast<std::int64_t>(std::trunc(32767.0 * d[k]));
        const std::int64_t g = static_cast<std::int32_t>(bank.GetBandGain(b) * 32767.0f);
        for (int p = 0; p < n; ++p) {
            std::int64_t acc = 0;
            // The oldest sample read is p - 499 whatever the length. With 500 taps the newest is
            // p; with 100 taps the reads run from p - 400 back to p - 499, so a shorter filter
            // answers later.
            for (int k = 0; k < taps; ++k) acc += q[k] * at(long(p) - kHistory + taps - 1 - k);
            // Shifting by 16 instead of 15 leaves half the filtered value, which gives headroom
            // before the first saturation; the shift by 14 after the gain restores the factor of
            // two. A single tap of 1.0 on a sample of 10000 at gain 1 gives 4999, then 9997.
            const std::int16_t conv = Sat16(acc >> 16);
            const std::int16_t work = Sat16((conv * g) >> 14);
            if (bands) (*bands)[b][p] = work;
            out[p] = Sat16(std::int64_t{out[p]} + work);
        }
    }
    return out;
}

// Sums in double and never saturates, so band order matters only for rounding here. The taps are
// narrowed to float first.
std::vector<double> ReferenceF(const CDaxFilterBankF& bank, const std::vector<float>& x)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> out(n, 0.0);
    auto at = [&](long i) -> double { return i < 0 ? 0.0 : x[i]; };
    for (int b = bank.GetBandCount() - 1; b >= 0; --b) {
        const int taps = bank.GetBandTaps(b);
        const double* d = bank.GetDesignTaps(b);
        for (int p = 0; p < n; ++p) {
            double acc = 0.0;
            for (int k = 0; k < taps; ++k) acc += static_cast<float>(d[k]) * at(long(p) - kHistory + taps - 1 - k);
            out[p] += acc * bank.GetBandGain(b);
        }
    }
    return out;
}

// Every kernel path the processor runs (the widest one picks narrower
// kernels for some filters, so each path is checked on its own).
class FilterBankMatchesReference : public ::testing::TestWithParam<std::tuple<int, platform::KernelPath>> {
protected:
    // Runs after a skip or a failed assertion as well, so a forced path cannot leak into the next
    // test.
    void TearDown() override { platform::ClearForcedKernelPath(); }
};

TEST_P(FilterBankMatchesReference, OverSeveralBlocksWithHistory)
{
    const auto [bands, path] = GetParam();
    if (!platform::ForceKernelPath(path)) GTEST_SKIP() << "processor lacks this path";
    const int blocks = 3;
    const auto x = Noise(blocks * kBlock, 20000, 7 + bands);

    auto bank = std::make_unique<CDaxFilterBank>();
    auto bankF = std::make_unique<CDaxFilterBankF>();
    bank->SetWindow("Hamming");
    bankF->SetWindow("Hamming");
    bank->SetBandCount(bands);
    bankF->SetBandCount(bands);
    for (int b = 0; b < bands; ++b) {
        const float g = 0.25f + 0.13f * b;  // up to 3.2: exercises saturation too
        bank->SetBandGain(b, g);
        bankF->SetBandGain(b, g);
    }
    // Runs from 500 taps in band 0 down to 339 in band 23, so one pass covers many filter lengths
    // and their different delays.
    if (bands == 24) {
        // Long filters that wrap past the 32-bit partial sums of a plain kernel.
        bank->SetWindow("Rectangular");
        bankF->SetWindow("Rectangular");
        for (int b = 0; b < bands; ++b) {
            bank->SetBandTaps(b, 500 - 7 * b);
            bankF->SetBandTaps(b, 500 - 7 * b);
        }
    }

    std::vector<std::vector<std::int16_t>> refBands;
    // Must follow the last setter: the reference reads taps and gains now, and a later change
    // would reach only the bank. It covers all 3528 samples at once, so from sample 1176 on it
    // also checks the history the bank carried over.
    const auto ref = Reference16(*bank, x, &refBands);
    std::vector<float> xf(x.begin(), x.end());
    const auto refF = ReferenceF(*bankF, xf);

    bool clip = false;
    for (int blk = 0; blk < blocks; ++blk) {
        std::vector<std::int16_t> block(x.begin() + blk * kBlock, x.begin() + (blk + 1) * kBlock);
        std::vector<float> blockF(xf.begin() + blk * kBlock, xf.begin() + (blk + 1) * kBlock);
        EXPECT_FALSE(bank->Process(block.data(), true, false, clip));
        EXPECT_FALSE(bankF->Process(blockF.data(), true, false, clip));
        for (int j = 0; j < kBlock; ++j) {
            const int p = blk * kBlock + j;
            ASSERT_EQ(block[j], ref[p]) << "16-bit, block " << blk << " sample " << j;
            // The tolerance is one unit plus a relative part: a reference of 20000 allows a
            // difference of 3.
            ASSERT_NEAR(blockF[j], refF[p], 1.0 + 1e-4 * std::fabs(refF[p])) << "float, block " << blk << " sample " << j;
        }
        // Compared inside the loop, since the band outputs describe the latest block. They are
        // taken after the gain and before the bands are summed.
        for (int b = 0; b < bands; ++b)
            ASSERT_TRUE(std::equal(bank->GetBandOutput(b), bank->GetBandOutput(b) + kBlock,
                                   refBands[b].begin() + blk * kBlock)) << "band " << b;
    }
    // Both banks share this flag over all blocks; with anti-clip off it stays false even where
    // samples saturate.
    EXPECT_FALSE(clip);
}

INSTANTIATE_TEST_SUITE_P(BandCounts, FilterBankMatchesReference,
                         ::testing::Combine(::testing::Values(2, 3, 6, 12, 24),
                                            ::testing::Values(platform::KernelPath::Portable, platform::KernelPath::Avx2,
                                                              platform::KernelPath::Avx512)));

TEST(FilterBank, BandCountsTapsAndEdges)
{
    auto bank = std::make_unique<CDaxFilterBank>();
    EXPECT_EQ(bank->GetBandCount(), 0);
    // Counts outside 2 to 24 are pulled to the nearest limit: 1 becomes 2 here, and 30 becomes 24
    // below.
    bank->SetBandCount(1);
    EXPECT_EQ(bank->GetBandCount(), 2);
    EXPECT_EQ(bank->GetBandTaps(0), 68);
    EXPECT_EQ(bank->GetBandTaps(1), 46);
    // The second argument picks the edge, 0 for lower and 1 for upper. Neighbours meet at one
    // split, so the upper edge of band 0 equals the lower edge of band 1. The outer edges are
    // 177.93 Hz and 22050 Hz, half the 44100 Hz rate.
    EXPECT_NEAR(bank->GetBandEdgeHz(0, 1), 1949.0, 0.05);
    EXPECT_NEAR(bank->GetBandEdgeHz(1, 0), 1949.0, 0.05);
    EXPECT_NEAR(bank->GetBandEdgeHz(0, 0), 177.93, 0.01);
    EXPECT_DOUBLE_EQ(bank->GetBandEdgeHz(1, 1), 22050.0);

    bank->SetBandCount(30);
    EXPECT_EQ(bank->GetBandCount(), 24);
    for (int b = 0; b < 24; ++b) EXPECT_EQ(bank->GetBandTaps(b), 100);

    // Splits are spaced by a constant ratio, about 2.245 for six bands and its square root, 1.498,
    // for twelve. That is why 868.2 and 4375.3 appear in all three rows.
    const struct { int n; std::vector<int> taps; std::vector<double> splits; } table[] = {
        {3, {49, 127, 45}, {868.2, 4375.3}},
        {6, {182, 396, 162, 75, 49, 25}, {386.7, 868.2, 1949.0, 4375.3, 9822.2}},
        {12, {400, 500, 412, 307, 326, 238, 100, 100, 100, 100, 100, 100},
         {258.1, 386.7, 579.4, 868.2, 1300.8, 1949.0, 2920.1, 4375.3, 6555.5, 9822.2, 14716.6}},
    };
    for (const auto& row : table) {
        // The same bank goes from 24 bands to 3, 6 and 12, so each change has to replace the tap
        // counts and edges of the one before.
        bank->SetBandCount(row.n);
        for (int b = 0; b < row.n; ++b) EXPECT_EQ(bank->GetBandTaps(b), row.taps[b]) << row.n;
        // Stops one band early because n bands have only n - 1 splits.
        for (int b = 0; b + 1 < row.n; ++b) EXPECT_NEAR(bank->GetBandEdgeHz(b, 1), row.splits[b], 0.06) << row.n;
    }
}

TEST(FilterBank, TapsClampedAndBadBandsIgnored)
{
    auto bank = std::make_unique<CDaxFilterBankF>();
    bank->SetBandCount(3);
    bank->SetBandTaps(1, 0);
    EXPECT_EQ(bank->GetBandTaps(1), 1);
    bank->SetBandTaps(1, 600);
    EXPECT_EQ(bank->GetBandTaps(1), 500);
    // With three bands, -1 and 3 lie just outside the valid range; edge selector 2 is equally
    // invalid. The setters ignore such calls, and the getters answer 0 or a null pointer.
    bank->SetBandTaps(-1, 10);
    bank->SetBandTaps(3, 10);
    bank->SetBandEdge(5, 0, 10);
    bank->SetBandEdge(1, 2, 10);
    bank->SetBandGain(99, 0.5f);
    EXPECT_EQ(bank->GetBandTaps(3), 0);
    EXPECT_EQ(bank->GetBandLevelInt(3), 0);
    EXPECT_EQ(bank->GetBandLevel(-1), 0.0);
    EXPECT_EQ(bank->GetBandOutput(3), nullptr);
    EXPECT_EQ(bank->GetBandFrequencyIndex(7, 0), 0);
    // The 1.0 is a marker: a bad band must leave the caller's buffer untouched, not clear it.
    float response[150] = {1.0f};
    bank->GetBandResponse(3, response);
    EXPECT_EQ(response[0], 1.0f);
    // The valid bands still process.
    std::vector<float> block(kBlock, 1000.0f);
    bool clip = false;
    bank->Process(block.data(), true, false, clip);
}

TEST(FilterBank, WindowNames)
{
    auto bank = std::make_unique<CDaxFilterBank>();
    const struct { const char* name; int type; } table[] = {
        {"Hanning", 4}, {"Gaussian", 1}, {"Hamming", 3}, {"Blackman", 2}, {"Bartlett", 1}, {"Rectangular", 0},
    };
    for (const auto& row : table) {
        // Starts each row from type 3, so a name that SetWindow ignored would show up as 3 in the
        // other rows.
        bank->SetWindow("Hamming");
        bank->SetWindow(row.name);
        EXPECT_EQ(bank->GetWindowType(), row.type) << row.name;
    }
    bank->SetWindow("Kaiser");
    EXPECT_EQ(bank->GetWindowType(), 0);
    // Names are case sensitive: lower case does not select type 3.
    bank->SetWindow("hamming");
    EXPECT_EQ(bank->GetWindowType(), 0);
}

TEST(FilterBank, MiddleEdgeAboveUpperKeepsFilterAndOutOfRangeRefused)
{
    auto bank = std::make_unique<CDaxFilterBank>();
    bank->SetBandCount(6);
    // Copies the taps, since the pointer leads into the bank and would show any redesign on both
    // sides of the comparison.
    const std::vector<double> before(bank->GetDesignTaps(2), bank->GetDesignTaps(2) + bank->GetBandTaps(2));
    const int upper = bank->GetBandFrequencyIndex(2, 1);
    // The new lower edge is stored although it lies above the upper one, but the filter keeps its
    // last valid design. Edge and taps can therefore disagree until a usable edge is set.
    bank->SetBandEdge(2, 0, upper + 10);
    EXPECT_GT(bank->GetBandEdgeHz(2, 0), bank->GetBandEdgeHz(2, 1));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bank->GetDesignTaps(2)));

    const double edge = bank->GetBandEdgeHz(5, 0);
    bank->SetBandEdge(5, 0, 151);  // 23270 Hz, above fs / 2
    bank->SetBandEdge(5, 0, -1);   // read unsigned: far above
    EXPECT_EQ(bank->GetBandEdgeHz(5, 0), edge);

    // A valid move of the last band redesigns it and the index reads back.
    bank->SetBandEdge(5, 0, 120);
    const int index = bank->GetBandFrequencyIndex(5, 0);
    EXPECT_TRUE(index == 120 || index == 119) << index;  // trunc of a rounded logarithm
    // The neighbour keeps its edge.
    EXPECT_NEAR(bank->GetBandEdgeHz(4, 1), 9822.2, 0.06);
}

TEST(FilterBank, ResponsesAreFiniteAndGainWeighted)
{
    auto bank = std::make_unique<CDaxFilterBank>();
    bank->SetBandCount(2);
    // A rectangular one-tap "filter" and zero gains: nothing may reach log10(0).
    bank->SetBandTaps(0, 1);
    float r[150];
    for (int b = 0; b < 2; ++b) {
        bank->GetBandResponse(b, r);
        for (float v : r) EXPECT_TRUE(std::isfinite(v));
    }
    // With both gains at zero the sum over bands has nothing to show, and the total must still
    // come out finite.
    bank->SetBandGain(0, 0.0f);
    bank->SetBandGain(1, 0.0f);
    bank->ComputeResponse();
    for (int i = 0; i < 150; ++i) EXPECT_TRUE(std::isfinite(bank->GetTotalResponse()[i]));
    // Gain 1 on one band and 0 on the other: the total is that band's curve
    // (the removed band still adds 10^-4.8, visible only far down the curve).
    bank->SetBandTaps(0, 68);
    bank->SetBandGain(0, 1.0f);
    bank->ComputeResponse();
    bank->GetBandResponse(0, r);
    // Curves carry an offset of 96.33 dB, so unity gain reads 96.33 and not 0.
    EXPECT_NEAR(r[0], 96.33, 0.5);  // pass band at unity
    for (int i = 0; i < 150; ++i)
        if (r[i] > 70.0f) {
            EXPECT_NEAR(bank->GetTotalResponse()[i], r[i], 0.05) << i;
        }
}

TEST(FilterBank, SilenceAndGainChanges)
{
    auto bank = std::make_unique<CDaxFilterBank>();
    auto bankF = std::make_unique<CDaxFilterBankF>();
    bank->SetBandCount(12);
    bankF->SetBandCount(12);
    bank->SetBandGain(3, 1.7f);
    bankF->SetBandGain(3, 0.3f);
    // Setting a gain moves the current gain along with the target at once, with no ramp. Only
    // anti-clip makes the two differ in these tests.
    EXPECT_FLOAT_EQ(bank->GetBandCurrentGain(3), 1.7f);
    EXPECT_FLOAT_EQ(bankF->GetBandCurrentGain(3), 0.3f);
    std::vector<std::int16_t> s(kBlock, 0);
    std::vector<float> f(kBlock, 0.0f);
    bool clip = false;
    bank->Process(s.data(), true, true, clip);
    bankF->Process(f.data(), true, true, clip);
    EXPECT_FALSE(clip);
    for (int b = 0; b < 12; ++b) {
        // Silence reports level 0, not minus infinity.
        EXPECT_EQ(bank->GetBandLevelInt(b), 0);
        EXPECT_EQ(bankF->GetBandLevel(b), 0.0);
        EXPECT_FLOAT_EQ(bank->GetBandCurrentGain(b), bank->GetBandGain(b));
        EXPECT_FLOAT_EQ(bankF->GetBandCurrentGain(b), bankF->GetBandGain(b));
    }
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](auto v) { return v == 0; }));
}

TEST(FilterBank, AntiClipKeepsTheLevelOfThePlainPath)
{
    // Switching anti-clip on must not drop the 16-bit bank by 6 dB.
    auto plain = std::make_unique<CDaxFilterBank>();
    auto guarded = std::make_unique<CDaxFilterBank>();
    plain->SetBandCount(6);
    guarded->SetBandCount(6);
    const auto x = Noise(2 * kBlock, 6000, 3);
    bool clip = false;
    // Largest sample difference over both blocks; the level below is overwritten per block, so
    // only the second block's value is checked.
    int maxDiff = 0;
    double level = 0;
    for (int blk = 0; blk < 2; ++blk) {
        std::vector<std::int16_t> a(x.begin() + blk * kBlock, x.begin() + (blk + 1) * kBlock), b = a;
        plain->Process(a.data(), true, false, clip);
        guarded->Process(b.data(), true, true, clip);
        for (int j = 0; j < kBlock; ++j) maxDiff = std::max(maxDiff, std::abs(a[j] - b[j]));
        // Levels are in thousandths of a dB, so output at half amplitude would show here as about
        // 6020.
        level = RmsLevelDb16D(a.data(), kBlock) - RmsLevelDb16D(b.data(), kBlock);
    }
    EXPECT_FALSE(clip);
    EXPECT_LE(maxDiff, 12);  // Q13 versus Q15 gain rounding, per band
    EXPECT_NEAR(level, 0.0, 50.0);  // within 0.05 dB
}

// Anti-clip: a steady DC level through band 0 of a two-band bank. Each trial
// lowers the gain by 0.1 until the sum fits, then the gain climbs back 0.02
// per block.
template <class Bank>
void RunAntiClip(int amplitude, float target, int expectedDrops, bool expectClip)
{
    using S = typename Bank::Sample;
    auto bank = std::make_unique<Bank>();
    bank->SetWindow("Hamming");
    bank->SetBandCount(2);
    bank->SetBandGain(0, target);
    bool clip = false;
    std::vector<S> dc(kBlock, static_cast<S>(amplitude));
    std::vector<S> block = dc;
    // After this block the whole filter window holds DC, so the next block has no onset and the
    // number of drops depends only on amplitude and gain.
    bank->Process(block.data(), true, false, clip);  // fills the history, gains untouched
    ASSERT_FALSE(clip);
    ASSERT_FLOAT_EQ(bank->GetBandCurrentGain(0), target);
    block = dc;
    bank->Process(block.data(), true, true, clip);
    EXPECT_EQ(clip, expectClip);
    // The 16-bit bank has to stay within 32000, the float bank within 32767; this gap explains the
    // row with different drop counts in the table below.
    const double limit = std::is_same_v<S, float> ? 32767.0 : 32000.0;
    for (S v : block) ASSERT_LE(std::fabs(double(v)), limit);
    // For 21000 at gain 2.0, a gain of 1.6 still gives 33600 and 1.5 gives 31500, so five drops
    // suffice. The same block then adds one recovery step, leaving 1.52.
    float g = target - 0.1f * expectedDrops;
    if (expectedDrops > 0) g += 0.02f;
    EXPECT_NEAR(bank->GetBandCurrentGain(0), g, 1e-4);
    EXPECT_FLOAT_EQ(bank->GetBandCurrentGain(1), 1.0f);  // the other band was not to blame
    EXPECT_FLOAT_EQ(bank->GetBandGain(0), target);
    // The first silent block still carries the DC of the history; from the
    // second on the window is silent and the gain climbs 0.02 per block.
    std::vector<S> silence(kBlock, S{});
    block = silence;
    bank->Process(block.data(), true, true, clip);
    // Takes the gain from the bank instead of predicting it, because this block still held
    // leftover DC.
    g = bank->GetBandCurrentGain(0);
    for (int k = 0; k < 4 && expectedDrops > 0; ++k) {
        block = silence;
        // A fresh flag, as clip may still be true from the loud block.
        bool c2 = false;
        bank->Process(block.data(), true, true, c2);
        EXPECT_FALSE(c2);
        // Recovery stops at the target and never overshoots it.
        g = std::min(target, g + 0.02f);
        EXPECT_NEAR(bank->GetBandCurrentGain(0), g, 1e-4) << "recovery block " << k;
    }
}

TEST(FilterBank, AntiClipTable)
{
    // At 25000 and gain 2.0, seven drops reach 1.3 and 32500: the float bank accepts that, the
    // 16-bit bank needs an eighth drop to 1.2 and 30000.
    const struct { int amplitude; float target; int drops16; int dropsF; } table[] = {
        {12000, 2.0f, 0, 0},
        {30000, 1.0f, 0, 0},
        {21000, 2.0f, 5, 5},
        {30000, 1.5f, 5, 5},
        {25000, 2.0f, 8, 7},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(::testing::Message() << row.amplitude << " x " << row.target);
        RunAntiClip<CDaxFilterBank>(row.amplitude, row.target, row.drops16, row.drops16 > 0);
        RunAntiClip<CDaxFilterBankF>(row.amplitude, row.target, row.dropsF, row.dropsF > 0);
    }
}

TEST(FilterBank, BandCountChangeKeepsHistoryAndClearsOutputs)
{
    auto bank = std::make_unique<CDaxFilterBankF>();
    bank->SetBandCount(3);
    std::vector<float> block(kBlock, 5000.0f);
    bool clip = false;
    // Band levels are filled in even with the second argument false.
    bank->Process(block.data(), false, false, clip);
    EXPECT_NE(bank->GetBandLevel(0), 0.0);
    bank->SetBandCount(2);
    EXPECT_EQ(bank->GetBandLevel(0), 0.0);
    // History carried over: a silent block after DC still has output.
    std::vector<float> silence(kBlock, 0.0f);
    bank->Process(silence.data(), true, false, clip);
    // Sample 0 of the 68-tap band reads positions -499 to -432, all from the old DC block, so a
    // cleared history would give 0 here.
    EXPECT_GT(std::fabs(silence[0]), 1000.0f);
}

}  // namespace
