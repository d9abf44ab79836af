/*
 * Feeds blocks to a deck by hand and checks what each GetNextBlock call returns, copies and leaves
 * behind. A test writes a block into a ring slot and sets its flag; a delivery copies the block
 * out, clears the flag, moves the read index and may set a wake event, meter levels and graph
 * data. Rings, flags and gates are globals that outlive a deck, so SetUp resets them, and Fresh
 * builds a new deck and runs SetUp again. The deck under test has index 1, which leaves index 0
 * for the influence of the other deck. A separate test checks the fill lights without a deck.
 */
#include "decks/deck.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "decks/deck_info.h"
#include "engine/disc_rings.h"
#include "engine/level_math.h"
#include "mixers/equalizer.h"
#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Writes interleaved left and right samples, each the sum of a slow and a fast sine. The left side
// peaks below 12000 and the right below 7000, so nothing overflows 16 bits and the left is the
// louder one. The seed shifts only the slow sine, which makes blocks with different seeds differ.
void FillBlock(std::uint8_t* block, int seed)
{
    std::int16_t samples[kBlockStereoSamples];
    for (int i = 0; i < kBlockFrames; ++i) {
        samples[2 * i] = std::int16_t(9000 * std::sin(0.05 * (i + seed)) + 3000 * std::sin(0.9 * i));
        samples[2 * i + 1] = std::int16_t(5000 * std::sin(0.02 * (i + seed)) + 2000 * std::sin(1.7 * i));
    }
    // Copied as bytes, because the target is a byte buffer that need not be aligned for 16-bit
    // access.
    std::memcpy(block, samples, kBlockBytes);
}

class PerBlockSourceTest : public ::testing::Test {
protected:
    std::unique_ptr<CDaxDeck> deck = std::make_unique<CDaxDeck>();
    std::unique_ptr<CDaxEqualizer> equalizer = std::make_unique<CDaxEqualizer>();
    CDaxDeckInfo info;
    std::uint8_t out[kBlockBytes];

    void SetUp() override
    {
        // Both decks are reset, since a low flag on either one switches off the meters of the deck
        // under test.
        for (int d = 0; d < 2; ++d) {
            // New event objects discard a wake left over from an earlier case.
            ForwardRingWakeEvent[d] = std::make_unique<platform::Event>();
            ReverseRingWakeEvent[d] = std::make_unique<platform::Event>();
            for (auto& f : g_forwardRingFlags[d]) f = 0;
            for (auto& f : g_reverseRingFlags[d]) f = 0;
            g_deckDiscBufferLow[d] = 0;
            g_deckOutputLow[d] = 0;
            g_deckMetersOff[d] = 0;
            g_eqIntegerPath[d] = 1;
        }
        g_uiOverloaded = 0;
        g_graphNumberType = 0;
        deck->deckIndex = 1;
        // Plain pointers to objects the fixture owns. A new deck has to be given them again, which
        // is why Fresh calls SetUp.
        deck->equalizer = equalizer.get();
        deck->deckInfo = &info;
        deck->loaded = 1;
        // A fill pattern that Untouched looks for, to show that a failed call wrote nothing.
        std::memset(out, 0xAB, sizeof out);
    }
    // For tests that run several cases in one body. The equalizer and the deck info are kept, so
    // settings made on them carry over to the next case.
    void Fresh()
    {
        deck = std::make_unique<CDaxDeck>();
        SetUp();
    }
    // The flag marks the slot as full, so it is set after the data. The 1 in the index is the deck
    // under test.
    void FillForward(int slot, int seed = 0)
    {
        FillBlock(g_forwardRingData[1][slot], seed);
        g_forwardRingFlags[1][slot] = 1;
    }
    void FillReverse(int slot, int seed = 0)
    {
        FillBlock(g_reverseRingData[1][slot], seed);
        g_reverseRingFlags[1][slot] = 1;
    }
    bool Untouched() const
    {
        for (auto b : out)
            if (b != 0xAB) return false;
        return true;
    }
};

