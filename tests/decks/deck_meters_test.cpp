#include "decks/deck_meters.h"
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace deck_meters;

namespace {

constexpr int kFrames = 1176;
constexpr double kRate = 44100.0;

// A sine of the given frequency and amplitude, continuing from frame start.
void Sine(double hz, double amplitude, long start, std::int16_t* out)
{
    for (int i = 0; i < kFrames; ++i)
        out[i] = static_cast<std::int16_t>(amplitude * std::sin(2.0 * M_PI * hz * (start + i) / kRate));
}

template <class Bank>
double BandCentre(const Bank& bank, int band)
{
    return std::sqrt(bank.GetBandEdgeHz(band, 0) * bank.GetBandEdgeHz(band, 1));
}

int HighestEntry(const double* display, int bands)
{
    int best = 1;
    for (int e = 1; e <= bands; ++e)
        if (display[e] > display[best])
            best = e;
    return best;
}

int HighestEntry(const std::int32_t* display, int bands)
{
    int best = 1;
    for (int e = 1; e <= bands; ++e)
        if (display[e] > display[best])
            best = e;
    return best;
}

} // namespace

// A sine in the middle of a band gives that band the highest bar, in both
// number forms, on the left, right and mono displays.
TEST(DeckGraphs, SineLightsItsOwnBandInBothForms)
{
    struct Case {
        int bands;
        int band;
    } cases[] = {{2, 1}, {3, 1}, {6, 2}, {6, 4}, {12, 7}, {12, 10}, {24, 15}, {24, 20}};
    auto bank16 = std::make_unique<CDaxFilterBank>();
    auto bankF = std::make_unique<CDaxFilterBankF>();
    for (const Case& c : cases) {
        bank16->SetBandCount(c.bands);
        bank16->SetDefaultTaps();
        bankF->SetBandCount(c.bands);
        bankF->SetDefaultTaps();
        const double hz = BandCentre(*bank16, c.band);
        CDaxBandDisplay display16;
        CDaxBandDisplay displayF;
        std::vector<std::int16_t> block(kFrames);
        std::vector<float> blockF(kFrames);
        for (int n = 0; n < 6; ++n) {
            Sine(hz, 16000.0, static_cast<long>(n) * kFrames, block.data());
            for (int i = 0; i < kFrames; ++i)
                blockF[i] = block[i];
            bool clip = false;
            std::vector<std::int16_t> work = block;
            bank16->Process(work.data(), false, false, clip);
            bankF->Process(blockF.data(), false, false, clip);
            std::int32_t ints[24] = {};
            double doubles[24] = {};
            for (int b = 0; b < c.bands; ++b) {
                ints[b] = bank16->GetBandLevelInt(b);
                doubles[b] = bankF->GetBandLevel(b);
            }
            display16.Push(ints, ints, c.bands);
            displayF.Push(doubles, doubles, c.bands);
        }
        for (Side side : {kLeft, kRight, kMono}) {
            EXPECT_EQ(HighestEntry(displayF.Display(side), c.bands), c.band + 1) << c.bands << " bands, " << hz;
            EXPECT_EQ(HighestEntry(display16.DisplayInt(side), c.bands), c.band + 1) << c.bands << " bands, " << hz;
            EXPECT_EQ(displayF.Display(side)[0], 0.0);
            EXPECT_EQ(display16.DisplayInt(side)[0], 0);
        }
    }
}

