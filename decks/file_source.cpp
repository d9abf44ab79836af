#include "decks/file_source.h"

#include "decks/deck.h"
#include "decks/deck_ids.h"
#include "core/deck_globals.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"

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