// Result 0 / 1 / 2 and what each leaves behind.
TEST_F(PerBlockSourceTest, ResultTable)
{
    // The loop presets tag 7, forward index 5 and reverse index 3, so a row that expects 7, 5, 3
    // says that all three stay as they were.
    struct Case {
        const char* what;
        bool loaded, reverse, slotFull, backwardReadLed;
        int result, tagAfter, forwardIndexAfter, reverseIndexAfter;
        bool forwardWake, reverseWake, copied;
    };
    // The directions differ: a forward underrun sets the tag to -1 and a forward block sets it to
    // 0, while reverse calls leave the 7 alone. A reverse underrun wakes its filler only when the
    // read light is on, and a forward underrun doesn't wake one.
    const Case cases[] = {
        {"not loaded", false, false, true, false, 2, 7, 5, 3, false, false, false},
        {"not loaded, reverse", false, true, true, true, 2, 7, 5, 3, false, false, false},
        {"forward underrun", true, false, false, false, 1, -1, 5, 3, false, false, false},
        {"forward block", true, false, true, false, 0, 0, 6, 3, false, false, true},
        {"reverse underrun", true, true, false, false, 1, 7, 5, 3, false, false, false},
        {"reverse underrun, read light on", true, true, false, true, 1, 7, 5, 3, false, true, false},
        {"reverse block", true, true, true, false, 0, 7, 5, 4, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        deck->loaded = c.loaded;
        deck->reverse = c.reverse;
        deck->forwardReadIndex = 5;
        deck->reverseReadIndex = 3;
        deck->blockTags[42] = 7;
        info.SetReadLed(0, c.backwardReadLed);
        // Both rings are filled whatever the direction, so a block taken from the wrong ring shows
        // up in the flags.
        if (c.slotFull) {
            FillForward(5);
            FillReverse(3);
        }
        EXPECT_EQ(deck->GetNextBlock(42, out), c.result);
        EXPECT_EQ(deck->blockTags[42], c.tagAfter);
        EXPECT_EQ(deck->forwardReadIndex, c.forwardIndexAfter);
        EXPECT_EQ(deck->reverseReadIndex, c.reverseIndexAfter);
        EXPECT_EQ(ForwardRingWakeEvent[1]->IsSet(), c.forwardWake);
        EXPECT_EQ(ReverseRingWakeEvent[1]->IsSet(), c.reverseWake);
        if (c.copied) {
            const std::uint8_t* source = c.reverse ? g_reverseRingData[1][3] : g_forwardRingData[1][5];
            EXPECT_EQ(0, std::memcmp(out, source, kBlockBytes));  // no equalizer: exact
            // Only the slot that was read is given back; the full slot in the other ring must keep
            // its flag.
            EXPECT_EQ(c.reverse ? g_reverseRingFlags[1][3].load() : g_forwardRingFlags[1][5].load(), 0);
            EXPECT_EQ(c.reverse ? g_forwardRingFlags[1][5].load() : g_reverseRingFlags[1][3].load(),
                      c.slotFull ? 1 : 0);
        } else {
            EXPECT_TRUE(Untouched());
            if (c.slotFull) {
                EXPECT_EQ(g_forwardRingFlags[1][5].load(), 1);
                EXPECT_EQ(g_reverseRingFlags[1][3].load(), 1);
            }
        }
        // A failed call must not count towards the tenth delivery that wakes a filler.
        EXPECT_EQ(deck->consumedBlocks, c.result == 0 ? 1 : 0);
    }
}

// Every 10th delivery, both directions counted together, wakes the filler of
// the ring it came from; the indices wrap at the ring sizes.
TEST_F(PerBlockSourceTest, WakesEveryTenthDelivery)
{
    // Starts near the end of the ring, so the 25 deliveries cross from the last slot to slot 0.
    deck->forwardReadIndex = 165;
    for (int i = 0; i < 25; ++i)
        FillForward((165 + i) % kForwardRingSlots, i);
    int wakes = 0;
    for (int i = 1; i <= 25; ++i) {
        ASSERT_EQ(deck->GetNextBlock(i % kOutputSlots, out), 0);
        const bool woke = ForwardRingWakeEvent[1]->IsSet();
        // Of 25 deliveries, the 10th and the 20th set the event, which gives two wakes and leaves
        // the counter at 5.
        EXPECT_EQ(woke, i % 10 == 0) << i;
        if (woke) {
            // The event stays set until it is reset, so without this the later deliveries would
            // all seem to wake.
            ++wakes;
            ForwardRingWakeEvent[1]->ResetEvent();
        }
        // Each delivery also brings the filled count in the deck info up to date, from 24 after
        // the first down to 0.
        EXPECT_EQ(info.GetForwardFilled(), 25 - i);
    }
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(deck->forwardReadIndex, (165 + 25) % kForwardRingSlots);
    EXPECT_EQ(deck->consumedBlocks, 5);

    // Five more backwards: the 10th of the count comes from the reverse ring.
    deck->reverse = 1;
    // The counter still stands at 5 from the forward part, so five reverse blocks complete the
    // ten. The index runs from 48 over the end of the ring: 48 + 5 = 53, which is 3 in a ring of
    // 50.
    deck->reverseReadIndex = 48;
    for (int i = 0; i < 5; ++i)
        FillReverse((48 + i) % kReverseRingSlots, i);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(deck->GetNextBlock(0, out), 0);
    EXPECT_TRUE(ReverseRingWakeEvent[1]->IsSet());
    EXPECT_FALSE(ForwardRingWakeEvent[1]->IsSet());
    // The counter starts again at the wake, whichever ring the tenth block came from.
    EXPECT_EQ(deck->consumedBlocks, 0);
    EXPECT_EQ(deck->reverseReadIndex, 3);
    EXPECT_EQ(info.GetReverseFilled(), 0);
}

// The meters are measured only while no deck's disc buffer or output runs
// low, the deck's meters are on and the interface keeps up.
TEST_F(PerBlockSourceTest, FourMeterGates)
{
    enum Gate { None, DiscLow, OutputLow, MetersOff, Overloaded };
    for (Gate gate : {None, DiscLow, OutputLow, MetersOff, Overloaded}) {
        SCOPED_TRACE(int(gate));
        Fresh();
        // The low flags of either deck count, so set them on the other one.
        if (gate == DiscLow) g_deckDiscBufferLow[0] = 1;
        if (gate == OutputLow) g_deckOutputLow[0] = 1;
        if (gate == MetersOff) g_deckMetersOff[1] = 1;
        if (gate == Overloaded) g_uiOverloaded = 1;
        // A level that can't be taken for a measured one here, so a meter that was skipped is told
        // from one that was written.
        deck->rmsLeft[9] = deck->rmsRight[9] = deck->peakLeft[9] = deck->peakRight[9] = -123.0f;
        FillForward(0);
        ASSERT_EQ(deck->GetNextBlock(9, out), 0);
        std::int16_t left[kBlockFrames], right[kBlockFrames];
        // The expected levels are worked out from the ring slot itself, as a delivery clears the
        // flag but leaves the samples in place.
        DownSample2x(reinterpret_cast<const std::int16_t*>(g_forwardRingData[1][0]), left, right,
                     kBlockStereoSamples);
        if (gate == None) {
            // The RMS function works in thousandths, hence the factor 0.001; the peak value needs
            // no scaling.
            EXPECT_FLOAT_EQ(deck->rmsLeft[9], float(RmsLevelDb16D(left, kBlockFrames) * 0.001));
            EXPECT_FLOAT_EQ(deck->rmsRight[9], float(RmsLevelDb16D(right, kBlockFrames) * 0.001));
            EXPECT_FLOAT_EQ(deck->peakLeft[9], float(PeakLevelDb16(left, kBlockFrames)));
            EXPECT_FLOAT_EQ(deck->peakRight[9], float(PeakLevelDb16(right, kBlockFrames)));
            // The left signal is the stronger one, so this also fails if the two sides are
            // swapped.
            EXPECT_GT(deck->rmsLeft[9], deck->rmsRight[9]);
        } else {
            EXPECT_EQ(deck->rmsLeft[9], -123.0f);
            EXPECT_EQ(deck->peakRight[9], -123.0f);
        }
    }
}

// The equalizer runs only when on and in its own mode, in either number type.
TEST_F(PerBlockSourceTest, EqualizerOnlyInOwnMode)
{
    // With all bands at gain 0 an equalized block comes out almost silent, while a bypassed one
    // stays equal to its source. Both number types are silenced, since the cases switch between
    // them.
    auto silenceBands = [&] {
        for (int b = 0; b < equalizer->bandCount; ++b) {
            equalizer->leftBank16.SetBandGain(b, 0.0f);
            equalizer->rightBank16.SetBandGain(b, 0.0f);
            equalizer->leftBankFloat.SetBandGain(b, 0.0f);
            equalizer->rightBankFloat.SetBandGain(b, 0.0f);
        }
    };
    silenceBands();
    struct Case { bool on; int mode; int integerPath; bool equalized; };
    const Case cases[] = {
        {false, 1, 1, false}, {true, 0, 1, false}, {true, 1, 1, true},
        {false, 1, 0, false}, {true, 0, 0, false}, {true, 1, 0, true},
    };
    // Runs on over all cases, 6 times 3 blocks, so each delivery gets its own output slot from 0
    // to 17.
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << c.mode << c.integerPath);
        equalizer->SetOnButton(c.on);
        equalizer->mode = c.mode;
        g_eqIntegerPath[1] = c.integerPath;
        for (int i = 0; i < 3; ++i) {  // past the filters' start-up
            FillForward(deck->forwardReadIndex, i);
            ASSERT_EQ(deck->GetNextBlock(slot++, out), 0);
        }
        // The delivery has already moved the index on, so the block just read is one slot back.
        // With 18 deliveries from slot 0 the index doesn't wrap, and the subtraction can't go
        // below 0.
        const std::uint8_t* source = g_forwardRingData[1][deck->forwardReadIndex - 1];
        if (!c.equalized) {
            EXPECT_EQ(0, std::memcmp(out, source, kBlockBytes));
        } else {
            std::int16_t samples[kBlockStereoSamples];
            std::memcpy(samples, out, kBlockBytes);
            int loud = 0;
            // Counts samples above 50, where the input reaches several thousand. A few are
            // tolerated, so the check doesn't ask for exact silence.
            for (auto v : samples) loud += std::abs(v) > 50;
            EXPECT_LT(loud, 10);  // every band at gain 0
        }
    }
}

