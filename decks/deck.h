#pragma once
// The deck's state that the per-block source works on: which ring slot comes
// next, what each output slot received, and the meter and graph data of each
// output slot. Embeds filter banks and per-slot buffers: create it with new.

#include "engine/block.h"
#include "engine/block_ring.h"
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"

#include <cstdint>

class CDaxDeckInfo;
class CDaxEqualizer;

class CDaxDeck {
public:
    static constexpr int kMaxPlotBands = 24;
    static constexpr int kMaxDisplayGroups = 3;
    static constexpr int kTracePoints = CDaxBlockRing::kTracePoints;

    CDaxDeck();
    CDaxDeck(const CDaxDeck&) = delete;
    CDaxDeck& operator=(const CDaxDeck&) = delete;

    // Hands the next block for output slot s (0..119) to destination (4704
    // bytes): 0 a block was written, 1 underrun (the ring slot is empty,
    // destination untouched), 2 the deck is not loaded.
    std::int32_t GetNextBlock(std::int32_t slot, void* destination);

    // Tool windows, not owned.
    CDaxEqualizer* equalizer = nullptr;
    CDaxDeckInfo* deckInfo = nullptr;

    std::int32_t deckIndex = 0;
    // 1 once the reader has been started for the current track.
    std::uint8_t loaded = 0;
    // 1 while the deck plays backwards (kept with the platter's state).
    std::uint8_t reverse = 0;
    std::int32_t reverseReadIndex = 0;
    std::int32_t forwardReadIndex = 0;
    // Blocks delivered since the last ring wake, both directions together.
    std::int32_t consumedBlocks = 0;
    // Per output slot: 0 a block was delivered, -1 nothing was (end of data).
    std::int32_t blockTags[kOutputSlots] = {};

    // Meter levels in dB of each output slot's block, before the equalizer.
    float rmsLeft[kOutputSlots] = {};
    float rmsRight[kOutputSlots] = {};
    float peakLeft[kOutputSlots] = {};
    float peakRight[kOutputSlots] = {};

    // Analysis bands shown by the graphs (0 until the settings arrive; 2, 3,
    // 6, 12 or 24), and the scope time range slide (0.1 .. 10).
    std::int32_t plotBandCount = 0;
    double scopeTimeRange = 1.0;

    // The deck's own analysis banks for its graphs, left and right.
    CDaxFilterBank displayBank16[2];
    CDaxFilterBankF displayBankFloat[2];
    // Band-group sums for the scope traces, per group and side.
    CDaxBlockRing displayRings[kMaxDisplayGroups][2];

    // Graph data per output slot, in the form g_graphNumberType chooses.
    struct SlotGraphData {
        double traceDouble[kMaxDisplayGroups][2][kTracePoints];
        std::int32_t traceInt[kMaxDisplayGroups][2][kTracePoints];
        double bandLevelDouble[2][kMaxPlotBands];
        std::int32_t bandLevelInt[2][kMaxPlotBands];
    };
    SlotGraphData graphData[kOutputSlots] = {};

private:
    template <class Bank, class Sample>
    void StoreGraphData(std::int32_t slot, Bank (&banks)[2], Sample* const (&channels)[2]);

    // Work buffers: the block split into channels, in both number types.
    std::int16_t m_left[kBlockFrames] = {};
    std::int16_t m_right[kBlockFrames] = {};
    float m_leftFloat[kBlockFrames] = {};
    float m_rightFloat[kBlockFrames] = {};
};
