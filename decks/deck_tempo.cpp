// The deck's tempo, balance, auto-pan and platter handlers.

#include "decks/deck.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck_info.h"
#include "engine/level_math.h"
#include "platform/input/keyboard_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

platform::WPARAM W(int deck) { return static_cast<platform::WPARAM>(deck); }

// Tempo, spindle and balance all move through here. SteppedSlideValue gets the slide's own axis
// ends, and a zero delta returns before the slide is written at all.
void StepSlide(CNiSlide& slide, double delta)
{
    if (delta == 0.0)
        return;
    slide.SetValue(SteppedSlideValue(slide.Value(), delta, slide.GetAxis().GetMinimum(), slide.GetAxis().GetMaximum()));
}

} // namespace

// ---------------------------------------------------------------- tempo

double CDaxDeck::GetPlaybackRate() const
{
    // Works in percent on a fixed 44100 Hz: tempo 2 and spindle 0.5 make 2 + 0.5 * 4 = 4 %, so
    // 45864. The step count and the source's rate take no part; the rate sent to the mixer comes
    // from ComputeDeckTempo.
    return 44100.0 * (1.0 + (m_controls->tempo.Value() + m_controls->spindle.Value() * 4.0) / 100.0);
}

// Label and rate are worked out separately from the same sum, each with its own rounding. One
// spindle unit counts as 4 %, one step as 1 %; base is the source's rate in Hz.
DeckTempo ComputeDeckTempo(float tempo, float spindle, std::int32_t steps, float base)
{
    DeckTempo out;
    // The label takes a 0.01 nudge away from 0 before truncating to tenths,
    // so that a single-precision 2.3 reads 2.3 and not 2.2.
    const float p = spindle * 4.0f + static_cast<float>(steps) + tempo;
    const int n = p < 0 ? static_cast<int>((p - 0.01f) * 10.0f) : static_cast<int>((p + 0.01f) * 10.0f);
    // The same limits as for the rate below, so the label never shows a tempo beyond what the rate
    // can reach.
    const double v = std::clamp(n * 0.1, -75.0, 75.0);
    char text[32];
    // Six significant digits hide the binary remainder of n * 0.1: 23 * 0.1 is a hair above 2.3
    // but prints as 2.3.
    const auto res = std::to_chars(text, text + sizeof text - 4, v, std::chars_format::general, 6);
    out.label.assign(text, res.ptr);
    // The general format drops a zero fraction: n = 80 prints as 8 and becomes 8.0%, and a sum of
    // 0 reads 0.0%.
    if (out.label.find('.') == std::string::npos)
        out.label += ".0";
    out.label += "%";
    // The rate: single-precision inputs, evaluated wider (+8 % on 44100 Hz
    // gives 47627, not 47628).
    const float q = std::clamp(spindle * 4.0f + tempo + static_cast<float>(steps), -75.0f, 75.0f);
    // The single-precision 0.01f lies slightly below 0.01, so 44100 * 8 * 0.01f is just under 3528
    // and the truncation below drops a whole hertz. Using a double 0.01 or rounding would change
    // the rates sent.
    const long double rate = static_cast<long double>(base) * static_cast<long double>(q) *
                                 static_cast<long double>(0.01f) +
                             static_cast<long double>(base);
    out.rate = static_cast<std::int32_t>(std::trunc(rate));
    return out;
}

// Recomputes everything from the two slides and the step count, then sets the label and sends the
// rate. The step count is a plain field, so code that changes it must call this itself.
void CDaxDeck::UpdateTempo()
{
    const DeckTempo t = ComputeDeckTempo(static_cast<float>(m_controls->tempo.Value()),
                                         static_cast<float>(m_controls->spindle.Value()), m_tempoSteps,
                                         static_cast<float>(SourceRate()));
    m_controls->tempoLabel.SetStateTexts(t.label);
    PostMessageUntilDone(m_mainMixer, WM_APP_DECK_RATE, W(deckIndex), t.rate);
}

// The count itself has no limit; only the sum is clamped. With both slides at 0, 80 steps read
// 75.0%, and the reading moves again once the count falls below 75.
void CDaxDeck::AddTempoSteps(int n)
{
    m_tempoSteps += n;
    UpdateTempo();
}

void CDaxDeck::OnTempoValueChanged() { UpdateTempo(); }

void CDaxDeck::OnTempoSlideMouseUp(int button)
{
    if (button == platform::kMouseRight)
        m_controls->tempo.SetValue(0.0);
}

// The spindle is a temporary bend: releasing any mouse button puts it back to the centre.
void CDaxDeck::OnSpindleMouseUp(int) { m_controls->spindle.SetValue(0.0); }

// Only a left press counts a step; a right click is dealt with on release, in OnTempoStepMouseUp.
void CDaxDeck::OnTempoStepUp(int button)
{
    if (button == platform::kMouseLeft)
        ++m_tempoSteps;
    UpdateTempo();
}

