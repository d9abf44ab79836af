/*
 * Turns key events into calls on a CTenvoKeyTargets by looking them up in constant tables. A
 * polled character selects one held-key row, and the modifiers then choose the step or suppress
 * the call. Presses and releases share a row type and a search that runs each matching row in
 * table order. Nothing here remembers which keys are down, so a release is looked up without
 * knowing what its press did.
 */
#include "frame/key_commands.h"

namespace {

constexpr int kDeckA = 0;
constexpr int kDeckB = 1;

// ---- held keys ----

// What a held key moves, and how the modifiers change it.
enum class Held {
    Tempo,      // any modifier: nothing
    Nudge,      // Shift: whole tempo steps instead; Ctrl: nothing
    Band,       // Shift: the larger step; Ctrl: nothing
    DeckLevel,  // Shift: the larger step; Ctrl: the headphones mixer's
    Volume,     // same
    CrossFader, // same
};

// One key moves one control in one direction: the sign of the step is the direction, so raising
// and lowering are two rows.
struct HeldRow {
    char key;
    Held what;
    int deck;  // or the band's deck; unused for volume and cross fader
    int band;
    double step;
    // Zero in the Tempo rows, where Shift suppresses the action and the value is not used.
    double shiftStep;  // Nudge: tempo steps
};

// clang-format off
constexpr HeldRow kHeldKeys[] = {
    {'R', Held::Tempo, kDeckA, 0, +0.05, 0},   {'Q', Held::Tempo, kDeckA, 0, -0.05, 0},
    {'P', Held::Tempo, kDeckB, 0, +0.05, 0},   {'U', Held::Tempo, kDeckB, 0, -0.05, 0},
    {'E', Held::Tempo, kDeckA, 0, +0.005, 0},  {'W', Held::Tempo, kDeckA, 0, -0.005, 0},
    {'O', Held::Tempo, kDeckB, 0, +0.005, 0},  {'I', Held::Tempo, kDeckB, 0, -0.005, 0},
    {'F', Held::Nudge, kDeckA, 0, +0.05, +1},  {'V', Held::Nudge, kDeckA, 0, -0.05, -1},
    {'J', Held::Nudge, kDeckB, 0, +0.05, +1},  {'M', Held::Nudge, kDeckB, 0, -0.05, -1},
    {'A', Held::Band, kDeckA, 0, +0.05, +0.2}, {'Z', Held::Band, kDeckA, 0, -0.05, -0.2},
    {'S', Held::Band, kDeckA, 1, +0.05, +0.2}, {'X', Held::Band, kDeckA, 1, -0.05, -0.2},
    {'D', Held::Band, kDeckA, 2, +0.05, +0.2}, {'C', Held::Band, kDeckA, 2, -0.05, -0.2},
    {'K', Held::Band, kDeckB, 0, +0.05, +0.2}, {',', Held::Band, kDeckB, 0, -0.05, -0.2},
    {'L', Held::Band, kDeckB, 1, +0.05, +0.2}, {'.', Held::Band, kDeckB, 1, -0.05, -0.2},
    {';', Held::Band, kDeckB, 2, +0.05, +0.2}, {'/', Held::Band, kDeckB, 2, -0.05, -0.2},
    {'T', Held::DeckLevel, kDeckA, 0, +0.01, +0.1}, {'G', Held::DeckLevel, kDeckA, 0, -0.01, -0.1},
    {'Y', Held::DeckLevel, kDeckB, 0, +0.01, +0.1}, {'H', Held::DeckLevel, kDeckB, 0, -0.01, -0.1},
    {0x21, Held::Volume, 0, 0, +0.01, +0.1},   {0x22, Held::Volume, 0, 0, -0.01, -0.1},  // Page Up / Down
    {'N', Held::CrossFader, 0, 0, +0.02, +0.2}, {'B', Held::CrossFader, 0, 0, -0.02, -0.2},
};
// clang-format on

void RunHeld(CTenvoKeyTargets& t, const HeldRow& row, KeyModifiers m)
{
    // Serves the band, level, volume and cross fader cases. Tempo and Nudge read the row
    // themselves, because Shift does not simply enlarge their step.
    const double step = m.shift ? row.shiftStep : row.step;
    switch (row.what) {
    case Held::Tempo:
        if (!m.ctrl && !m.shift)
            t.StepTempo(row.deck, row.step);
        break;
    case Held::Nudge:
        // Tested before Shift, so Ctrl+Shift does nothing either. Ctrl with a nudge key is a
        // one-shot command in kPresses: Ctrl+F is reverse, and must not move the spindle as well.
        if (m.ctrl)
            break;
        // Shift changes the operation, not just the amount: F alone calls StepSpindle(0, 0.05),
        // Shift+F calls AddTempoSteps(0, 1).
        if (m.shift)
            t.AddTempoSteps(row.deck, static_cast<int>(row.shiftStep));
        else
            t.StepSpindle(row.deck, row.step);
        break;
    case Held::Band:
        // The band keys also have Ctrl commands in kPresses, such as Ctrl+A for eject, so the band
        // stays put while Ctrl is down.
        if (!m.ctrl)
            t.StepEqualizerBand(row.deck, row.band, step);
        break;
    case Held::DeckLevel:
        // Ctrl selects the mixer and Shift the size, independently of each other: Ctrl+Shift+T
        // calls StepDeckLevel(true, 0, 0.1).
        t.StepDeckLevel(m.ctrl, row.deck, step);
        break;
    case Held::Volume:
        t.StepVolume(m.ctrl, step);
        break;
    case Held::CrossFader:
        t.StepCrossFader(m.ctrl, step);
        break;
    }
}

// ---- presses and releases ----

enum class Needs { None, Any, CtrlNoShift, CtrlAndShift };

// None demands that both modifiers are up, unlike Any, which ignores them: Shift+1 matches no row
// and leaves the position alone.
bool Matches(Needs needs, KeyModifiers m)
{
    switch (needs) {
    case Needs::None: return !m.ctrl && !m.shift;
    case Needs::Any: return true;
    case Needs::CtrlNoShift: return m.ctrl && !m.shift;
    case Needs::CtrlAndShift: return m.ctrl && m.shift;
    }
    // The cases above cover the whole enum; this gives any other value a result too.
    return false;
}

enum class Action {
    Position, ResetPlaces, FullScreen, Eject, StartStop, Needle, Reverse, Previous, Next,
    FastForward, Rewind, HelpPages,
    // These appear only in kReleases; the actions above appear only in kPresses.
    ResetNudge, ReverseOff, FastForwardOff, RewindOff, EndScratch,
};

struct KeyRow {
    // Virtual-key codes, where letters and digits equal their uppercase ASCII characters but
    // punctuation does not: ";" is vk::kOem1 here, while the held-key table has the character
    // itself.
    int key;
    Needs needs;
    Action action;
    int deck;
    // Read only for Action::Position. Each deck's five digits go up in fifths, so '3' calls
    // SetPositionFraction(0, 0.4).
    double fraction;
};

// clang-format off
constexpr KeyRow kPresses[] = {
    {'1', Needs::None, Action::Position, kDeckA, 0.0}, {'2', Needs::None, Action::Position, kDeckA, 0.2},
    {'3', Needs::None, Action::Position, kDeckA, 0.4}, {'4', Needs::None, Action::Position, kDeckA, 0.6},
    {'5', Needs::None, Action::Position, kDeckA, 0.8},
    {'6', Needs::None, Action::Position, kDeckB, 0.0}, {'7', Needs::None, Action::Position, kDeckB, 0.2},
    {'8', Needs::None, Action::Position, kDeckB, 0.4}, {'9', Needs::None, Action::Position, kDeckB, 0.6},
    {'0', Needs::None, Action::Position, kDeckB, 0.8},
    {vk::kHome, Needs::Any, Action::ResetPlaces, 0, 0},
    {vk::kEnd, Needs::Any, Action::FullScreen, 0, 0},
    {'A', Needs::CtrlNoShift, Action::Eject, kDeckA, 0},      {'J', Needs::CtrlNoShift, Action::Eject, kDeckB, 0},
    {'S', Needs::CtrlNoShift, Action::StartStop, kDeckA, 0},  {'K', Needs::CtrlNoShift, Action::StartStop, kDeckB, 0},
    {'D', Needs::CtrlNoShift, Action::Needle, kDeckA, 0},     {'L', Needs::CtrlNoShift, Action::Needle, kDeckB, 0},
    {'F', Needs::CtrlNoShift, Action::Reverse, kDeckA, 0},    {vk::kOem1, Needs::CtrlNoShift, Action::Reverse, kDeckB, 0},
    {'C', Needs::CtrlNoShift, Action::Previous, kDeckA, 0},   {vk::kOemPeriod, Needs::CtrlNoShift, Action::Previous, kDeckB, 0},
    {'V', Needs::CtrlNoShift, Action::Next, kDeckA, 0},       {vk::kOem2, Needs::CtrlNoShift, Action::Next, kDeckB, 0},
    {'X', Needs::CtrlNoShift, Action::FastForward, kDeckA, 0}, {vk::kOemComma, Needs::CtrlNoShift, Action::FastForward, kDeckB, 0},
    {'Z', Needs::CtrlNoShift, Action::Rewind, kDeckA, 0},     {'M', Needs::CtrlNoShift, Action::Rewind, kDeckB, 0},
    {vk::kF5, Needs::CtrlAndShift, Action::HelpPages, 0, 0},
};

// A release ends what its key's press or hold started whatever the modifiers
// are by then: the user may let go of Ctrl or Shift first.
constexpr KeyRow kReleases[] = {
    {'F', Needs::Any, Action::ResetNudge, kDeckA, 0},
    {'F', Needs::Any, Action::ReverseOff, kDeckA, 0},
    {'V', Needs::Any, Action::ResetNudge, kDeckA, 0},
    {'J', Needs::Any, Action::ResetNudge, kDeckB, 0},
    {'M', Needs::Any, Action::ResetNudge, kDeckB, 0},
    {'M', Needs::Any, Action::RewindOff, kDeckB, 0},
    {vk::kOem1, Needs::Any, Action::ReverseOff, kDeckB, 0},
    {vk::kOemComma, Needs::Any, Action::FastForwardOff, kDeckB, 0},
    {'X', Needs::Any, Action::FastForwardOff, kDeckA, 0},
    {'Z', Needs::Any, Action::RewindOff, kDeckA, 0},
    {'W', Needs::Any, Action::EndScratch, kDeckA, 0},
    {'O', Needs::Any, Action::EndScratch, kDeckB, 0},
};
// clang-format on

void Run(CTenvoKeyTargets& t, const KeyRow& row)
{
    const int d = row.deck;
    switch (row.action) {
    case Action::Position: t.SetPositionFraction(d, row.fraction); break;
    case Action::ResetPlaces: t.ResetWindowPositions(); break;
    case Action::FullScreen: t.ToggleFullScreen(); break;
    case Action::Eject: t.PressEject(d); break;
    case Action::StartStop: t.PressStartStop(d); break;
    case Action::Needle: t.PressNeedle(d); break;
    case Action::Reverse: t.PressReverse(d); break;
    case Action::Previous: t.PressPreviousTrack(d); break;
    case Action::Next: t.PressNextTrack(d); break;
    case Action::FastForward: t.PressFastForward(d); break;
    case Action::Rewind: t.PressRewind(d); break;
    case Action::HelpPages: t.GenerateHelpPages(); break;
    case Action::ResetNudge: t.ResetSpindle(d); break;
    case Action::ReverseOff: t.ReleaseReverse(d); break;
    case Action::FastForwardOff: t.ReleaseFastForward(d); break;
    case Action::RewindOff: t.ReleaseRewind(d); break;
    case Action::EndScratch: t.EndKeyboardScratch(d); break;
    }
}

// The table is taken by reference to an array, so its length is deduced and a row added to either
// table is searched without further change.
template <std::size_t N>
void RunMatching(CTenvoKeyTargets& t, const KeyRow (&rows)[N], int key, KeyModifiers m)
{
    // Does not stop at the first match, because a key may have several rows: releasing F runs
    // ResetNudge and then ReverseOff.
    for (const KeyRow& row : rows)
        if (row.key == key && Matches(row.needs, m))
            Run(t, row);
}

} // namespace

// Compares characters exactly as the table has them, so a lowercase letter finds no row and does
// nothing.
void OnPolledKey(CTenvoKeyTargets& targets, char key, KeyModifiers modifiers)
{
    for (const HeldRow& row : kHeldKeys)
        if (row.key == key) {
            // Each key has a single row in the table, so the search can end here.
            RunHeld(targets, row, modifiers);
            return;
        }
}

void OnKeyDownForwarded(CTenvoKeyTargets& targets, int virtualKey, KeyModifiers modifiers)
{
    RunMatching(targets, kPresses, virtualKey, modifiers);
}

// The rows of kReleases all use Needs::Any, so the modifiers passed in do not affect which of them
// run.
void OnKeyUpForwarded(CTenvoKeyTargets& targets, int virtualKey, KeyModifiers modifiers)
{
    RunMatching(targets, kReleases, virtualKey, modifiers);
}
