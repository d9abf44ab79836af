/*
 * Declares the adapter through which the hub reaches a mixer engine without depending on the
 * engine's own header. A call made on the CDaxHubOutput interface lands in the override here and
 * goes straight on to the engine given at construction.
 */
#pragma once
// A sound output as the hub sees it, forwarding to one mixer engine.

#include "mixers/hub_output.h"

class CDaxMixerEngine;

// Several outputs can exist side by side, each bound to its own engine; the deck number in a call
// picks the deck inside that engine.
class CDaxEngineOutput : public CDaxHubOutput {
public:
    explicit CDaxEngineOutput(CDaxMixerEngine* engine) : m_engine(engine) {}
    // Gives the engine itself to code that needs more than the hub's interface offers; ownership
    // does not pass with it.
    CDaxMixerEngine* Engine() const { return m_engine; }

    int GetForwardWriteBlock(int deck) override;
    HRESULT WriteForwardBlock(int deck, const std::int16_t* block, int deckReversed) override;
    HRESULT WriteReverseBlock(int deck, const std::int16_t* block, int deckReversed) override;
    bool IsForwardPlaying(int deck) override;
    int GetForwardPlayPosition(int deck) override;
    int GetForwardWriteCursor(int deck) override;
    int GetReversePlayPosition(int deck) override;
    int GetReverseWriteCursor(int deck) override;
    int GetLoopPlayPosition(int deck) override;
    HRESULT SetDirection(int deck, int forward) override;
    void ReleaseDeck(int deck) override;
    HRESULT CreateDeckBuffers(int deck, int rate, bool notify) override;
    HRESULT CreateLoopBuffer(int deck, int rate, int bytes, bool notify) override;
    HRESULT StartLoopAt(int deck, int offset) override;
    HRESULT CloseLoopBuffer(int deck) override;
    HRESULT PlayForward(int deck) override;
    HRESULT PlayReverse(int deck) override;
    HRESULT StopDeck(int deck) override;
    HRESULT FadeOutReverse(int deck) override;
    HRESULT SetPan(int deck, float pan) override;
    HRESULT SetEffect(int deck, const std::string& name) override;
    HRESULT SetEffectParameter(int deck, int n, float value) override;
    HRESULT SetEffectChain(int deck, std::uint8_t on) override;
    HRESULT SetBandGain(int deck, int band, float level) override;
    HRESULT SetBandCount(int deck, int count) override;
    HRESULT Set3DListenerPosition(float x, float y) override;
    HRESULT SetReverseBlockPosition(int deck, int block) override;
    HRESULT SetForwardPosition(int deck, int block) override;
    HRESULT SetReverseFrequency(int deck, int hz) override;
    HRESULT SetForwardFrequency(int deck, int hz) override;
    int GetForwardFrequency(int deck) override;
    void CorrectDrift(int deck, int target) override;
    std::int16_t GetDrift(int deck) override;
    void SetCrossfader(float fader, const float levels[2]) override;

private:
    // Not deleted here, so whoever made the engine must keep it alive longer than this object.
    CDaxMixerEngine* m_engine;
};