// Display groups: 24 plot bands give three groups of eight, traced with the
// scales q, q^2 and q^3; 6 give three groups of two.
TEST_F(PerBlockSourceTest, DisplayGroupsSumTheirBands)
{
    // With two bands there are only two groups of one band each, the case where there are fewer
    // bands than the three groups.
    for (int p : {24, 6, 2}) {
        for (int numberType : {0, 1}) {
            for (int integerPath : {1, 0}) {
                SCOPED_TRACE(testing::Message() << p << " " << numberType << " " << integerPath);
                Fresh();
                g_graphNumberType = numberType;
                g_eqIntegerPath[1] = integerPath;
                deck->plotBandCount = p;
                deck->scopeTimeRange = 2.5;
                for (int side = 0; side < 2; ++side) {
                    deck->displayBank16[side].SetBandCount(p);
                    deck->displayBankFloat[side].SetBandCount(p);
                }
                // The same work done by hand on the left side.
                CDaxFilterBank bank16;
                // These banks and the rings below carry state from block to block, so they live
                // outside the block loop, as the deck's own do.
                CDaxFilterBankF bankF;
                bank16.SetBandCount(p);
                bankF.SetBandCount(p);
                const int groups = p <= 3 ? p : 3;
                const int m = p / groups;
                CDaxBlockRing rings[3];
                // Here q is 0.0825, so the second group is traced with about 0.0068 and the third
                // with about 0.00056.
                const double q = 2.5 * 0.033;
                for (int block = 0; block < 3; ++block) {
                    FillForward(block, block * 300);
                    ASSERT_EQ(deck->GetNextBlock(block, out), 0);
                    std::int16_t left[kBlockFrames], right[kBlockFrames];
                    float leftF[kBlockFrames];
                    DownSample2x(reinterpret_cast<const std::int16_t*>(g_forwardRingData[1][block]), left,
                                 right, kBlockStereoSamples);
                    // The float filters get the same sample values, not scaled to the range -1 to
                    // 1.
                    for (int i = 0; i < kBlockFrames; ++i) leftF[i] = left[i];
                    bool clip = false;
                    if (integerPath) bank16.Process(left, false, false, clip);
                    else bankF.Process(leftF, false, false, clip);
                    const auto& data = deck->graphData[block];
                    for (int k = 0; k < groups; ++k) {
                        // With 24 bands m is 8, so group k = 1 adds up bands 8 to 15.
                        for (int b = k * m; b < k * m + m; ++b) {
                            if (integerPath) rings[k].AddShortBlock(bank16.GetBandOutput(b));
                            else rings[k].AddFloatBlock(bankF.GetBandOutput(b));
                        }
                        const double scale = std::pow(q, k + 1);
                        if (integerPath) numberType == 0 ? rings[k].TraceShortToDouble(scale) : rings[k].TraceShortToInt(scale);
                        else numberType == 0 ? rings[k].TraceFloatToDouble(scale) : rings[k].TraceFloatToInt(scale);
                        for (int i = 0; i < CDaxDeck::kTracePoints; ++i) {
                            // Compared for exact equality, so the reference has to do the same
                            // operations in the same order as the deck; a tolerance would hide a
                            // wrong band or scale.
                            if (numberType == 0)
                                ASSERT_EQ(data.traceDouble[k][0][i], rings[k].GetTraceDouble()[i]) << k << " " << i;
                            else
                                ASSERT_EQ(data.traceInt[k][0][i], rings[k].GetTraceInt()[i]) << k << " " << i;
                        }
                        // Moves on to the next block only after the trace has been made and
                        // compared.
                        integerPath ? rings[k].AdvanceShort() : rings[k].AdvanceFloat();
                    }
                    // Levels are kept for each band and not for each group; the first index, 0, is
                    // the left side.
                    for (int b = 0; b < p; ++b) {
                        if (numberType == 0)
                            EXPECT_EQ(data.bandLevelDouble[0][b], integerPath ? bank16.GetBandLevel(b) : bankF.GetBandLevel(b));
                        else
                            EXPECT_EQ(data.bandLevelInt[0][b], integerPath ? bank16.GetBandLevelInt(b) : bankF.GetBandLevelInt(b));
                    }
                }
            }
        }
    }
}