// Doubles are smoothed over five blocks and mono halves the sum; integers
// show the newest level alone and mono is the plain sum.
TEST(DeckGraphs, BandHistoryWeightsAndMono)
{
    CDaxBandDisplay display;
    const double zeros[24] = {};
    double left[24] = {};
    double right[24] = {};
    std::int32_t leftInt[24] = {};
    std::int32_t rightInt[24] = {};
    const double levels[] = {1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 6000.0};
    for (double level : levels) {
        left[0] = level;
        right[0] = level / 2;
        leftInt[0] = static_cast<std::int32_t>(level);
        rightInt[0] = static_cast<std::int32_t>(level / 2);
        display.Push(left, right, 2);
        display.Push(leftInt, rightInt, 2);
    }
    // Newest first: 6000 5000 4000 3000 2000 (1000 dropped out).
    const double expected = 6000 * 1.0 + 5000 * 0.9 + 4000 * 0.8 + 3000 * 0.4 + 2000 * 0.2;
    EXPECT_NEAR(display.Display(kLeft)[1], expected, 0.5);
    EXPECT_NEAR(display.Display(kRight)[1], expected / 2, 0.5);
    EXPECT_NEAR(display.Display(kMono)[1], (expected + expected / 2) * 0.5, 0.5);
    EXPECT_EQ(display.DisplayInt(kLeft)[1], 6000);
    EXPECT_EQ(display.DisplayInt(kRight)[1], 3000);
    EXPECT_EQ(display.DisplayInt(kMono)[1], 9000);
    EXPECT_EQ(display.Display(kLeft)[2], 0.0);
    // A band count out of range is clamped, never read past the arrays.
    display.Push(zeros, zeros, 99);
    display.Push(zeros, zeros, -3);
    EXPECT_EQ(display.Display(kMono)[0], 0.0);
}

// Scope traces: the mono matrix, the summed trace of the enabled bands, gain
// in both forms (the integer form truncates the gain).
TEST(DeckGraphs, ScopeTracesMatchTheBlock)
{
    double left[3][100];
    double right[3][100];
    std::int32_t leftInt[3][100];
    std::int32_t rightInt[3][100];
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 100; ++i) {
            left[r][i] = (r + 1) * 100.0 + i;
            right[r][i] = -(r + 1) * 10.0;
            leftInt[r][i] = static_cast<std::int32_t>(left[r][i]);
            rightInt[r][i] = static_cast<std::int32_t>(right[r][i]);
        }
    double mono[3][100];
    std::int32_t monoInt[3][100];
    MonoScope(left, right, mono);
    MonoScope(leftInt, rightInt, monoInt);
    EXPECT_DOUBLE_EQ(mono[1][5], (205.0 - 20.0) * 0.5);
    EXPECT_EQ(monoInt[1][5], 205 - 20);

    const bool all[3] = {true, true, true};
    const bool firstAndThird[3] = {true, false, true};
    double out[3][100];
    struct Gain {
        double gain;
        double doubleFactor;
        double intFactor;
    } gains[] = {{1.0, 1.0, 1.0}, {0.5, 0.5, 0.0}, {1.9, 1.9, 1.0}, {2.5, 2.5, 2.0}, {-1.5, -1.5, -1.0}};
    for (const Gain& g : gains) {
        EXPECT_EQ(ScopeTraces(left, 3, false, all, g.gain, out), 3);
        EXPECT_DOUBLE_EQ(out[2][7], left[2][7] * g.doubleFactor) << g.gain;
        EXPECT_EQ(ScopeTraces(leftInt, 3, false, all, g.gain, out), 3);
        EXPECT_DOUBLE_EQ(out[2][7], leftInt[2][7] * g.intFactor) << g.gain;
        EXPECT_EQ(ScopeTraces(left, 3, true, firstAndThird, g.gain, out), 1);
        EXPECT_DOUBLE_EQ(out[0][9], (left[0][9] + left[2][9]) * g.doubleFactor) << g.gain;
    }
    // Two plot bands: two scope rows, the third never summed in.
    EXPECT_EQ(ScopeBandCount(2), 2);
    EXPECT_EQ(ScopeBandCount(24), 3);
    ScopeTraces(left, ScopeBandCount(2), true, all, 1.0, out);
    EXPECT_DOUBLE_EQ(out[0][0], left[0][0] + left[1][0]);
    // NaN in the data never reaches a plot.
    left[0][0] = std::numeric_limits<double>::quiet_NaN();
    ScopeTraces(left, 3, false, all, 1.0, out);
    EXPECT_FALSE(std::isnan(out[0][0]));
}