void CDaxDeck::OnTempoStepDown(int button)
{
    if (button == platform::kMouseLeft)
        --m_tempoSteps;
    UpdateTempo();
}

// A right release clears the whole count, whichever way the steps were made. A left release leaves
// the count alone.
void CDaxDeck::OnTempoStepMouseUp(int button)
{
    if (button == platform::kMouseRight)
        m_tempoSteps = 0;
    UpdateTempo();
}

void CDaxDeck::OnResetTempoButton(bool on)
{
    CNiSlide& tempo = m_controls->tempo;
    if (on) {
        // Saved before the slide goes to 0, or the 0 would be what comes back when the button is
        // switched off. Spindle and steps still act on the tempo while the slide is parked and
        // disabled.
        m_savedTempo = static_cast<float>(tempo.Value());
        tempo.SetValue(0.0);
        tempo.SetEnabled(false);
    } else {
        tempo.SetValue(m_savedTempo);
        tempo.SetEnabled(true);
    }
}

// The argument is a change, not a new position; SetSpindle and SetBalance take theirs the same
// way.
void CDaxDeck::SetTempoSlide(double delta) { StepSlide(m_controls->tempo, delta); }
void CDaxDeck::SetSpindle(double delta)
{
    CNiSlide& spindle = m_controls->spindle;
    const double before = spindle.Value();
    StepSlide(spindle, delta);
    const double after = spindle.Value();
    // Reaching the centre counts as well as passing it: 0.02 stepped by -0.05 gives -0.03, so down
    // is true. A start at exactly 0 sets neither flag, so a nudge can leave the centre.
    const bool down = before > 0.0 && after <= 0.0;
    const bool up = before < 0.0 && after >= 0.0;
    // Without a keyboard nudge under way the spindle may cross the centre freely.
    if (!m_keyboardNudge || !(down || up))
        return;
    // The nudge stops at the centre: the key still held is released as if
    // the user had let go of it.
    m_keyboardNudge = false;
    // Takes back any overshoot, so the nudge ends at exactly 0 and not at, say, -0.03.
    spindle.SetValue(0.0);
    // Deck A's nudge keys are F (up) and V (down), deck B's J and M (with
    // their DirectInput codes for the key data).
    const bool b = deckIndex == 1;
    const char key = b ? (down ? 'M' : 'J') : (down ? 'V' : 'F');
    const int code = b ? (down ? 0x32 : 0x24) : (down ? 0x2F : 0x21);
    platform::PostMessage(g_hRootDlg, WM_APP_KEY_UP, static_cast<platform::WPARAM>(key),
                          platform::KeyboardState::KeyDataFor(code, false));
}
void CDaxDeck::ResetSpindle() { m_controls->spindle.SetValue(0.0); }

// ---------------------------------------------------------------- balance, auto-pan

double CDaxDeck::GetBalance() const { return m_controls->balance.Value(); }

void CDaxDeck::SetBalance(double delta) { StepSlide(m_controls->balance, delta); }

void CDaxDeck::OnBalanceChanged()
{
    // The cast drops the fraction towards zero: 12.7 is sent as 12 and -12.7 as -12.
    PostMessageUntilDone(m_mainMixer, WM_APP_DECK_BALANCE, W(deckIndex),
                         static_cast<platform::LPARAM>(m_controls->balance.Value()));
}

void CDaxDeck::OnBalanceMouseUp(int button)
{
    if (button == platform::kMouseRight)
        m_controls->balance.SetValue(0.0);
}

void CDaxDeck::OnAutoPanButton(bool on)
{
    if (on) {
        // The balance set by hand is kept here for the switch-off, which stops the timer and then
        // puts it back.
        m_autoPan.SetSavedValue(static_cast<float>(m_controls->balance.Value()));
        // The period in ms is the same as the timer's interval on the next line; change the two
        // together.
        m_autoPan.SetPeriodMs(100.0f);
        SetTimer(DeckTimer::kAutoPan, 100);
    } else {
        KillTimer(DeckTimer::kAutoPan);
        m_controls->balance.SetValue(m_autoPan.GetSavedValue());
    }
}

void CDaxDeck::OnAutoPanSpeedChanged() { m_autoPan.SetRate(static_cast<float>(m_controls->autoPanSpeed.Value())); }

// ---------------------------------------------------------------- platter

void CDaxDeck::UpdateTurntablePointer()
{
    // While the platter is touched its pointer is left alone, so the display does not pull against
    // the hand.
    if (g_allMinimised.load() != 0 || m_platter.IsTouched() || !m_platter.Knob())
        return;
    m_platter.Knob()->Pointer(1).SetValue(m_platter.IsReverse() ? m_platter.GetRemainingPhase()
                                                                : m_platter.GetPhase());
}

void CDaxDeck::SetTurntablePhaseFromBytes(std::int32_t bytes) { m_platter.SetPhaseFromBytes(bytes); }

