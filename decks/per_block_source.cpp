// The deck's per-block source: the one place a deck hands a block to the
// outputs, through the equalizer, measured for the meters and graphs.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "decks/deck.h"
#include "decks/deck_equalizer.h"
#include "decks/deck_info.h"
#include "engine/disc_rings.h"
#include "engine/level_math.h"
#include "platform/dsp/vector_ops.h"

#include <cmath>
#include <cstring>

namespace {

void AddBlock(CDaxBlockRing& ring, const std::int16_t* samples) { ring.AddShortBlock(samples); }
void AddBlock(CDaxBlockRing& ring, const float* samples) { ring.AddFloatBlock(samples); }
// The unnamed pointer is there to pick the overload, so that StoreGraphData can be written once
// for both sample types.
void Advance(CDaxBlockRing& ring, const std::int16_t*) { ring.AdvanceShort(); }
void Advance(CDaxBlockRing& ring, const float*) { ring.AdvanceFloat(); }
void Trace(CDaxBlockRing& ring, const std::int16_t*, double scale, bool asDouble)
{
    asDouble ? ring.TraceShortToDouble(scale) : ring.TraceShortToInt(scale);
}
void Trace(CDaxBlockRing& ring, const float*, double scale, bool asDouble)
{
    asDouble ? ring.TraceFloatToDouble(scale) : ring.TraceFloatToInt(scale);
}

} // namespace

template <class Bank, class Sample>
void CDaxDeck::StoreGraphData(std::int32_t slot, Bank (&banks)[2], Sample* const (&channels)[2])
{
    // Decides which of the two sets of arrays in data is filled; the arrays of the other number
    // type keep their earlier contents.
    const bool asDouble = g_graphNumberType.load() == 0;
    const int p = plotBandCount;
    // The bands are shared out over at most three groups: p = 2 gives 2 groups of 1, p = 9 gives 3
    // groups of 3. With p = 0 there is one group of no bands, so the trace is still made.
    const int groups = p == 0 ? 1 : (p <= 3 ? p : 3);
    const int perGroup = p / groups;
    const double q = scopeTimeRange * 0.033;
    SlotGraphData& data = graphData[slot];

    for (int side = 0; side < 2; ++side) {
        // The display banks follow the graphs' band count (designed again
        // only when it changes).
        if (p >= 2 && banks[side].GetBandCount() != p)
            banks[side].SetBandCount(p);
        bool clip = false;
        banks[side].Process(channels[side], false, false, clip);
    }
    for (int k = 0; k < groups && k < kMaxDisplayGroups; ++k) {
        // Higher groups get higher powers of q: with scopeTimeRange 10, q is 0.33 and the scales
        // are 0.33, 0.1089 and about 0.036.
        const double scale = std::pow(q, k + 1);
        for (int side = 0; side < 2; ++side) {
            CDaxBlockRing& ring = displayRings[k][side];
            for (int b = k * perGroup; b < k * perGroup + perGroup; ++b) {
                if (const Sample* band = banks[side].GetBandOutput(b))
                    AddBlock(ring, band);
            }
            Trace(ring, channels[side], scale, asDouble);
            if (asDouble)
                std::memcpy(data.traceDouble[k][side], ring.GetTraceDouble(), sizeof data.traceDouble[k][side]);
            else
                std::memcpy(data.traceInt[k][side], ring.GetTraceInt(), sizeof data.traceInt[k][side]);
        }
        // The rings move on after both sides have been traced and copied, so left and right of a
        // group stay at the same position.
        for (int side = 0; side < 2; ++side)
            Advance(displayRings[k][side], channels[side]);
    }
    for (int side = 0; side < 2; ++side) {
        const int bands = banks[side].GetBandCount();
        for (int b = 0; b < bands && b < kMaxPlotBands; ++b) {
            if (asDouble)
                data.bandLevelDouble[side][b] = banks[side].GetBandLevel(b);
            else
                data.bandLevelInt[side][b] = banks[side].GetBandLevelInt(b);
        }
    }
}

