#include "decks/file_source.h"

#include "decks/deck.h"
#include "decks/deck_ids.h"
#include "core/deck_globals.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"
#include "core/messages.h"

#include <filesystem>

std::int32_t CDaxFileSource::SampleRate() const { return g_deckDecoder[m_deck.deckIndex].GetSampleRate(); }

void CDaxFileSource::Eject()
{
    m_deck.OnForwardToMain(0);
    m_deck.SetTimer(DeckTimer::kOpenFiles, 750);
}

void CDaxFileSource::Seek(double fraction)
{
    if (!m_deck.m_playList)
        return;
    // While chained the decoder already reads the next file: the seek
    // belongs to the current one.
    if (m_deck.m_chained)
        m_deck.ClearChainedTrack();
    const std::string p = m_deck.m_playList->GetCurrentPath();
    if (p != g_deckDecoder[m_deck.deckIndex].GetPath() || m_deck.m_decoderOpenPath != p) {
        g_deckDecoder[m_deck.deckIndex].Close();
        m_deck.OpenFileInDecoder(p);
    }
    g_deckDecoder[m_deck.deckIndex].SeekFraction(static_cast<float>(fraction));
}

bool CDaxFileSource::OpenNext()
{
    if (!m_deck.m_playList)
        return false;
    const std::string n = m_deck.m_playList->GetNextPath();
    return !n.empty() && m_deck.OpenFileInDecoder(n);
}

void CDaxFileSource::RefreshLength()
{
    // The length comes only from a decoder open on this very entry; a failed
    // open must not wipe a length measured before.
    if (!m_deck.m_playList || m_deck.m_decoderOpenPath.empty() ||
        m_deck.m_decoderOpenPath != m_deck.m_playList->GetCurrentPath())
        return;
    const double seconds = g_deckDecoder[m_deck.deckIndex].GetDurationSeconds();
    if (seconds > 0.0)
        m_deck.m_playList->SetCurrentLength(static_cast<float>(seconds));
}

std::int32_t CDaxFileSource::OpenCurrent(bool& needleWasDown, std::string& failedTitle)
{
    needleWasDown = false;
    failedTitle.clear();
    const std::string p = m_deck.m_playList->GetCurrentPath();
    if (p.empty())
        return 0;
    std::error_code error;
    if (!std::filesystem::is_regular_file(p, error)) {
        m_deck.SetTitle("The file does not exist");
        return -1;
    }
    // The decoder is changed only with no reader reading from it.
    needleWasDown = m_deck.NeedleDown();
    if (needleWasDown) {
        m_deck.DoNeedle();
        m_deck.m_transport.DisableNeedle();
    }
    m_deck.StopReaderThread();
    // A file the decoder cannot open leaves the deck as it was: the reader
    // finds no data, and the track ends at once.
    if (!m_deck.OpenFileInDecoder(p)) {
        failedTitle = "Unknown File Type";
        return 0;
    }
    m_deck.m_playList->SetCurrentLength(static_cast<float>(g_deckDecoder[m_deck.deckIndex].GetDurationSeconds()));
    return 0;
}

void CDaxFileSource::SwitchToNext()
{
    if (!m_deck.m_playList->LoadNext())
        return;
    m_deck.m_position = 0.0;
    m_deck.RefreshTrackText();
    // Only a decoder that really opened the new entry has a rate to compare.
    if (m_deck.m_decoderOpenPath.empty() || m_deck.m_decoderOpenPath != m_deck.m_playList->GetCurrentPath())
        return;
    const std::int32_t r = g_deckDecoder[m_deck.deckIndex].GetSampleRate();
    if (r != m_deck.m_previousSourceRate) {
        const auto d = static_cast<platform::WPARAM>(m_deck.deckIndex);
        PostMessageUntilDone(m_deck.m_mainMixer, WM_APP_NEEDLE_LIFTED, d, r);
        PostMessageUntilDone(m_deck.m_mainMixer, WM_APP_DECK_RECONFIGURED, d, r);
        PostMessageUntilDone(m_deck.m_mainMixer, WM_APP_NEEDLE_DROPPED, d, 0);
    }
}

double CDaxFileSource::PositionSeconds() const { return g_deckDecoder[m_deck.deckIndex].GetPositionSeconds(); }

double CDaxFileSource::LengthSeconds() const { return g_deckDecoder[m_deck.deckIndex].GetDurationSeconds(); }
