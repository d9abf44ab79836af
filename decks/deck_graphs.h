#pragma once
// The deck's graphs data: the number type and range the main mixer asks for.
// The graph buffers themselves are the deck's fields, filled by its
// per-block source.

class CDaxDeck;

class CDaxDeckGraphs {
public:
    explicit CDaxDeckGraphs(CDaxDeck& deck) : m_deck(deck) {}
    CDaxDeckGraphs(const CDaxDeckGraphs&) = delete;
    CDaxDeckGraphs& operator=(const CDaxDeckGraphs&) = delete;

    void SetGraphNumberType(bool floats, bool ints);
    double GetGraphRangePointer1() const;
    double GetGraphRangePointer2() const;

private:
    CDaxDeck& m_deck;
};
