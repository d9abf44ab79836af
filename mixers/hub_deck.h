#pragma once
// What the main mixer's hub needs of one deck, its platter, transport
// buttons and information window. The real one is CDaxDeckLink; tests put
// scripted decks in its place.

#include <cstdint>
#include <string>

class CDaxEqualizer;

class CDaxHubDeck {
public:
    virtual ~CDaxHubDeck() = default;

    // Per-block source: 0 written, 1 underrun, 2 not loaded.
    virtual std::int32_t GetNextBlock(std::int32_t slot, void* destination) = 0;
    virtual int IsReversed() = 0;
    virtual void SetPlayPositions(int play, int write) = 0;
    virtual void OnBlockPlayed(int play, int write) = 0;
    virtual int GetBufferedBlockCount() = 0;
    // A chained track's blocks still on their way to the speakers.
    virtual bool IsPlayingChainedTrack() = 0;
    virtual void DecrementChainEndCount() = 0;
    virtual bool IsFeedEnabled() = 0;
    virtual bool IsOutputBufferLow() = 0;
    virtual void UpdateTurntablePointer() = 0;
    virtual void SetTurntablePhaseFromBytes(int bytes) = 0;
    virtual double GetPlaybackRate() = 0;
    virtual double GetStartPhase() = 0;
    virtual bool IsLoopHeld() = 0;

    virtual void SetIntegerEqOn() = 0;
    virtual void SetIntegerEqOff() = 0;
    virtual CDaxEqualizer* Equalizer() = 0;
    virtual void SetGraphNumberType(int doubles, int integers) = 0;
    virtual float GetBalance() = 0;
    virtual std::string GetEffectName() = 0;
    virtual float GetEffectParameter(int n) = 0;
    virtual float GetGraphRangePointer1() = 0;
    virtual float GetGraphRangePointer2() = 0;
    virtual void RefreshDeckInfo() = 0;
    virtual void StopIfRunning() = 0;
    virtual void UpdateTempo() = 0;
    virtual void ResetGraphs() = 0;
    virtual void ShowFrames(bool on) = 0;

    virtual void EnablePlayControls() = 0;
    virtual void EnableEject() = 0;
    virtual void EnableDirection() = 0;

    // The CD drive chooser and the drive itself.
    virtual void SelectCdDrive(int drive) = 0;
    virtual void ClearDriveList() = 0;
    virtual void AddDriveItem(const std::string& text, int data) = 0;
    virtual void SelectDriveItem(int data) = 0;
};
