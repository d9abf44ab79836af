/*
 * Passes the hub's sound calls to one mixer engine with arguments and results unchanged. No method
 * checks a deck number, keeps a value or reacts to a failed HRESULT, so range checks and error
 * handling belong to the engine or to the hub. The calls therefore reach the engine in just the
 * order in which the hub makes them. The engine pointer is used untested and has to outlive the
 * calls.
 */
#include "mixers/engine_output.h"

#include "engine/mixer_engine.h"

int CDaxEngineOutput::GetForwardWriteBlock(int deck)
{
    return m_engine->GetForwardWriteBlock(deck);
}

HRESULT CDaxEngineOutput::WriteForwardBlock(int deck, const std::int16_t* block, int deckReversed)
{
    // No length travels with the pointer, so the caller must supply as many samples as the engine
    // takes for one block.
    return m_engine->WriteForwardBlock(deck, block, deckReversed);
}

HRESULT CDaxEngineOutput::WriteReverseBlock(int deck, const std::int16_t* block, int deckReversed)
{
    return m_engine->WriteReverseBlock(deck, block, deckReversed);
}

bool CDaxEngineOutput::IsForwardPlaying(int deck)
{
    return m_engine->IsForwardPlaying(deck);
}

int CDaxEngineOutput::GetForwardPlayPosition(int deck)
{
    return m_engine->GetForwardPlayPosition(deck);
}

int CDaxEngineOutput::GetForwardWriteCursor(int deck)
{
    return m_engine->GetForwardWriteCursor(deck);
}

int CDaxEngineOutput::GetReversePlayPosition(int deck)
{
    return m_engine->GetReversePlayPosition(deck);
}

int CDaxEngineOutput::GetReverseWriteCursor(int deck)
{
    return m_engine->GetReverseWriteCursor(deck);
}

int CDaxEngineOutput::GetLoopPlayPosition(int deck)
{
    return m_engine->GetLoopPlayPosition(deck);
}

HRESULT CDaxEngineOutput::SetDirection(int deck, int forward)
{
    return m_engine->SetDirection(deck, forward);
}

void CDaxEngineOutput::ReleaseDeck(int deck)
{
    // There is no result to pass on here, unlike the calls that create the buffers.
    m_engine->ReleaseDeck(deck);
}

HRESULT CDaxEngineOutput::CreateDeckBuffers(int deck, int rate, bool notify)
{
    // A failure comes back to the hub as the engine's HRESULT; nothing is retried or released at
    // this level.
    return m_engine->CreateDeckBuffers(deck, rate, notify);
}

HRESULT CDaxEngineOutput::CreateLoopBuffer(int deck, int rate, int bytes, bool notify)
{
    return m_engine->CreateLoopBuffer(deck, rate, bytes, notify);
}

HRESULT CDaxEngineOutput::StartLoopAt(int deck, int offset)
{
    return m_engine->StartLoopAt(deck, offset);
}

HRESULT CDaxEngineOutput::CloseLoopBuffer(int deck)
{
    return m_engine->CloseLoopBuffer(deck);
}

HRESULT CDaxEngineOutput::PlayForward(int deck)
{
    return m_engine->PlayForward(deck);
}

HRESULT CDaxEngineOutput::PlayReverse(int deck)
{
    return m_engine->PlayReverse(deck);
}

HRESULT CDaxEngineOutput::StopDeck(int deck)
{
    return m_engine->StopDeck(deck);
}

HRESULT CDaxEngineOutput::FadeOutReverse(int deck)
{
    return m_engine->FadeOutReverse(deck);
}

HRESULT CDaxEngineOutput::SetPan(int deck, float pan)
{
    return m_engine->SetPan(deck, pan);
}

HRESULT CDaxEngineOutput::SetEffect(int deck, const std::string& name)
{
    return m_engine->SetEffect(deck, name);
}

HRESULT CDaxEngineOutput::SetEffectParameter(int deck, int n, float value)
{
    return m_engine->SetEffectParameter(deck, n, value);
}

HRESULT CDaxEngineOutput::SetEffectChain(int deck, std::uint8_t on)
{
    return m_engine->SetEffectChain(deck, on);
}

HRESULT CDaxEngineOutput::SetBandGain(int deck, int band, float level)
{
    return m_engine->SetBandGain(deck, band, level);
}

HRESULT CDaxEngineOutput::SetBandCount(int deck, int count)
{
    return m_engine->SetBandCount(deck, count);
}

HRESULT CDaxEngineOutput::Set3DListenerPosition(float x, float y)
{
    // The listener position has no deck number: one call concerns the whole engine, not one deck.
    return m_engine->Set3DListenerPosition(x, y);
}

HRESULT CDaxEngineOutput::SetReverseBlockPosition(int deck, int block)
{
    return m_engine->SetReverseBlockPosition(deck, block);
}

HRESULT CDaxEngineOutput::SetForwardPosition(int deck, int block)
{
    return m_engine->SetForwardPosition(deck, block);
}

HRESULT CDaxEngineOutput::SetReverseFrequency(int deck, int hz)
{
    return m_engine->SetReverseFrequency(deck, hz);
}

HRESULT CDaxEngineOutput::SetForwardFrequency(int deck, int hz)
{
    return m_engine->SetForwardFrequency(deck, hz);
}

int CDaxEngineOutput::GetForwardFrequency(int deck)
{
    return m_engine->GetForwardFrequency(deck);
}

void CDaxEngineOutput::CorrectDrift(int deck, int target)
{
    // Returns nothing; the drift can be read back through GetDrift, which asks the engine afresh.
    m_engine->CorrectDrift(deck, target);
}

std::int16_t CDaxEngineOutput::GetDrift(int deck)
{
    return m_engine->GetDrift(deck);
}

void CDaxEngineOutput::SetCrossfader(float fader, const float levels[2])
{
    // An array parameter is really a pointer, so the compiler doesn't check its size: the caller
    // must pass at least two floats, one call serving both decks.
    m_engine->SetCrossfader(fader, levels);
}