std::int32_t CDaxDeck::GetNextBlock(std::int32_t s, void* destination)
{
    // The results are 2 for no loaded track, 1 for a ring slot that is not filled yet and 0 for a
    // block delivered. Only the last one moves the read index.
    if (!loaded)
        return 2;
    const int d = deckIndex;
    const bool backwards = reverse != 0;
    const int r = reverseReadIndex;
    const int f = forwardReadIndex;
    const std::uint8_t* source = nullptr;
    if (backwards) {
        // A zero flag means that the slot holds no block. The index stays where it is, so the next
        // call looks at the same slot again.
        if (g_reverseRingFlags[d][r].load() == 0) {
            if (deckInfo && deckInfo->IsReadLedOn(0) && ReverseRingWakeEvent[d])
                ReverseRingWakeEvent[d]->Set();
            return 1;
        }
        source = g_reverseRingData[d][r];
    } else {
        // The tag is written for forward play alone: 0 for a block, -1 when the ring had none.
        blockTags[s] = 0;
        if (g_forwardRingFlags[d][f].load() == 0) {
            blockTags[s] = -1;
            return 1;
        }
        source = g_forwardRingData[d][f];
    }
    auto* out = static_cast<std::int16_t*>(destination);
    std::memcpy(out, source, kBlockBytes);

    const bool eq = equalizer && equalizer->IsOn() && equalizer->Mode() == 1;
    // Measuring is dropped under load. The buffer and output flags of both decks are tested, so
    // one deck running low stops the meters of the other as well; g_deckMetersOff concerns this
    // deck alone.
    const bool meters = g_deckDiscBufferLow[0].load() == 0 && g_deckDiscBufferLow[1].load() == 0 &&
                        g_deckOutputLow[0].load() == 0 && g_deckOutputLow[1].load() == 0 &&
                        g_deckMetersOff[d].load() == 0 && g_uiOverloaded.load() == 0;
    // The channel buffers are needed by the equalizer and by the meters. With both off, the block
    // copied above goes out unchanged and this work is saved.
    if (eq || meters)
        DownSample2x(out, m_left, m_right, kBlockStereoSamples);
    if (meters) {
        // Levels are taken before the equalizer runs, while the graphs further down get the
        // channel buffers after it.
        rmsLeft[s] = static_cast<float>(RmsLevelDb16D(m_left, kBlockFrames) * 0.001);
        rmsRight[s] = static_cast<float>(RmsLevelDb16D(m_right, kBlockFrames) * 0.001);
        peakLeft[s] = static_cast<float>(PeakLevelDb16(m_left, kBlockFrames));
        peakRight[s] = static_cast<float>(PeakLevelDb16(m_right, kBlockFrames));
    }

    if (g_eqIntegerPath[d].load() == 1) {
        if (eq) {
            equalizer->ShowLevels16(m_left, m_right, true);
            // Joins the two channels again over the plain copy in out; without this the equalizer
            // would be seen but not heard.
            UpSample2x(m_left, m_right, out, kBlockFrames);
        }
        if (meters) {
            std::int16_t* const channels[2] = {m_left, m_right};
            StoreGraphData(s, displayBank16, channels);
        }
    } else if (eq || meters) {
        // The float path converts for the graphs too, but goes back to 16 bits only when the
        // equalizer is on.
        platform::IntToFloat(m_left, m_leftFloat, kBlockFrames);
        platform::IntToFloat(m_right, m_rightFloat, kBlockFrames);
        if (eq) {
            equalizer->ShowLevelsFloat(m_leftFloat, m_rightFloat, true);
            platform::FloatToInt(m_leftFloat, m_left, kBlockFrames);
            platform::FloatToInt(m_rightFloat, m_right, kBlockFrames);
            UpSample2x(m_left, m_right, out, kBlockFrames);
        }
        if (meters) {
            float* const channels[2] = {m_leftFloat, m_rightFloat};
            StoreGraphData(s, displayBankFloat, channels);
        }
    }

    ++consumedBlocks;
    if (backwards) {
        // Hands the slot back for refilling, so nothing may read source after this. The exchange
        // comes after the copy and the measuring.
        platform::InterlockedExchange(g_reverseRingFlags[d][r], 0);
        if (deckInfo)
            deckInfo->SetReverseRingLeds(g_reverseRingFlags[d]);
        reverseReadIndex = (r + 1) % kReverseRingSlots;
        if (consumedBlocks >= kRingWakeInterval) {
            consumedBlocks = 0;
            if (ReverseRingWakeEvent[d])
                ReverseRingWakeEvent[d]->Set();
        }
        return 0;
    }
    platform::InterlockedExchange(g_forwardRingFlags[d][f], 0);
    if (deckInfo)
        deckInfo->SetForwardRingLeds(g_forwardRingFlags[d]);
    forwardReadIndex = (f + 1) % kForwardRingSlots;
    // The ring's event is set once in kRingWakeInterval blocks rather than for each one. Both
    // directions count in consumedBlocks, so a change of direction does not restart the count.
    if (consumedBlocks >= kRingWakeInterval) {
        consumedBlocks = 0;
        if (ForwardRingWakeEvent[d])
            ForwardRingWakeEvent[d]->Set();
    }
    return 0;
}
