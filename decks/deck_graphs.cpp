#include "decks/deck_graphs.h"

#include "decks/deck.h"

void CDaxDeckGraphs::SetGraphNumberType(bool, bool)
{
    // The deck graphs come with the deck window's full set-up.
}

double CDaxDeckGraphs::GetGraphRangePointer1() const { return m_deck.GetControls().graphRange.Pointer(1).Value(); }
double CDaxDeckGraphs::GetGraphRangePointer2() const { return m_deck.GetControls().graphRange.Pointer(2).Value(); }