void CDaxDeck::OnTurntableMouseDown(int button)
{
    if (button == platform::kMouseLeft && g_deckPlaying[deckIndex].load() == 1)
        m_platter.BeginTouch();
}

void CDaxDeck::OnTurntableMouseUp(int button, int shift)
{
    OnTurntableKnob(button, shift);
    // Every mouse-up ends the touch, also one that began while playing and
    // ends after the needle was lifted; that one sends nothing.
    m_platter.ClearTouch();
}

void CDaxDeck::OnTurntableKnob(int button, int shift)
{
    if (g_deckPlaying[deckIndex].load() != 1)
        return;
    Controls& c = *m_controls;
    if (button == platform::kMouseLeft) {
        // An exact comparison: Shift together with another modifier does not ask for a loop.
        const bool loop = shift == platform::kShiftMask;
        c.platterMode.SetEnabled(!loop);
        if (loop)
            m_transport.DisableDirection();
        c.direction.SetValue(false);
        // EndScratch decides whether a loop really starts. The mode and direction controls were
        // locked above on the request alone, so a refusal has to unlock them again.
        const bool looping = m_platter.EndScratch(m_platter.Knob() ? m_platter.Knob()->Value() : 0.0, loop);
        if (loop && !looping) {
            // No loop came of it (released where it began): nothing to end later.
            c.platterMode.SetEnabled(true);
            m_transport.EnableDirection();
        }
        UpdateTempo();
    } else if (button == platform::kMouseRight) {
        c.platterMode.SetEnabled(true);
        m_platter.ClearReleased();
    }
}

// The keyboard's way out of a scratch never asks for a loop, and it leaves the direction button
// and the tempo as they are.
void CDaxDeck::EndKeyboardScratch()
{
    m_platter.EndScratch(m_platter.Knob() ? m_platter.Knob()->Value() : 0.0, false);
}

void CDaxDeck::UpdateTurntable()
{
    if (g_deckPlaying[deckIndex].load() != 1 || !m_platter.IsTouched())
        return;
    if (deckInfo) {
        deckInfo->SetForwardReadSlot(m_platter.GetBlock());
        deckInfo->SetBackwardReadSlot(m_platter.GetBlocksLeft());
    }
    // The button's caption serves as the mode here, so it must match the text SetTurntableMode
    // puts on it. In Drop mode the platter is not tracked.
    if (m_controls->platterMode.Caption() == "Drag") {
        m_platter.Track();
        // The direction button follows the sign of the last move; a move of 0 leaves it as it was.
        if (m_platter.GetLastMove() < 0)
            m_controls->direction.SetValue(true);
        else if (m_platter.GetLastMove() > 0)
            m_controls->direction.SetValue(false);
    }
}

void CDaxDeck::SetTurntable2D3D(const std::string& text)
{
    Controls& c = *m_controls;
    if (text == "2D" || text == "3D") {
        const bool flat = text == "2D";
        c.turntable2D3D.SetStateTexts(text);
        // Must come before RelayoutPlatter, which asks m_platter which knob to lay out and shrinks
        // the other one to nothing.
        m_platter.SelectKnob(flat ? 0 : 1);
        CNiKnob& shown = flat ? c.knob2D : c.knob3D;
        CNiKnob& hidden = flat ? c.knob3D : c.knob2D;
        hidden.SetVisible(false);
        shown.Raise();
        shown.SetVisible(true);
        CDaxSettings().SetTurntable2DOr3D(deckIndex, text);
    }
    // The layout's platter component is whichever knob is the platter now.
    RelayoutPlatter();
}

// An unknown text returns before the caption or the saved setting changes, so both hold only Drop
// or Drag from here.
void CDaxDeck::SetTurntableMode(const std::string& text)
{
    if (text == "Drop")
        m_platter.SetMode(1);
    else if (text == "Drag")
        m_platter.SetMode(0);
    else
        return;
    m_controls->platterMode.SetStateTexts(text);
    CDaxSettings().SetTurntableMode(deckIndex, text);
}

void CDaxDeck::OnTurntable2D3DMouseDown(int button)
{
    if (button == platform::kMouseLeft)
        SetTurntable2D3D(m_controls->turntable2D3D.Caption() == "2D" ? "3D" : "2D");
}

void CDaxDeck::OnTurntableModeMouseDown(int button)
{
    if (button == platform::kMouseLeft)
        SetTurntableMode(m_controls->platterMode.Caption() == "Drag" ? "Drop" : "Drag");
}

void CDaxDeck::NudgeTurntableKnob(int direction)
{
    CNiKnob* knob = m_platter.Knob();
    if (!knob || direction == 0)
        return;
    double v = knob->Value() + (direction < 0 ? -0.01 : 0.01);
    // Wraps the value into one turn, 0 up to but not including 1: 0.995 + 0.01 gives 0.005, and
    // 0.005 - 0.01 gives 0.995. Only the sign of direction matters.
    v -= std::floor(v);
    knob->SetValue(v);
}
