/*
 * Turns button, slide and keyboard input into changes of the deck's state, its controls and
 * messages to the main mixer. Start/stop, needle and slide-release clicks are dropped while the
 * deck is busy; DoStartStop, DoNeedle and Reposition do the work without that check. The turning
 * platter, served by the reader thread, and the lowered needle are separate states, and the needle
 * goes up before the reader is stopped. A seek does both, moves the source, and leaves the
 * needle's return to a timer. m_followPlayback is 0 while the slide is moved by hand and is set
 * again by Reposition.
 */
#include "decks/deck_transport.h"

#include "decks/deck.h"
#include "decks/deck_ids.h"
#include "core/deck_globals.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/disc_rings.h"
#include "core/messages.h"

#include <algorithm>

using namespace deck_text;
using Controls = CDaxDeckControls;

namespace {

platform::WPARAM W(int deck) { return static_cast<platform::WPARAM>(deck); }

} // namespace

void CDaxDeckTransport::OnStartStopMouseDown(int button)
{
    if (button != platform::kMouseLeft || m_deck.Busy())
        return;
    DoStartStop();
    m_deck.FocusRootDialog();
}

void CDaxDeckTransport::DoStartStop()
{
    Controls& c = *m_deck.m_controls;
    if (m_deck.PlatterTurning()) {
        // DoNeedle is a toggle, so it is called only with the needle down; otherwise stopping the
        // platter would drop it. It runs before StopReaderThread, so the mixer hears of the lift
        // while the reader still exists.
        if (m_deck.NeedleDown())
            DoNeedle();
        m_deck.m_transport.DisableNeedle();
        m_deck.StopReaderThread();
        m_deck.Source().OnPlatterStopped();
        // Starting disables the chooser for every source type, but only type 0 gets it back here.
        if (g_deckSourceType[m_deck.deckIndex].load() == 0)
            c.driveChooser.SetEnabled(true);
        m_deck.SetModeButtonEnabled(true);
        m_deck.SetCaptions(c.startStop, kStart);
    } else {
        // A source that cannot be read leaves thread, captions and controls as they were.
        if (!m_deck.Source().CanRead())
            return;
        m_deck.StartReaderThread();
        c.driveChooser.SetEnabled(false);
        m_deck.SetModeButtonEnabled(false);
        m_deck.SetCaptions(c.startStop, kStop);
        m_deck.m_transport.EnablePlayControls();
    }
}

void CDaxDeckTransport::OnNeedleButton(int button)
{
    if (button != platform::kMouseLeft || m_deck.Busy())
        return;
    DoNeedle();
}

