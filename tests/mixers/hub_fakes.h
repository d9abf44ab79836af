#pragma once
// Recording outputs and scripted decks for the main mixer's hub.

#include "engine/block.h"
#include "mixers/hub_deck.h"
#include "mixers/hub_output.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Log entries carry no deck number, so a call for deck 0 and the same call for deck 1 look alike.
// Of the arguments, only loop offsets and forward block positions are kept.
class RecordingOutput : public CDaxHubOutput {
public:
    RecordingOutput(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    // True by default, because a refill does nothing while the main output reports that it has
    // stopped.
    bool forwardPlaying = true;
    // These are returned as they stand for either deck. Writing a block does not move them, so a
    // test that needs a moving cursor must set it itself.
    int forwardPlay = 0, forwardWrite = 0, reversePlay = 0, reverseWrite = 0, loopPlay = 0;
    std::vector<int> loopOffsets, forwardPositions;

    // Compares the whole entry, so for an output named "main", Count("SetPan") matches
    // "main:SetPan" but not "phones:SetPan", even though both are in the same log.
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& entry : *m_log)
            n += entry == m_name + ":" + call;
        return n;
    }

    // Whole-number division: a cursor of 9407 is still in block 1, and 9408 is the start of block
    // 2.
    int GetForwardWriteBlock(int) override { return forwardWrite / 4704; }
    HRESULT WriteForwardBlock(int, const std::int16_t*, int) override { return Log("WriteForwardBlock"); }
    HRESULT WriteReverseBlock(int, const std::int16_t*, int) override { return Log("WriteReverseBlock"); }
    bool IsForwardPlaying(int) override { return forwardPlaying; }
    int GetForwardPlayPosition(int) override { return forwardPlay; }
    int GetForwardWriteCursor(int) override { return forwardWrite; }
    int GetReversePlayPosition(int) override { return reversePlay; }
    int GetReverseWriteCursor(int) override { return reverseWrite; }
    int GetLoopPlayPosition(int) override { return loopPlay; }
    HRESULT SetDirection(int, int) override { return Log("SetDirection"); }
    void ReleaseDeck(int) override { Log("ReleaseDeck"); }
    HRESULT CreateDeckBuffers(int, int, bool) override { return Log("CreateDeckBuffers"); }
    HRESULT CreateLoopBuffer(int, int, int, bool) override { return Log("CreateLoopBuffer"); }
    HRESULT StartLoopAt(int, int offset) override
    {
        // The offset goes into its own list because the log holds only names. Entries keep call
        // order, so a test can compare a series of seeks.
        loopOffsets.push_back(offset);
        return Log("StartLoopAt");
    }
    HRESULT CloseLoopBuffer(int) override { return Log("CloseLoopBuffer"); }
    HRESULT PlayForward(int) override { return Log("PlayForward"); }
    HRESULT PlayReverse(int) override { return Log("PlayReverse"); }
    HRESULT StopDeck(int) override { return Log("StopDeck"); }
    HRESULT FadeOutReverse(int) override { return Log("FadeOutReverse"); }
    HRESULT SetPan(int, float) override { return Log("SetPan"); }
    HRESULT SetEffect(int, const std::string&) override { return Log("SetEffect"); }
    HRESULT SetEffectParameter(int, int, float) override { return Log("SetEffectParameter"); }
    HRESULT SetEffectChain(int, std::uint8_t) override { return Log("SetEffectChain"); }
    HRESULT SetBandGain(int, int, float) override { return Log("SetBandGain"); }
    HRESULT SetBandCount(int, int) override { return Log("SetBandCount"); }
    HRESULT Set3DListenerPosition(float, float) override { return Log("Set3DListenerPosition"); }
    HRESULT SetReverseBlockPosition(int, int) override { return Log("SetReverseBlockPosition"); }
    HRESULT SetForwardPosition(int, int block) override
    {
        forwardPositions.push_back(block);
        return Log("SetForwardPosition");
    }
    HRESULT SetReverseFrequency(int, int) override { return Log("SetReverseFrequency"); }
    HRESULT SetForwardFrequency(int, int) override { return Log("SetForwardFrequency"); }
    int GetForwardFrequency(int) override { return 44100; }
    void CorrectDrift(int, int) override { Log("CorrectDrift"); }
    std::int16_t GetDrift(int) override { return 0; }
    void SetCrossfader(float, const float*) override { Log("SetCrossfader"); }

private:
    // Returns 0, the HRESULT for success, so callers never see a failing output through this fake.
    HRESULT Log(const char* call)
    {
        m_log->push_back(m_name + ":" + call);
        return 0;
    }
    std::string m_name;
    // Not owned. The vector must outlive the output, and a null pointer would crash on the first
    // logged call.
    std::vector<std::string>* m_log;
};

