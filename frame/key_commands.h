#pragma once
// The keyboard commands of the root dialog: held keys (the poll thread's
// characters) move continuous controls one step per message, key presses and
// releases (virtual-key codes forwarded by the program's windows) run one-shot
// actions and end held ones. The key map is three tables; what a row does is
// an operation on CTenvoKeyTargets, so the tables can be checked without the
// windows.

#include <cstdint>

// The operations the keys drive. Deck 0 is deck A, 1 deck B.
class CTenvoKeyTargets {
public:
    virtual ~CTenvoKeyTargets() = default;

    // Continuous controls: value + step, clamped to the control's range.
    virtual void StepTempo(int deck, double step) = 0;
    virtual void StepSpindle(int deck, double step) = 0;
    virtual void AddTempoSteps(int deck, int n) = 0;
    virtual void StepEqualizerBand(int deck, int band, double step) = 0;
    // phones: the headphones mixer's slide instead of the main mixer's.
    virtual void StepDeckLevel(bool phones, int deck, double step) = 0;
    virtual void StepVolume(bool phones, double step) = 0;
    virtual void StepCrossFader(bool phones, double step) = 0;

    // One-shot actions.
    virtual void SetPositionFraction(int deck, double fraction) = 0;
    virtual void ResetWindowPositions() = 0;
    virtual void ToggleFullScreen() = 0;
    virtual void PressEject(int deck) = 0;
    virtual void PressStartStop(int deck) = 0;
    virtual void PressNeedle(int deck) = 0;
    virtual void PressReverse(int deck) = 0;
    virtual void PressPreviousTrack(int deck) = 0;
    virtual void PressNextTrack(int deck) = 0;
    virtual void PressFastForward(int deck) = 0;
    virtual void PressRewind(int deck) = 0;
    virtual void GenerateHelpPages() = 0;

    // Ends of held actions.
    virtual void ResetSpindle(int deck) = 0;
    virtual void ReleaseReverse(int deck) = 0;
    virtual void ReleaseFastForward(int deck) = 0;
    virtual void ReleaseRewind(int deck) = 0;
    virtual void EndKeyboardScratch(int deck) = 0;
};

// Virtual-key codes the key map names.
namespace vk {
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kF5 = 0x74;
constexpr int kOem1 = 0xBA;       // ";"
constexpr int kOemComma = 0xBC;   // ","
constexpr int kOemPeriod = 0xBE;  // "."
constexpr int kOem2 = 0xBF;       // "/"
} // namespace vk

// The modifiers as the keyboard device reports them when a handler runs: for
// a forwarded press or release, as they were when that key arrived.
struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
};

// WM_APP_KEY_HELD: character as the poll thread sends it.
void OnPolledKey(CTenvoKeyTargets& targets, char key, KeyModifiers modifiers);
// WM_APP_KEY_DOWN and WM_APP_KEY_UP: the virtual-key code.
void OnKeyDownForwarded(CTenvoKeyTargets& targets, int virtualKey, KeyModifiers modifiers);
void OnKeyUpForwarded(CTenvoKeyTargets& targets, int virtualKey, KeyModifiers modifiers);