// Toggles the needle: drops it when it is up, lifts it when it is down. A caller that wants one
// direction must test NeedleDown first.
void CDaxDeckTransport::DoNeedle()
{
    Controls& c = *m_deck.m_controls;
    const int d = m_deck.deckIndex;
    if (!m_deck.NeedleDown()) {
        m_deck.SetCaptions(c.needle, kLift);
        c.needle.SetStateImages(m_deck.m_transport.sparePictures[2]);
        // With m_endReached set, the button already shows the lowered needle, but the mixer is not
        // told and no timer starts. Reposition clears the flag, so a seek makes a full drop
        // possible again.
        if (m_deck.m_endReached)
            return;
        c.readErrorLight.SetValue(false);
        PostMessageUntilDone(m_deck.m_mainMixer, WM_APP_NEEDLE_DROPPED, W(d), 0);
        m_deck.m_transport.EnableDirection();
        // The lift branch kills these same three timers; one added here must be killed there too.
        m_deck.SetTimer(DeckTimer::kTrackProgress, 50);
        m_deck.SetTimer(DeckTimer::kTimeDisplay, 500);
        m_deck.SetTimer(DeckTimer::kTurntable, 300);
        if (m_deck.m_playList)
            m_deck.m_playList->SetPlaying(true);
        m_deck.UpdateTimeDisplay();
        m_deck.FocusRootDialog();
        return;
    }
    c.freshDataLight.SetValue(false);
    platform::InterlockedExchange(g_deckOutputLow[d], 0);
    m_deck.SetCaptions(c.needle, kDrop);
    c.needle.SetStateImages(m_deck.m_transport.sparePictures[0]);
    platform::SendMessage(m_deck.m_mainMixer, WM_APP_READER_PRIORITY, W(d), 0);
    // Cleared a second time, so that a value set since the first clear, for instance while the
    // message was being handled, does not outlast the lift.
    platform::InterlockedExchange(g_deckOutputLow[d], 0);
    platform::InterlockedExchange(g_deckDiscBufferLow[d], 0);
    if (m_deck.m_reader)
        m_deck.m_reader->SetPriority(platform::ThreadPriority::BelowNormal);
    PostMessageUntilDone(m_deck.m_mainMixer, WM_APP_NEEDLE_LIFTED, W(d), 0);
    m_deck.m_transport.DisableDirection();
    m_deck.ClearChainedTrack();
    m_deck.KillTimer(DeckTimer::kTrackProgress);
    m_deck.KillTimer(DeckTimer::kTimeDisplay);
    m_deck.KillTimer(DeckTimer::kTurntable);
    if (m_deck.m_playList)
        m_deck.m_playList->SetPlaying(false);
    // A touch cannot outlive the needle: nothing would ever release it.
    m_deck.m_platter.ClearTouch();
}

// Going into reverse, play is switched off in the mixer before reverse is announced. The way back
// ends reverse first and switches play on last, after the prefetch flag is down and the platter's
// block has been sent as the speed.
void CDaxDeckTransport::OnTurntableDirection(bool reverseOn)
{
    const int d = m_deck.deckIndex;
    if (reverseOn) {
        if (m_deck.m_platter.IsLoopHeld() && g_deckPlaying[d].load() == 1) {
            m_deck.m_controls->platterMode.SetEnabled(true);
            m_deck.m_platter.ClearReleased();
        }
        platform::SendMessage(m_deck.m_mainMixer, WM_APP_DECK_PLAY, W(d), 0);
        platform::SendMessage(m_deck.m_mainMixer, WM_APP_REVERSE_STARTED, W(d), 0);
        m_deck.m_platter.SetReverse(true);
        return;
    }
    platform::SendMessage(m_deck.m_mainMixer, WM_APP_REVERSE_STOPPED, W(d), 0);
    m_deck.m_platter.SetReverse(false);
    // The flag goes to 0 before the event is set, so a thread woken by the event finds the new
    // value and not the old one.
    platform::InterlockedExchange(g_prefetchRunFlag[d], 0);
    if (ReverseRingWakeEvent[d])
        ReverseRingWakeEvent[d]->Set();
    const std::int32_t b = m_deck.m_platter.GetBlock();
    platform::SendMessage(m_deck.m_mainMixer, WM_APP_TURNTABLE_SPEED, W(d), b);
    platform::SendMessage(m_deck.m_mainMixer, WM_APP_DECK_PLAY, W(d), 1);
}

// Holding a seek button works like dragging the slide: follow mode goes off, and the release runs
// the slide's mouse-up handler, so the source is repositioned once, at the end.
void CDaxDeckTransport::OnSeekButtonValueChanged(bool on)
{
    if (on) {
        m_deck.m_followPlayback = 0;
        m_deck.ClearChainedTrack();
        m_deck.SetTimer(DeckTimer::kSeek, 100);
        return;
    }
    m_deck.KillTimer(DeckTimer::kSeek);
    OnTrackProgressMouseUp(platform::kMouseLeft);
}