// Nothing is allocated per block, with the equalizer, meters and graphs on.
TEST_F(PerBlockSourceTest, AllocatesNothingPerBlock)
{
    if (!AllocCounter::Available())
        GTEST_SKIP() << "allocations are not counted under the sanitizer";
    equalizer->SetOnButton(true);
    equalizer->SetAntiClipButton(true);
    deck->plotBandCount = 24;
    // Sized before counting starts, so that setting up the banks isn't charged to the blocks.
    for (int side = 0; side < 2; ++side) {
        deck->displayBank16[side].SetBandCount(24);
        deck->displayBankFloat[side].SetBandCount(24);
    }
    for (int integerPath : {1, 0}) {
        g_eqIntegerPath[1] = integerPath;
        AllocCounter::Reset();
        AllocCounter::CountThisThread();
        // Forty deliveries also take in the wake at each tenth block. FillForward is counted along
        // with them, but it works on a stack buffer only.
        for (int i = 0; i < 40; ++i) {
            FillForward(deck->forwardReadIndex, i);
            ASSERT_EQ(deck->GetNextBlock(i % kOutputSlots, out), 0);
        }
        // Counting stops before the check, because the test library may allocate on its own.
        AllocCounter::CountThisThread(false);
        EXPECT_EQ(AllocCounter::Count(), 0) << integerPath;
    }
}

} // namespace