// The peak-hold mark follows a rise at once, falls 0.15 dB an update down to
// the meter's bottom, then stays while the held value falls to 0; a silent
// block's -inf and a NaN sit at the axis's lower end.
TEST(DeckMeters, PeakHoldRiseFallAndSilence)
{
    const double low = 50.0;
    const double high = 100.0;
    PeakMeter meter;
    UpdatePeakMeter(meter, 90.0f, low, high); // full scale is about 96, -6 dB about 90
    EXPECT_DOUBLE_EQ(meter.value, 90.0);
    EXPECT_DOUBLE_EQ(meter.mark, 90.0);
    EXPECT_FLOAT_EQ(meter.held, 90.0f);
    UpdatePeakMeter(meter, 60.0f, low, high);
    EXPECT_DOUBLE_EQ(meter.value, 60.0);
    EXPECT_NEAR(meter.mark, 89.85, 1e-4);
    UpdatePeakMeter(meter, 96.0f, low, high);
    EXPECT_DOUBLE_EQ(meter.mark, 96.0);

    // On an axis from 0 the mark falls to the bottom of 50 dB and stays there
    // while the held value falls on to 0; on an axis starting at 50 silence
    // sits on the bottom.
    for (double axisLow : {0.0, 50.0}) {
        for (float silent : {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
            PeakMeter quiet;
            quiet.mark = 80.0;
            quiet.held = 80.0f;
            for (int i = 0; i < 1000; ++i) {
                UpdatePeakMeter(quiet, silent, axisLow, high);
                EXPECT_DOUBLE_EQ(quiet.value, axisLow);
                EXPECT_FALSE(std::isnan(quiet.mark));
                EXPECT_FALSE(std::isnan(quiet.held));
                EXPECT_GE(quiet.mark, axisLow);
            }
            EXPECT_NEAR(quiet.mark, low, 0.15);
            EXPECT_LE(quiet.mark, low);
            EXPECT_FLOAT_EQ(quiet.held, static_cast<float>(axisLow));
        }
    }
    PeakMeter falling;
    falling.mark = 50.0;
    falling.held = 0.1f;
    UpdatePeakMeter(falling, 40.0f, low, high); // clamped to 50: at the mark, so held = 50
    EXPECT_FLOAT_EQ(falling.held, 50.0f);
}

TEST(DeckMeters, PeakLabelTruncatesToOneDecimalInAnyLocale)
{
    struct Case {
        float held;
        const char* text;
    } cases[] = {{87.0f, "87.0"}, {87.36f, "87.3"}, {96.29f, "96.2"}, {0.0f, "0.0"}, {0.55f, "0.5"}, {50.0f, "50.0"},
                 {std::numeric_limits<float>::quiet_NaN(), "0.0"}, {-5.0f, "0.0"}};
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A comma locale, where the machine has one; the text must not change.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases)
        EXPECT_EQ(PeakLabelText(c.held), c.text) << c.held;
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DeckMeters, BeatLevelBetweenTheCursors)
{
    struct Case {
        double v, c1, c2, level;
    } cases[] = {
        {300, 100, 200, 1.0}, {50, 100, 200, 0.0}, {150, 100, 200, 0.5}, {100, 100, 200, 0.0},
        {200, 100, 200, 1.0}, {70000, 0, 280000, 0.25},
        // Equal cursors on the level: the limit from below onto the upper cursor.
        {500, 500, 500, 1.0},
        // Cursors crossed by the pull: still a level in 0..1.
        {150, 200, 100, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 0, 280000, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GraphRangeRatio(c.v, c.c1, c.c2), c.level) << c.v << " " << c.c1 << " " << c.c2;
}

TEST(DeckMeters, BeatBandAndCursorsStayInRange)
{
    EXPECT_EQ(BeatBandEntry(1.0, 6), 1);
    EXPECT_EQ(BeatBandEntry(3.9, 6), 3);
    EXPECT_EQ(BeatBandEntry(0.0, 6), 1);
    EXPECT_EQ(BeatBandEntry(-4.0, 6), 1);
    EXPECT_EQ(BeatBandEntry(12.0, 6), 6);
    EXPECT_EQ(BeatBandEntry(30.0, 0), 1); // before the settings arrive
    EXPECT_EQ(BeatBandEntry(std::numeric_limits<double>::quiet_NaN(), 6), 1);

    double c1 = 1000.0;
    double c2 = 2500.0;
    PullBeatCursors(c1, c2);
    EXPECT_DOUBLE_EQ(c1, 2000.0);
    EXPECT_DOUBLE_EQ(c2, 1500.0); // less than 2000 apart: they cross
    AutoRangeBeatCursors(1800.0, c1, c2);
    EXPECT_DOUBLE_EQ(c1, 1800.0);
    EXPECT_DOUBLE_EQ(c2, 1800.0); // both onto the level
    PullBeatCursors(c1, c2);
    EXPECT_DOUBLE_EQ(c1, 1800.0); // not more than 2 apart
    c1 = -50.0;
    c2 = 300000.0;
    PullBeatCursors(c1, c2);
    EXPECT_DOUBLE_EQ(c1, 950.0);
    EXPECT_DOUBLE_EQ(c2, kLevelAxisTop);

    c1 = 500.0;
    c2 = 400.0;
    KeepCursorOrder(2, c1, c2);
    EXPECT_DOUBLE_EQ(c2, 500.0);
    c2 = 400.0;
    KeepCursorOrder(1, c1, c2);
    EXPECT_DOUBLE_EQ(c1, 400.0);
}

// The range slide's pointers are put back 10 apart without leaving the axis,
// so the correction never sets a value the axis would clamp and re-report.
TEST(DeckGraphs, RangePointerCorrectionStaysOnTheAxis)
{
    struct Case {
        int moved;
        double p1, p2, wantP1, wantP2;
        bool changed;
    } cases[] = {
        {1, 5000, 4000, 3990, 4000, true}, {2, 5000, 4000, 5000, 5010, true}, {1, 100, 200, 100, 200, false},
        {1, 8, 5, 0, 10, true},           {2, 279995, 279990, 279990, 280000, true},
        {2, 280000, 280000, 279990, 280000, true}, {1, 0, 0, 0, 10, true}, {3, 9, 1, 9, 1, false},
    };
    for (const Case& c : cases) {
        double p1 = c.p1;
        double p2 = c.p2;
        EXPECT_EQ(CorrectRangePointers(c.moved, p1, p2, 0.0, kLevelAxisTop), c.changed);
        EXPECT_DOUBLE_EQ(p1, c.wantP1) << c.moved << " " << c.p1 << " " << c.p2;
        EXPECT_DOUBLE_EQ(p2, c.wantP2) << c.moved << " " << c.p1 << " " << c.p2;
        // A second correction finds nothing to do: no re-entry loop.
        EXPECT_FALSE(CorrectRangePointers(c.moved, p1, p2, 0.0, kLevelAxisTop));
    }
}

// A click track at 120 BPM in one band, "Auto" beat finding on that band:
// the beat level is lit within one block of every click and dark between.
TEST(DeckMeters, BeatLightFollowsAClickTrackAt120Bpm)
{
    const int bands = 6;
    const int clickBand = 1;
    auto bank = std::make_unique<CDaxFilterBankF>();
    bank->SetBandCount(bands);
    bank->SetDefaultTaps();
    const double hz = BandCentre(*bank, clickBand);
    const long clickEvery = 22050; // 0.5 s
    const long clickLength = 1176;
    const int blocks = 20 * 19;

    CDaxBandDisplay display;
    double c1 = 0.0;
    double c2 = 0.0;
    long nextPull = 4410; // timer 5, 100 ms
    const int entry = BeatBandEntry(clickBand + 1, bands);
    std::vector<float> block(kFrames);
    int lit = 0;
    int clicks = 0;
    double minLit = 1.0;
    int waiting = 0; // blocks left for the current click to light the beat
    for (int n = 0; n < blocks; ++n) {
        const long start = static_cast<long>(n) * kFrames;
        bool clickStarts = false;
        for (int i = 0; i < kFrames; ++i) {
            const long t = start + i;
            const long phase = t % clickEvery;
            clickStarts |= phase == 0;
            block[i] = phase < clickLength ? static_cast<float>(20000.0 * std::sin(2.0 * M_PI * hz * t / kRate)) : 0.0f;
        }
        bool clip = false;
        bank->Process(block.data(), false, false, clip);
        double levels[24] = {};
        for (int b = 0; b < bands; ++b)
            levels[b] = bank->GetBandLevel(b);
        display.Push(levels, levels, bands);
        const double v = display.Display(kMono)[entry];
        AutoRangeBeatCursors(v, c1, c2);
        const double level = GraphRangeRatio(v, c1, c2);
        EXPECT_GE(level, 0.0);
        EXPECT_LE(level, 1.0);
        if (clickStarts) {
            ++clicks;
            waiting = 2; // this block or the next, as the click may start near its end
        }
        if (waiting > 0) {
            if (level > 0.75) {
                ++lit;
                waiting = 0;
                minLit = std::min(minLit, level);
                EXPECT_EQ(HighestEntry(display.Display(kMono), bands), entry) << n;
            } else if (--waiting == 0) {
                ADD_FAILURE() << "click not lit by block " << n << ", level " << level;
            }
        }
        const long phaseAtStart = start % clickEvery;
        if (phaseAtStart > clickEvery / 2 && phaseAtStart < clickEvery - kFrames) {
            EXPECT_LT(level, 0.1) << "between clicks, block " << n;
        }
        while (start + kFrames >= nextPull) {
            PullBeatCursors(c1, c2);
            nextPull += 4410;
        }
    }
    EXPECT_EQ(clicks, 21);
    EXPECT_EQ(lit, clicks);
    EXPECT_GT(minLit, 0.75);
}

#include "decks/deck_graph_feed.h"

// A slot is taken once and only while playing; the beat level follows the
// chosen band between the cursors in both number types.
TEST(DeckGraphs, FeedTakesEachPlayedSlotOnce)
{
    static double traceDouble[3][2][100];
    static std::int32_t traceInt[3][2][100];
    static double bandDouble[2][24];
    static std::int32_t bandInt[2][24];
    const CDaxDeckGraphFeed::Slot slot{traceDouble, traceInt, bandDouble, bandInt};
    for (int numberType : {0, 1}) {
        CDaxDeckGraphFeed feed;
        traceDouble[1][0][3] = 100.0;
        traceDouble[1][1][3] = 50.0;
        traceInt[1][0][3] = 100;
        traceInt[1][1][3] = 50;
        bandDouble[0][2] = bandDouble[1][2] = 70000.0;
        bandInt[0][2] = bandInt[1][2] = 70000;
        EXPECT_FALSE(feed.Update(4, false, numberType, 6, slot, false, 3.0)); // not playing
        EXPECT_TRUE(feed.Update(4, true, numberType, 6, slot, false, 3.0));
        EXPECT_FALSE(feed.Update(4, true, numberType, 6, slot, false, 3.0)); // same slot: drawn once
        if (numberType == 0) {
            EXPECT_DOUBLE_EQ(feed.MonoScope()[1][3], 75.0);
            EXPECT_DOUBLE_EQ(feed.BandLevel(3.0), 70000.0);
        } else {
            EXPECT_EQ(feed.MonoScopeInt()[1][3], 150);
            EXPECT_DOUBLE_EQ(feed.BandLevel(3.0), 140000.0);
        }
        // "Man" cursors: the level over 280000.
        EXPECT_DOUBLE_EQ(feed.GraphRangeRatio(3.0), feed.BandLevel(3.0) / kLevelAxisTop);
        // A band index beyond the plot bands reads the top band, never past it.
        EXPECT_EQ(feed.BandLevel(40.0), feed.BandLevel(6.0));
        // "Auto": the cursors take in the level, which then reads as a beat.
        feed.cursor1 = feed.cursor2 = 0.0;
        EXPECT_TRUE(feed.Update(5, true, numberType, 6, slot, true, 3.0));
        EXPECT_DOUBLE_EQ(feed.GraphRangeRatio(3.0), 1.0);
        EXPECT_DOUBLE_EQ(feed.GraphRangeRatio(1.0), 0.0);
    }
}