// Moves the slide by one second of the track in the direction of the button that is on; fast
// forward wins if both are. The slide holds a fraction, so a second is 1 / length: 0.005 for a
// track of 200 seconds.
void CDaxDeckTransport::StepTrackProgress()
{
    const float length = m_deck.m_playList ? m_deck.m_playList->GetCurrentLength() : -1.0f;
    // An unknown or empty length has no second to step by.
    if (!(length > 0.0f))
        return;
    CNiSlide& p = m_deck.m_controls->progress;
    double v = p.Value();
    if (m_deck.m_controls->fastForward.Value())
        v += 1.0 / length;
    else if (m_deck.m_controls->rewind.Value())
        v -= 1.0 / length;
    else
        return;
    // Keeps the step inside the axis: with a range of 0 to 1, 0.998 + 0.005 ends at 1.
    p.SetValue(std::clamp(v, p.GetAxis().GetMinimum(), p.GetAxis().GetMaximum()));
}

void CDaxDeckTransport::OnTrackProgressMouseDown(int button)
{
    if (button != platform::kMouseLeft)
        return;
    m_deck.m_followPlayback = 0;
    m_deck.ClearChainedTrack();
}

void CDaxDeckTransport::OnTrackProgressValueChanged(double)
{
    // With follow mode off the slide is ahead of the playback, so the time text is refreshed on
    // each change; with it on, slide changes leave the text alone.
    if (!m_deck.m_followPlayback)
        m_deck.UpdateTimeDisplay();
}

void CDaxDeckTransport::OnTrackProgressMouseUp(int button)
{
    if (button != platform::kMouseLeft || m_deck.Busy())
        return;
    Reposition();
}

// Moves the source to the slide's fraction. The order matters: needle up, reader stopped, seek,
// reader started again, needle back by timer, so that the source is never moved under a running
// reader.
void CDaxDeckTransport::Reposition()
{
    Controls& c = *m_deck.m_controls;
    // Without a track there is nothing to seek in, but follow mode, switched off when the slide
    // was grabbed, still has to come back.
    if (c.title.Caption() == m_deck.CDaxDeck::kNoTrackText) {
        m_deck.m_followPlayback = 1;
        return;
    }
    m_deck.m_endReached = 0;
    // Kept from before DoNeedle changes it; it decides below whether the needle returns.
    const bool needleWasDown = m_deck.NeedleDown();
    if (needleWasDown) {
        DoNeedle();
        m_deck.m_transport.DisableNeedle();
    }
    m_deck.StopReaderThread();
    const double fraction = c.progress.Value();
    m_deck.Source().Seek(fraction);
    // A fraction of 0.25 in a track of 240 seconds gives 60; without a play list the position is
    // 0.
    m_deck.m_position = fraction * (m_deck.m_playList ? m_deck.m_playList->GetCurrentLength() : 0.0f);
    // Relies on PlatterTurning still being true after StopReaderThread; only then does the reader
    // come back.
    if (m_deck.PlatterTurning())
        m_deck.StartReaderThread();
    if (needleWasDown) {
        m_deck.m_redropTicks = 0;
        m_deck.SetTimer(DeckTimer::kNeedleRedrop, 100);
    }
    m_deck.m_followPlayback = 1;
}

void CDaxDeckTransport::SetPositionFraction(double fraction)
{
    if (m_deck.Busy())
        return;
    // Follow mode and m_position are set before the slide moves, so a change notification from it
    // finds the new state. Reposition reads its fraction from the slide, not from the argument, so
    // the slide must be set before that call.
    m_deck.m_followPlayback = 0;
    m_deck.ClearChainedTrack();
    m_deck.m_position = fraction * (m_deck.m_playList ? m_deck.m_playList->GetCurrentLength() : 0.0f);
    m_deck.m_controls->progress.SetValue(fraction);
    Reposition();
}

void CDaxDeckTransport::OnPreviousTrackMouseDown(int button)
{
    if (button != platform::kMouseLeft || m_deck.Busy() || !m_deck.m_playList)
        return;
    // When the play list does not move, the loaded track stays untouched.
    if (m_deck.m_playList->LoadPrevious())
        m_deck.LoadCurrentTrack();
}

