/*
 * Serves the deck's source interface from the deck's play list and decoder; it keeps no state but
 * the deck reference, so the deck must outlive it.
 */
#pragma once
// The deck's file side: the play list's entries, opened in the deck's decoder.

#include "decks/deck_source.h"

class CDaxDeck;

class CDaxFileSource final : public CDaxDeckSource {
public:
    explicit CDaxFileSource(CDaxDeck& deck) : m_deck(deck) {}

    // Unconditional, so DoStartStop starts the platter even with an empty play list.
    bool CanRead() const override { return true; }
    std::int32_t SampleRate() const override;
    bool EjectWithoutTrack() const override { return true; }
    void Eject() override;
    void Seek(double fraction) override;
    std::int32_t OpenCurrent(bool& needleWasDown, std::string& failedTitle) override;
    bool OpenNext() override;
    void SwitchToNext() override;
    void RefreshLength() override;
    double PositionSeconds() const override;
    double LengthSeconds() const override;
    void OnPlatterStopped() override {}
    void OnShutdown() override {}

private:
    CDaxDeck& m_deck;
};
