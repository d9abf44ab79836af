/*
 * Declares the adapter that lets the hub work with a deck through the CDaxHubDeck interface alone.
 * The hub calls the virtual methods, and each override passes the request to the deck given at
 * construction, apart from the few that have nothing to do.
 */
#pragma once
// A deck as the hub drives it, forwarding to the deck window, its platter,
// its transport buttons and its information window.

#include "mixers/hub_deck.h"

// A declaration is enough here because the header only stores and returns the pointer; the source
// file includes the full class.
class CDaxDeck;

class CDaxDeckLink : public CDaxHubDeck {
public:
    explicit CDaxDeckLink(CDaxDeck* deck) : m_deck(deck) {}
    CDaxDeck* Deck() const { return m_deck; }

    std::int32_t GetNextBlock(std::int32_t slot, void* destination) override;
    int IsReversed() override;
    void SetPlayPositions(int play, int write) override;
    void OnBlockPlayed(int play, int write) override;
    int GetBufferedBlockCount() override;
    bool IsPlayingChainedTrack() override;
    void DecrementChainEndCount() override;
    bool IsFeedEnabled() override;
    bool IsOutputBufferLow() override;
    void UpdateTurntablePointer() override;
    void SetTurntablePhaseFromBytes(int bytes) override;
    double GetPlaybackRate() override;
    double GetStartPhase() override;
    bool IsLoopHeld() override;
    void SetIntegerEqOn() override;
    void SetIntegerEqOff() override;
    CDaxEqualizer* Equalizer() override;
    void SetGraphNumberType(int doubles, int integers) override;
    float GetBalance() override;
    std::string GetEffectName() override;
    float GetEffectParameter(int n) override;
    float GetGraphRangePointer1() override;
    float GetGraphRangePointer2() override;
    void RefreshDeckInfo() override;
    void StopIfRunning() override;
    void UpdateTempo() override;
    void ResetGraphs() override;
    void ShowFrames(bool on) override;
    void EnablePlayControls() override;
    void EnableEject() override;
    void EnableDirection() override;
    void SelectCdDrive(int drive) override;
    void ClearDriveList() override;
    void AddDriveItem(const std::string& text, int data) override;
    void SelectDriveItem(int data) override;

private:
    // Borrowed, not owned: nothing here deletes it, and it is set once in the constructor, so a
    // link stays with one deck.
    CDaxDeck* m_deck;
};