class ScriptedDeck : public CDaxHubDeck {
public:
    // Handed back by GetNextBlock. The refill test expects a block to be written for 0 and nothing
    // for 1 or 2.
    int nextBlockResult = 0;
    // Stays fixed while blocks are taken, so the number of blocks fed in one refill follows from
    // this single value and not from a buffer filling up.
    int ahead = 0;
    bool feedEnabled = true;
    bool chained = false;
    bool loopHeld = false;
    bool outputLow = false;
    double startPhase = 0.0;
    int chainEndCount = 0;
    // positionUpdates is raised by both SetPlayPositions and OnBlockPlayed, so zero means that
    // neither was called.
    int blocksTaken = 0, positionUpdates = 0, pointerUpdates = 0, directionEnabled = 0;
    // lastDrive starts at -2 because -1 is a real argument, the release of a drive. A test can
    // thus tell a release from no call at all.
    int drivesSelected = 0, listRefills = 0, lastDrive = -2;
    std::vector<int> driveItems;

    // Leaves the destination untouched, so tests with this deck can check how many blocks are
    // passed on but not what they contain.
    std::int32_t GetNextBlock(std::int32_t, void*) override
    {
        ++blocksTaken;
        return nextBlockResult;
    }
    int IsReversed() override { return 0; }
    void SetPlayPositions(int, int) override { ++positionUpdates; }
    void OnBlockPlayed(int, int) override { ++positionUpdates; }
    int GetBufferedBlockCount() override { return ahead; }
    bool IsPlayingChainedTrack() override { return chained; }
    // Starts from 0 and has no lower limit: one call gives -1, which is how a test sees a single
    // countdown.
    void DecrementChainEndCount() override { --chainEndCount; }
    bool IsFeedEnabled() override { return feedEnabled; }
    bool IsOutputBufferLow() override { return outputLow; }
    void UpdateTurntablePointer() override { ++pointerUpdates; }
    void SetTurntablePhaseFromBytes(int) override {}
    double GetPlaybackRate() override { return 44100.0; }
    double GetStartPhase() override { return startPhase; }
    bool IsLoopHeld() override { return loopHeld; }
    void SetIntegerEqOn() override {}
    void SetIntegerEqOff() override {}
    CDaxEqualizer* Equalizer() override { return nullptr; }
    void SetGraphNumberType(int, int) override {}
    float GetBalance() override { return 0.0f; }
    std::string GetEffectName() override { return "None"; }
    float GetEffectParameter(int) override { return 0.0f; }
    float GetGraphRangePointer1() override { return 0.0f; }
    float GetGraphRangePointer2() override { return 0.0f; }
    void RefreshDeckInfo() override {}
    int stops = 0;
    void StopIfRunning() override { ++stops; }
    void UpdateTempo() override {}
    void ResetGraphs() override {}
    void ShowFrames(bool) override {}
    void EnablePlayControls() override {}
    void EnableEject() override {}
    void EnableDirection() override { ++directionEnabled; }
    void SelectCdDrive(int drive) override
    {
        ++drivesSelected;
        lastDrive = drive;
    }
    // Emptying the items here means driveItems shows just the latest filling, while listRefills
    // counts how often the list was rebuilt.
    void ClearDriveList() override
    {
        ++listRefills;
        driveItems.clear();
    }
    // Keeps the item's number and drops its text, so expected lists are written as numbers, such
    // as {-1, 1}.
    void AddDriveItem(const std::string&, int data) override { driveItems.push_back(data); }
    void SelectDriveItem(int) override {}
};

// A playing deck whose every block is the same stretch of a sine at `hz`.
class RepeatingToneDeck : public ScriptedDeck {
public:
    // Left and right get the same sample, so the two channels are equal. The peak of 8000 stays
    // well inside the 16-bit range, which leaves room for some gain before clipping.
    explicit RepeatingToneDeck(double hz)
    {
        for (int i = 0; i < kBlockFrames; ++i)
            m_block[2 * i] = m_block[2 * i + 1] =
                static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * hz * i / 44100.0));
    }
    // Copies the full array whatever is asked for, so the destination must have room for
    // kBlockStereoSamples samples. The tone restarts at phase zero with each block, and joins
    // smoothly only if a block holds a whole number of periods.
    std::int32_t GetNextBlock(std::int32_t, void* destination) override
    {
        std::memcpy(destination, m_block, sizeof m_block);
        return 0;
    }

private:
    std::int16_t m_block[kBlockStereoSamples];
};
