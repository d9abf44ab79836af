/*
 * Carries out the key map's commands on whichever windows SetWindows has supplied. Slide steps go
 * through one helper that clamps and sets the value, while button presses and releases are passed
 * to the deck's own methods. Deck commands look the deck up with Deck(), which gives null for an
 * index other than 0 or 1 or for a deck that is not set, and the command then does nothing.
 */
#include "frame/window_key_targets.h"

#include "decks/deck.h"
#include "engine/level_math.h"
#include "frame/root_dialog.h"
#include "mixers/equalizer.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"

namespace {
// The windows' SetTempoSlide, SetSpindle, SetBandSlide, SetDeckLevelSlide,
// SetVolumeSlide and SetCrossFaderSlide: the slide's value plus the step,
// clamped to its axis.
void StepSlideValue(CNiSlide& slide, double step)
{
    // A zero step returns before SetValue, so the slide is not touched. Otherwise a step of 0.5
    // from 9.8 on an axis ending at 10 sets 10.
    if (step == 0.0)
        return;
    slide.SetValue(SteppedSlideValue(slide.Value(), step, slide.GetAxis().GetMinimum(),
                                     slide.GetAxis().GetMaximum()));
}
} // namespace

void CTenvoWindowKeyTargets::StepTempo(int deck, double step)
{
    if (CDaxDeck* d = Deck(deck))
        StepSlideValue(d->GetControls().tempo, step);
}

void CTenvoWindowKeyTargets::StepSpindle(int deck, double step)
{
    if (CDaxDeck* d = Deck(deck))
        StepSlideValue(d->GetControls().spindle, step);
}

// Handed to the deck as a count of steps, not added to the slide's value here as StepTempo does.
void CTenvoWindowKeyTargets::AddTempoSteps(int deck, int n)
{
    if (CDaxDeck* d = Deck(deck))
        d->AddTempoSteps(n);
}

void CTenvoWindowKeyTargets::StepEqualizerBand(int deck, int band, double step)
{
    // Both indexes are checked before the arrays are used: deck must be 0 or 1 and band below
    // kMaxBands.
    if ((deck != 0 && deck != 1) || band < 0 || band >= CDaxEqualizer::kMaxBands)
        return;
    if (CDaxEqualizer* eq = m_w.equalizers[deck])
        StepSlideValue(eq->bandSlides[band], step);
}

void CTenvoWindowKeyTargets::StepDeckLevel(bool phones, int deck, double step)
{
    if (deck != 0 && deck != 1)
        return;
    // The outer braces matter: without them the else would pair with the inner test, and a
    // headphones key would move the main mixer when the headphones window is missing.
    if (phones) {
        if (m_w.phones)
            StepSlideValue(m_w.phones->deckLevel[deck], step);
    } else if (m_w.mainMixer) {
        StepSlideValue(m_w.mainMixer->deckLevel[deck], step);
    }
}

void CTenvoWindowKeyTargets::StepVolume(bool phones, double step)
{
    if (phones) {
        if (m_w.phones)
            StepSlideValue(m_w.phones->volume, step);
    } else if (m_w.mainMixer) {
        StepSlideValue(m_w.mainMixer->volume, step);
    }
}

void CTenvoWindowKeyTargets::StepCrossFader(bool phones, double step)
{
    if (phones) {
        if (m_w.phones)
            StepSlideValue(m_w.phones->crossFader, step);
    } else if (m_w.mainMixer) {
        StepSlideValue(m_w.mainMixer->crossFader, step);
    }
}

void CTenvoWindowKeyTargets::SetPositionFraction(int deck, double fraction)
{
    if (CDaxDeck* d = Deck(deck))
        d->SetPositionFraction(fraction);
}

// The command covers the whole program but is run by the main mixer, so it does nothing without
// that window. ToggleFullScreen works the same way.
void CTenvoWindowKeyTargets::ResetWindowPositions()
{
    if (m_w.mainMixer)
        m_w.mainMixer->ResetWindowPositions();
}

void CTenvoWindowKeyTargets::ToggleFullScreen()
{
    if (m_w.mainMixer)
        m_w.mainMixer->ToggleFullScreen();
}

void CTenvoWindowKeyTargets::PressEject(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->PressEjectButton();
}

void CTenvoWindowKeyTargets::PressStartStop(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->PressStartStopButton();
}

void CTenvoWindowKeyTargets::PressNeedle(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->PressNeedleButton();
}

void CTenvoWindowKeyTargets::PressReverse(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->PressReverse();
}

void CTenvoWindowKeyTargets::PressPreviousTrack(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->PressPreviousTrackButton();
}

void CTenvoWindowKeyTargets::PressNextTrack(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->PressNextTrackButton();
}

void CTenvoWindowKeyTargets::PressFastForward(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->PressFastForward();
}

void CTenvoWindowKeyTargets::PressRewind(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->PressRewind();
}

void CTenvoWindowKeyTargets::GenerateHelpPages()
{
    if (m_w.root)
        m_w.root->GenerateHelpPages(1);
}

// Sets 0 outright, however many steps StepSpindle has added, so nothing of the earlier steps is
// left over.
void CTenvoWindowKeyTargets::ResetSpindle(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->GetControls().spindle.SetValue(0.0);
}

// Reverse, fast forward and rewind act while held, so each has a release here to match its press;
// the other buttons have a press only.
void CTenvoWindowKeyTargets::ReleaseReverse(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->ReleaseReverse();
}

void CTenvoWindowKeyTargets::ReleaseFastForward(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->ReleaseFastForward();
}

void CTenvoWindowKeyTargets::ReleaseRewind(int deck)
{
    if (CDaxDeck* d = Deck(deck))
        d->ReleaseRewind();
}

// The scratch ends at the knob's present value, or at 0 when the turntable has no knob.
void CTenvoWindowKeyTargets::EndKeyboardScratch(int deck)
{
    if (CDaxDeck* d = Deck(deck)) {
        CNiKnob* knob = d->Turntable().Knob();
        d->Turntable().EndScratch(knob ? knob->Value() : 0.0, false);
    }
}
