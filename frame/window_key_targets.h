#pragma once
// The key map's operations on the program's windows: the decks, their
// equalizers and the two mixers. A step sets the control's value, which runs
// the window's own change handling as a move by the user would.

#include "frame/key_commands.h"

class CDaxDeck;
class CDaxEqualizer;
class CDaxHeadphonesMixer;
class CDaxMainMixer;
class CTenvoDlg;

class CTenvoWindowKeyTargets : public CTenvoKeyTargets {
public:
    struct Windows {
        CDaxMainMixer* mainMixer = nullptr;
        CDaxHeadphonesMixer* phones = nullptr;
        CDaxDeck* decks[2] = {nullptr, nullptr};
        CDaxEqualizer* equalizers[2] = {nullptr, nullptr};
        CTenvoDlg* root = nullptr;
    };
    // Any window may be missing: its keys then do nothing.
    void SetWindows(const Windows& windows) { m_w = windows; }
    void Clear() { m_w = Windows{}; }

    void StepTempo(int deck, double step) override;
    void StepSpindle(int deck, double step) override;
    void AddTempoSteps(int deck, int n) override;
    void StepEqualizerBand(int deck, int band, double step) override;
    void StepDeckLevel(bool phones, int deck, double step) override;
    void StepVolume(bool phones, double step) override;
    void StepCrossFader(bool phones, double step) override;
    void SetPositionFraction(int deck, double fraction) override;
    void ResetWindowPositions() override;
    void ToggleFullScreen() override;
    void PressEject(int deck) override;
    void PressStartStop(int deck) override;
    void PressNeedle(int deck) override;
    void PressReverse(int deck) override;
    void PressPreviousTrack(int deck) override;
    void PressNextTrack(int deck) override;
    void PressFastForward(int deck) override;
    void PressRewind(int deck) override;
    void GenerateHelpPages() override;
    void ResetSpindle(int deck) override;
    void ReleaseReverse(int deck) override;
    void ReleaseFastForward(int deck) override;
    void ReleaseRewind(int deck) override;
    void EndKeyboardScratch(int deck) override;

private:
    CDaxDeck* Deck(int deck) const { return deck == 0 || deck == 1 ? m_w.decks[deck] : nullptr; }
    Windows m_w;
};
