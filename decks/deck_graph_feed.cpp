/*
 * Takes each new slot's scope and band data into the mono traces and the band display, from which
 * the beat level is read. Update stores the number type and band count before it works out the
 * beat level, because BandLevel uses both to pick the display and the entry.
 */
#include "decks/deck_graph_feed.h"

using namespace deck_meters;

bool CDaxDeckGraphFeed::Update(std::int32_t slot, bool playing, int numberType, int plotBandCount, const Slot& data,
                               bool autoBeat, double selectorValue)
{
    if (!playing || slot == lastGraphSlot)
        return false;
    lastGraphSlot = slot;
    m_plotBandCount = plotBandCount;
    m_numberType = numberType;
    if (numberType == 0) {
        for (int r = 0; r < kScopeRows; ++r)
            for (int i = 0; i < kScopePoints; ++i)
                m_monoDouble[r][i] = (data.traceDouble[r][0][i] + data.traceDouble[r][1][i]) * 0.5;
        m_display.Push(data.bandDouble[0], data.bandDouble[1], plotBandCount);
    } else {
        // Integers are summed, not averaged: 300 and 200 give 500, where the doubles above would
        // give 250.
        for (int r = 0; r < kScopeRows; ++r)
            for (int i = 0; i < kScopePoints; ++i)
                m_monoInt[r][i] = data.traceInt[r][0][i] + data.traceInt[r][1][i];
        m_display.Push(data.bandInt[0], data.bandInt[1], plotBandCount);
    }
    // Runs after the push, so the cursors follow this slot's level.
    if (autoBeat)
        AutoRangeBeatCursors(BandLevel(selectorValue), cursor1, cursor2);
    return true;
}

double CDaxDeckGraphFeed::BandLevel(double selectorValue) const
{
    const int entry = BeatBandEntry(selectorValue, m_plotBandCount);
    return m_numberType == 0 ? m_display.Display(kMono)[entry] : static_cast<double>(m_display.DisplayInt(kMono)[entry]);
}

double CDaxDeckGraphFeed::GraphRangeRatio(double selectorValue) const
{
    return deck_meters::GraphRangeRatio(BandLevel(selectorValue), cursor1, cursor2);
}

void CDaxDeckGraphFeed::Clear()
{
    m_display.Clear();
    // Valid slots start at 0, so after -1 the next slot counts as new even if it repeats.
    lastGraphSlot = -1;
}