namespace {

// The forward ring's fill level sets the two disc-buffer flags.
TEST(DeckInfoRingLeds, ThresholdsAtThreeQuartersAndHalf)
{
    struct Case { int filled; bool low, halfEmpty; };
    // The full ring has 170 slots. Three quarters is 127.5, so 128 is not low and 127 is. Half is
    // 85, and only fewer than that counts as half empty, so 85 is not and 84 is.
    for (const Case c : {Case{170, false, false}, Case{128, false, false}, Case{127, true, false},
                         Case{85, true, false}, Case{84, true, true}, Case{0, true, true}}) {
        SCOPED_TRACE(c.filled);
        platform::Interlocked flags[kForwardRingSlots];
        for (int i = 0; i < kForwardRingSlots; ++i)
            flags[i] = i < c.filled ? 1 : 0;
        CDaxDeckInfo info;
        info.SetForwardRingLeds(flags);
        EXPECT_EQ(info.GetForwardFilled(), c.filled);
        EXPECT_EQ(info.IsDiscBufferLow(), c.low);
        EXPECT_EQ(info.IsDiscBufferHalfEmpty(), c.halfEmpty);
        EXPECT_EQ(info.ForwardLights()[0], 0);
        // Slots are filled from 0 upwards, so light 1 is on in each case but the empty one, while
        // light 0 stays off throughout.
        EXPECT_EQ(info.ForwardLights()[1], c.filled > 0 ? 1 : 0);
    }
}

} // namespace

// The display banks take the graphs' band count themselves.
TEST_F(PerBlockSourceTest, DisplayBanksFollowThePlotBandCount)
{
    for (int integerPath : {1, 0}) {
        Fresh();
        g_eqIntegerPath[1] = integerPath;
        int block = 0;
        // The count changes on a live deck and the banks are not touched here, so the next
        // delivery has to resize them.
        for (int p : {6, 12}) {
            deck->plotBandCount = p;
            FillForward(block);
            ASSERT_EQ(deck->GetNextBlock(block, out), 0);
            ++block;
            for (int side = 0; side < 2; ++side) {
                // Only the banks of the number type in use are sized; the others stay at 0 bands.
                EXPECT_EQ(deck->displayBank16[side].GetBandCount(), integerPath ? p : 0);
                EXPECT_EQ(deck->displayBankFloat[side].GetBandCount(), integerPath ? 0 : p);
            }
            // A level above 0 shows that the resized bank has filtered this block and was not just
            // given a new count.
            const double level = integerPath ? deck->displayBank16[0].GetBandLevel(0)
                                             : deck->displayBankFloat[0].GetBandLevel(0);
            EXPECT_GT(level, 0.0) << p;
        }
    }
}
