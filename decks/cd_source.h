#pragma once
// The deck's audio CD side. CD reading is not in yet: the deck records a
// drive but refuses to load, read or play from it, and the eject button only
// stops the platter.

#include "decks/deck_source.h"

class CDaxDeck;

class CDaxCdSource final : public CDaxDeckSource {
public:
    explicit CDaxCdSource(CDaxDeck& deck) : m_deck(deck) {}

    bool CanRead() const override { return false; }
    // CD audio is always 44.1 kHz.
    std::int32_t SampleRate() const override { return 44100; }
    bool EjectWithoutTrack() const override { return false; }
    void Eject() override;
    void Seek(double) override {}
    bool OpenNext() override { return false; }
    void RefreshLength() override {}
    void OnPlatterStopped() override;
    void OnShutdown() override;

private:
    CDaxDeck& m_deck;
};
