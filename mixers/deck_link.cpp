/*
 * Hands the hub's calls over to one deck window, most of them as a single call on m_deck or on a
 * part it owns, such as its platter or its transport buttons. The link keeps no state but that
 * pointer, so each answer is the deck's value at the moment of the call. The pointer is used
 * without a test, so a deck must exist for as long as the hub may call. The equalizer header is
 * needed in full because Equalizer() casts down from a base class, which the compiler can't do on
 * a mere declaration.
 */
#include "mixers/deck_link.h"

#include "decks/deck.h"
#include "decks/deck_info.h"
#include "mixers/equalizer.h"

std::int32_t CDaxDeckLink::GetNextBlock(std::int32_t slot, void* destination)
{
    return m_deck->GetNextBlock(slot, destination);
}
int CDaxDeckLink::IsReversed() { return m_deck->reverse; }
void CDaxDeckLink::SetPlayPositions(int play, int write) { m_deck->SetPlayPositions(play, write); }
void CDaxDeckLink::OnBlockPlayed(int play, int write) { m_deck->OnBlockPlayed(play, write); }
int CDaxDeckLink::GetBufferedBlockCount() { return m_deck->GetBufferedBlockCount(); }
bool CDaxDeckLink::IsPlayingChainedTrack() { return m_deck->IsChained(); }
void CDaxDeckLink::DecrementChainEndCount() { m_deck->DecrementChainEndCount(); }
bool CDaxDeckLink::IsFeedEnabled() { return m_deck->Turntable().IsFeedEnabled(); }
bool CDaxDeckLink::IsOutputBufferLow()
{
    // The information window may be absent; the first test then ends the expression and the answer
    // is false, meaning not low.
    return m_deck->DeckInfo() != nullptr && m_deck->DeckInfo()->IsOutputBufferLow();
}
void CDaxDeckLink::UpdateTurntablePointer() { m_deck->UpdateTurntablePointer(); }
void CDaxDeckLink::SetTurntablePhaseFromBytes(int bytes) { m_deck->SetTurntablePhaseFromBytes(bytes); }
double CDaxDeckLink::GetPlaybackRate() { return m_deck->GetPlaybackRate(); }
double CDaxDeckLink::GetStartPhase() { return m_deck->Turntable().GetStartPhase(); }
bool CDaxDeckLink::IsLoopHeld() { return m_deck->IsLoopHeld(); }
void CDaxDeckLink::SetIntegerEqOn() { m_deck->SetIntegerEqOn(); }
void CDaxDeckLink::SetIntegerEqOff() { m_deck->SetIntegerEqOff(); }
// The deck holds its equalizer window through the narrower per-block interface.
CDaxEqualizer* CDaxDeckLink::Equalizer() { return static_cast<CDaxEqualizer*>(m_deck->equalizer); }
void CDaxDeckLink::SetGraphNumberType(int doubles, int integers)
{
    // The hub's flags are integers and the deck wants bools, so 2 and 0 arrive as true and false.
    m_deck->SetGraphNumberType(doubles != 0, integers != 0);
}
float CDaxDeckLink::GetBalance() { return static_cast<float>(m_deck->GetBalance()); }
std::string CDaxDeckLink::GetEffectName() { return m_deck->GetEffectName(); }
float CDaxDeckLink::GetEffectParameter(int n) { return static_cast<float>(m_deck->GetEffectParameter(n)); }
float CDaxDeckLink::GetGraphRangePointer1() { return static_cast<float>(m_deck->GetGraphRangePointer1()); }
float CDaxDeckLink::GetGraphRangePointer2() { return static_cast<float>(m_deck->GetGraphRangePointer2()); }
void CDaxDeckLink::RefreshDeckInfo() { m_deck->RefreshDeckInfo(); }
void CDaxDeckLink::StopIfRunning() { m_deck->StopIfRunning(); }
void CDaxDeckLink::UpdateTempo() { m_deck->UpdateTempo(); }
// The deck's graphs and window frames come with its full window.
void CDaxDeckLink::ResetGraphs() {}
void CDaxDeckLink::ShowFrames(bool) {}
void CDaxDeckLink::EnablePlayControls() { m_deck->TransportButtons().EnablePlayControls(); }
void CDaxDeckLink::EnableEject() { m_deck->TransportButtons().EnableEject(); }
void CDaxDeckLink::EnableDirection() { m_deck->TransportButtons().EnableDirection(); }
// The drive number counts here; SelectDriveItem below ignores its own argument and shows what the
// deck already holds.
void CDaxDeckLink::SelectCdDrive(int drive) { m_deck->SelectCdDrive(drive); }
void CDaxDeckLink::ClearDriveList() { m_deck->ClearCdDriveList(); }
void CDaxDeckLink::AddDriveItem(const std::string& text, int data) { m_deck->AddCdDrive(text, data); }
// The deck shows the drive it holds, which is the one the hub chose for it.
void CDaxDeckLink::SelectDriveItem(int) { m_deck->SelectCurrentCdDriveItem(); }
