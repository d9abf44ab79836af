/*
 * Opens tracks in the deck's decoder, chains the next one behind the current, and keeps lights,
 * counter and progress bar in step with playback. OnBlockPlayed does the steady work: a played
 * block advances the position, updates the buffer lights, then may end the track or switch to the
 * chained one. OnEndOfSource opens the next file while the old one's audio is still buffered, and
 * the m_chained it sets holds until ClearChainedTrack. The loader has no state of its own; its
 * flags live in the deck and in per-deck globals.
 */
#include "decks/deck_loader.h"

#include "decks/deck.h"
#include "decks/deck_ids.h"
#include "core/deck_globals.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"
#include "core/messages.h"

#include <algorithm>
#include <cmath>

using namespace deck_text;
using Controls = CDaxDeckControls;

namespace {

platform::WPARAM W(int deck) { return static_cast<platform::WPARAM>(deck); }

} // namespace

void CDaxDeckLoader::SetPlayPositions(std::int32_t play, std::int32_t write)
{
    m_deck.m_platter.SetPositions(play, write);
    // The platter takes byte offsets while deckInfo counts in blocks, hence the divisions.
    if (m_deck.deckInfo)
        m_deck.deckInfo->SetBackwardPositions(play / kBlockBytes, write / kBlockBytes);
}

void CDaxDeckLoader::OnBlockPlayed(std::int32_t play, std::int32_t write)
{
    const int d = m_deck.deckIndex;
    m_deck.m_platter.UpdateFromPlayPosition(play, write);
    // Played bytes become seconds at four bytes per sample frame: at a rate of 44100, 176400 bytes
    // add one second. Without a rate the position stays put rather than dividing by zero.
    const std::int32_t rate = m_deck.SourceRate();
    if (rate > 0)
        m_deck.m_position += m_deck.m_platter.GetPlayedBytes() / (rate * 4.0);
    const int playSlot = play / kBlockBytes;
    Controls& c = *m_deck.m_controls;
    // While the platter is touched, the block positions and buffer lights keep their last state.
    if (!m_deck.m_platter.IsTouched() && m_deck.deckInfo) {
        m_deck.deckInfo->SetForwardPositions(playSlot, write / kBlockBytes);
        // The light's own value serves as the previous state, so the global is written on a change
        // and not on each block.
        const bool low = m_deck.deckInfo->IsOutputBufferLow();
        if (!c.freshDataLight.Value() && low) {
            c.freshDataLight.SetValue(true);
            platform::InterlockedExchange(g_deckOutputLow[d], 1);
        } else if (c.freshDataLight.Value() && !low) {
            c.freshDataLight.SetValue(false);
            platform::InterlockedExchange(g_deckOutputLow[d], 0);
        }
        const bool discLow = m_deck.deckInfo->IsDiscBufferLow();
        // Raising the reader's priority needs a playing deck with a reader; lowering it needs
        // neither, so the light and the mixer's notice can still be reset once the reader is gone.
        if (!c.discBufferLight.Value() && discLow && g_deckPlaying[d].load() == 1 && m_deck.m_reader) {
            m_deck.m_reader->SetPriority(platform::ThreadPriority::TimeCritical);
            platform::SendMessage(m_deck.m_mainMixer, WM_APP_READER_PRIORITY, W(d), 1);
            c.discBufferLight.SetValue(true);
        } else if (c.discBufferLight.Value() && !discLow) {
            if (m_deck.m_reader)
                m_deck.m_reader->SetPriority(platform::ThreadPriority::BelowNormal);
            platform::SendMessage(m_deck.m_mainMixer, WM_APP_READER_PRIORITY, W(d), 0);
            c.discBufferLight.SetValue(false);
        }
        bool colourDone = false;
        // The colour has its own latch, g_deckDiscBufferLow, apart from the on/off state: red from
        // half empty, yellow again once the buffer has recovered.
        if (g_deckDiscBufferLow[d].load() == 0 && m_deck.deckInfo->IsDiscBufferHalfEmpty()) {
            if (!m_deck.m_reader) {
                colourDone = true;
            } else {
                platform::InterlockedExchange(g_deckDiscBufferLow[d], 1);
                c.discBufferLight.SetOnColor(CNiColor(200, 20, 20));
            }
        } else if (g_deckDiscBufferLow[d].load() == 1 && !m_deck.deckInfo->IsDiscBufferHalfEmpty()) {
            if (m_deck.m_reader)
                platform::InterlockedExchange(g_deckDiscBufferLow[d], 0);
            c.discBufferLight.SetOnColor(CNiColor(200, 200, 20));
        }
        (void)colourDone;
    }
    // A tag of -1 in the slot just reached marks the end of the track. The range test must come
    // first, as the slot indexes blockTags, and the return keeps a chained switch from following
    // an end of track.
    if (playSlot >= 0 && playSlot < kOutputSlots && m_deck.blockTags[playSlot] == -1) {
        OnEndOfTrack();
        if (m_deck.m_reader)
            c.readErrorLight.SetValue(true);
        return;
    }
    // Waits until the count of old blocks stored by OnEndOfSource is used up, so the switch falls
    // where the old track's sound ends.
    if (m_deck.m_chained && m_deck.m_chainEndCount <= 0)
        SwitchChainedTrack();
}