void CDaxDeckTransport::OnNextTrackMouseDown(int button)
{
    if (button != platform::kMouseLeft || m_deck.Busy() || !m_deck.m_playList)
        return;
    if (m_deck.m_playList->LoadNext())
        m_deck.LoadCurrentTrack();
}

void CDaxDeckTransport::OnEjectMouseDown(int button)
{
    if (button != platform::kMouseLeft || m_deck.Busy())
        return;
    m_deck.Source().Eject();
}

namespace {
// The press of a button from the keyboard: on, the handler, off.
template <class F>
void Press(CNiButton& button, F&& handler)
{
    // A disabled button ignores the key. The handler makes its own busy check, so an enabled
    // button can go on and off without any action.
    if (!button.IsEnabled())
        return;
    button.SetValue(true);
    handler();
    button.SetValue(false);
}
} // namespace

void CDaxDeckTransport::PressStartStopButton()
{
    Press(m_deck.m_controls->startStop, [this] { OnStartStopMouseDown(platform::kMouseLeft); });
}

void CDaxDeckTransport::PressNeedleButton()
{
    Press(m_deck.m_controls->needle, [this] { OnNeedleButton(platform::kMouseLeft); });
}

void CDaxDeckTransport::PressEjectButton()
{
    Press(m_deck.m_controls->eject, [this] { OnEjectMouseDown(platform::kMouseLeft); });
}

void CDaxDeckTransport::PressNextTrackButton()
{
    Press(m_deck.m_controls->next, [this] { OnNextTrackMouseDown(platform::kMouseLeft); });
}

void CDaxDeckTransport::PressPreviousTrackButton()
{
    Press(m_deck.m_controls->previous, [this] { OnPreviousTrackMouseDown(platform::kMouseLeft); });
}

void CDaxDeckTransport::PressFastForward()
{
    // Unlike Press, this leaves the button on until the matching release call.
    if (m_deck.m_controls->fastForward.IsEnabled())
        m_deck.m_controls->fastForward.SetValue(true);
}

void CDaxDeckTransport::PressRewind()
{
    if (m_deck.m_controls->rewind.IsEnabled())
        m_deck.m_controls->rewind.SetValue(true);
}

void CDaxDeckTransport::PressReverse()
{
    if (m_deck.m_controls->direction.IsEnabled())
        m_deck.m_controls->direction.SetValue(true);
}

void CDaxDeckTransport::ReleaseFastForward()
{
    if (m_deck.m_controls->fastForward.IsEnabled())
        m_deck.m_controls->fastForward.SetValue(false);
}

void CDaxDeckTransport::ReleaseRewind()
{
    if (m_deck.m_controls->rewind.IsEnabled())
        m_deck.m_controls->rewind.SetValue(false);
}

void CDaxDeckTransport::ReleaseReverse()
{
    if (m_deck.m_controls->direction.IsEnabled())
        m_deck.m_controls->direction.SetValue(false);
}

// Tests first because the handler toggles. While the deck is busy the handler returns at once, so
// a caller cannot take for granted that the needle is up afterwards.
void CDaxDeckTransport::LiftNeedleIfDown()
{
    if (m_deck.NeedleDown())
        OnNeedleButton(platform::kMouseLeft);
}

void CDaxDeckTransport::StopIfRunning()
{
    if (m_deck.PlatterTurning())
        OnStartStopMouseDown(platform::kMouseLeft);
}

void CDaxDeckTransport::StopDeck()
{
    if (m_deck.PlatterTurning())
        OnStartStopMouseDown(platform::kMouseLeft);
    // The meters go off even if the platter was not turning.
    if (m_deck.deckInfo)
        m_deck.deckInfo->GetControls().meters.SetValue(false);
}
