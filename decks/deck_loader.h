#pragma once
// Loading, chaining and end of track: opens the play list's entries in the
// decoder, chains the next file behind the current one, follows the play
// position from the main mixer's refills. It works on the deck's state.

#include <cstdint>
#include <string>

class CDaxDeck;

class CDaxDeckLoader {
public:
    explicit CDaxDeckLoader(CDaxDeck& deck) : m_deck(deck) {}
    CDaxDeckLoader(const CDaxDeckLoader&) = delete;
    CDaxDeckLoader& operator=(const CDaxDeckLoader&) = delete;

    void SetPlayPositions(std::int32_t play, std::int32_t write);
    void OnBlockPlayed(std::int32_t play, std::int32_t write);
    std::int32_t LoadCurrentTrack();
    void LoadFirstTrackAndStart();
    void ClearChainedTrack();
    std::int32_t OnEndOfSource();
    bool OpenFileInDecoder(const std::string& path);
    void OnEndOfTrack();
    void UpdateTrackProgress();
    double GetPlayTimeSeconds() const;
    void RefreshTrackText();
    void OnPlayListPosition();
    std::int32_t OnLoadAndStart();
    void SwitchChainedTrack();

private:
    CDaxDeck& m_deck;
};