void CDaxDeckLoader::SwitchChainedTrack()
{
    // Cleared before the checks, so a switch that cannot go ahead is not tried again on the next
    // block.
    ClearChainedTrack();
    if (!m_deck.m_playList)
        return;
    if (!m_deck.Source().CanRead())
        return;
    m_deck.Source().SwitchToNext();
}

bool CDaxDeckLoader::OpenFileInDecoder(const std::string& path)
{
    // Must be read before Open, which puts the new file in the decoder. After a failed open the
    // stored path is empty.
    m_deck.m_previousSourceRate = g_deckDecoder[m_deck.deckIndex].GetSampleRate();
    const bool ok = g_deckDecoder[m_deck.deckIndex].Open(path, true);
    m_deck.m_decoderOpenPath = ok ? path : std::string();
    return ok;
}

std::int32_t CDaxDeckLoader::LoadCurrentTrack()
{
    // Returns -1 when the deck is busy, has no play list or the source fails to open; the deck's
    // state below is reset only after a successful open.
    if (m_deck.Busy() || !m_deck.m_playList)
        return -1;
    bool needleWasDown = false;
    std::string failedTitle;
    if (m_deck.Source().OpenCurrent(needleWasDown, failedTitle) != 0)
        return -1;
    m_deck.m_followPlayback = 0;
    ClearChainedTrack();
    m_deck.m_position = 0.0;
    m_deck.m_controls->progress.SetValue(0.0);
    m_deck.Reposition();
    RefreshTrackText();
    // Has to follow RefreshTrackText, which would overwrite it with the play list's file name.
    if (!failedTitle.empty())
        m_deck.SetTitle(failedTitle);
    // A -1 left from the previous track would make OnBlockPlayed end the new one at once.
    std::fill(std::begin(m_deck.blockTags), std::end(m_deck.blockTags), 0);
    m_deck.m_transport.EnableStartStop();
    if (needleWasDown && m_deck.PlatterTurning()) {
        m_deck.m_redropTicks = 0;
        m_deck.SetTimer(DeckTimer::kNeedleRedrop, 100);
    }
    return 0;
}

std::int32_t CDaxDeckLoader::OnLoadAndStart()
{
    if (m_deck.m_shuttingDown)
        return 0;
    // A load asked for during a stop is only noted in m_loadPending.
    if (m_deck.m_stopping) {
        m_deck.m_loadPending = true;
        return 0;
    }
    if (LoadCurrentTrack() == 0 && !m_deck.PlatterTurning())
        m_deck.DoStartStop();
    return 0;
}

void CDaxDeckLoader::LoadFirstTrackAndStart()
{
    // Tested before LoadFirst, so a load that LoadCurrentTrack would refuse does not touch the
    // play list.
    if (m_deck.Busy() || !m_deck.m_playList || m_deck.m_playList->GetCount() < 1)
        return;
    m_deck.m_playList->LoadFirst();
    if (LoadCurrentTrack() == 0)
        m_deck.DoStartStop();
}

// Callers use this whether or not a track is chained; it also undoes the blinking pointer's
// colour.
void CDaxDeckLoader::ClearChainedTrack()
{
    m_deck.KillTimer(DeckTimer::kChainBlink);
    m_deck.m_controls->progress.Pointer(1).SetColor(kPointerGrey);
    m_deck.m_chained = 0;
}

