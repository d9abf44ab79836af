#include "decks/deck.h"

#include "decks/deck_info.h"

CDaxDeck::Controls::Controls() = default;

CDaxDeck::CDaxDeck() : reverse(m_platter.ReverseFlag()), m_controls(std::make_unique<Controls>()) {}
CDaxDeck::~CDaxDeck() = default;

void CDaxDeck::InitDeck(std::int32_t deck, platform::HWND mainMixer, CDaxDeckInfo* info,
                        CDaxEqualizer* eq, CDaxPlayList* playList)
{
    deckIndex = deck;
    m_mainMixer = mainMixer;
    deckInfo = info;
    equalizer = eq;
    m_playList = playList;
}
void CDaxDeck::Shutdown() {}
platform::LRESULT CDaxDeck::OnMessage(platform::UINT, platform::WPARAM, platform::LPARAM) { return 0; }
void CDaxDeck::OnTimer(platform::UINT) {}
void CDaxDeck::SetPlayPositions(std::int32_t, std::int32_t) {}
void CDaxDeck::OnBlockPlayed(std::int32_t, std::int32_t) {}
std::int32_t CDaxDeck::GetBufferedBlockCount() const { return 0; }
void CDaxDeck::UpdateTurntablePointer() {}
void CDaxDeck::SetTurntablePhaseFromBytes(std::int32_t bytes) { m_platter.SetPhaseFromBytes(bytes); }
double CDaxDeck::GetBalance() const { return m_controls->balance.Value(); }
void CDaxDeck::SetBalance(double) {}
std::string CDaxDeck::GetEffectName() const { return m_controls->effectChooser.GetWindowText(); }
double CDaxDeck::GetEffectParameter(int n) const
{
    return n == 1 ? m_controls->effectSlide1.Value() : n == 2 ? m_controls->effectSlide2.Value() : 0.0;
}
double CDaxDeck::GetPlaybackRate() const { return 44100.0; }
void CDaxDeck::UpdateTempo() {}
void CDaxDeck::SelectCdDrive(std::int32_t) {}
std::string CDaxDeck::GetCdDriveName() const { return {}; }
void CDaxDeck::StopIfRunning() {}
void CDaxDeck::SetIntegerEqOn() {}
void CDaxDeck::SetIntegerEqOff() {}
void CDaxDeck::SetGraphNumberType(bool, bool) {}
void CDaxDeck::RefreshDeckInfo() {}
double CDaxDeck::GetGraphRangePointer1() const { return m_controls->graphRange.Pointer(1).Value(); }
double CDaxDeck::GetGraphRangePointer2() const { return m_controls->graphRange.Pointer(2).Value(); }
platform::ComboBox& CDaxDeck::DriveChooser() { return m_controls->driveChooser; }
