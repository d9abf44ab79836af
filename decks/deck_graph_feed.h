#pragma once
// The part of a deck's graph update that needs no control: which slot is new,
// the smoothed band display, the mono scope and "Auto" beat cursors, and the
// beat level the main mixer's beat lights read. The deck window plots what
// it holds.

#include <cstdint>

#include "decks/deck_meters.h"

class CDaxDeckGraphFeed {
public:
    // One slot's graph data as the per-block source stores it: scope traces
    // per group, side and point, band levels per side.
    struct Slot {
        const double (*traceDouble)[2][deck_meters::kScopePoints];
        const std::int32_t (*traceInt)[2][deck_meters::kScopePoints];
        const double (*bandDouble)[deck_meters::kMaxBands];
        const std::int32_t (*bandInt)[deck_meters::kMaxBands];
    };

    // Takes slot in unless the deck is not playing or the slot was the last
    // one taken; numberType 0 uses the doubles, 1 the integers. With autoBeat
    // the cursors widen to take in the chosen band. Returns whether there is
    // something new to draw.
    bool Update(std::int32_t slot, bool playing, int numberType, int plotBandCount, const Slot& data, bool autoBeat,
                double selectorValue);

    // The chosen band's mono level and its beat level between the cursors.
    double BandLevel(double selectorValue) const;
    double GraphRangeRatio(double selectorValue) const;

    const deck_meters::CDaxBandDisplay& Display() const { return m_display; }
    const double (&MonoScope() const)[deck_meters::kScopeRows][deck_meters::kScopePoints] { return m_monoDouble; }
    const std::int32_t (&MonoScopeInt() const)[deck_meters::kScopeRows][deck_meters::kScopePoints] { return m_monoInt; }

    // Graph A's two level cursors (lower, upper) on the level axis.
    double cursor1 = 0.0;
    double cursor2 = deck_meters::kLevelAxisTop;
    std::int32_t lastGraphSlot = -1;
    std::int32_t PlotBandCount() const { return m_plotBandCount; }
    int NumberType() const { return m_numberType; }
    void Clear();

private:
    deck_meters::CDaxBandDisplay m_display;
    double m_monoDouble[deck_meters::kScopeRows][deck_meters::kScopePoints] = {};
    std::int32_t m_monoInt[deck_meters::kScopeRows][deck_meters::kScopePoints] = {};
    std::int32_t m_plotBandCount = 0;
    int m_numberType = 0;
};