std::int32_t CDaxDeckLoader::OnEndOfSource()
{
    if (m_deck.m_chained)
        return 0;
    // A reader being stopped is not chained on: its position is about to change.
    if (m_deck.m_stopping || m_deck.m_shuttingDown)
        return 0;
    const bool opened = m_deck.Source().OpenNext();
    // Blocks still to be heard from the old track: a distance of 3 with 5 filled ahead gives 8.
    // Without deckInfo it is 0, which lets OnBlockPlayed switch at once.
    m_deck.m_chainEndCount = m_deck.deckInfo ? m_deck.deckInfo->GetDistance() + m_deck.deckInfo->GetForwardFilled() : 0;
    // Set even if OpenNext failed, so repeated calls return at the first test; the return value
    // tells whether a next file was opened.
    m_deck.m_chained = 1;
    m_deck.SetTimer(DeckTimer::kChainBlink, 300);
    return opened ? 1 : 0;
}

void CDaxDeckLoader::OnEndOfTrack()
{
    m_deck.m_endReached = 1;
    if (m_deck.PlatterTurning())
        m_deck.DoStartStop();
    ClearChainedTrack();
    // The bar goes straight to its end instead of being worked out from the estimated position.
    m_deck.m_controls->progress.SetValue(m_deck.m_controls->progress.GetAxis().GetMaximum());
    m_deck.UpdateTimeDisplay();
}

void CDaxDeckLoader::RefreshTrackText()
{
    if (!m_deck.m_playList)
        return;
    m_deck.SetTitle(m_deck.m_playList->GetCurrentFileName());
    m_deck.Source().RefreshLength();
    OnPlayListPosition();
}

void CDaxDeckLoader::OnPlayListPosition()
{
    if (!m_deck.m_playList)
        return;
    // The loaded index counts from zero: index 0 of 12 entries reads "1/12".
    m_deck.m_controls->trackCounter.SetStateTexts(std::to_string(m_deck.m_playList->GetLoadedIndex() + 1) + "/" +
                                           std::to_string(m_deck.m_playList->GetCount()));
}

// Gives the seconds of audio buffered but not yet heard, not the time played so far. While
// chained, the stored count is used, because the buffer may then hold blocks of the next track
// too.
double CDaxDeckLoader::GetPlayTimeSeconds() const
{
    const int n = m_deck.m_chained ? m_deck.m_chainEndCount
                            : (m_deck.deckInfo ? m_deck.deckInfo->GetDistance() + m_deck.deckInfo->GetForwardFilled() : 0);
    const std::int32_t r = m_deck.SourceRate();
    return r > 0 ? n * static_cast<double>(kBlockBytes) / (r * 4.0) : 0.0;
}

void CDaxDeckLoader::UpdateTrackProgress()
{
    if (!m_deck.m_followPlayback || !m_deck.Source().CanRead())
        return;
    const CDaxDeckSource& source = m_deck.Source();
    CNiSlide& p = m_deck.m_controls->progress;
    // In reverse the source's own position is shown, with no buffered time taken off.
    if (m_deck.m_platter.IsReverse()) {
        const double length = source.LengthSeconds();
        if (length > 0.0)
            p.SetValue(source.PositionSeconds() / length);
        return;
    }
    const double b = GetPlayTimeSeconds();
    double s = 0.0;
    double length = 0.0;
    if (m_deck.m_chained) {
        // The source already stands in the next file, so the old track counts as read to its end
        // and its length comes from the play list.
        s = length = m_deck.m_playList ? m_deck.m_playList->GetCurrentLength() : 0.0;
    } else {
        s = source.PositionSeconds();
        length = source.LengthSeconds();
    }
    // What is heard lags what is read: 120 s read with 3 s buffered means 117 s. The position
    // summed up by OnBlockPlayed is kept unless it is over 4 s off, so 115 stays and 112 becomes
    // 117.
    const double estimate = s - b;
    if (std::fabs(m_deck.m_position - estimate) > 4.0)
        m_deck.m_position = estimate;
    if (length > 0.0)
        p.SetValue(m_deck.m_position / length);
}

