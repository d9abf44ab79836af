#pragma once
// The headphones (cue) mixer, as far as the main mixer's hub uses it: the
// headphones output engine, its deck levels, volume, cross fader and per-deck
// balance, the drift correction that keeps it in step with the main output,
// and its two graphs. The full window comes later.

#include "engine/mixer_engine.h"
#include "mixers/engine_output.h"
#include "platform/controls/ni_controls.h"
#include "platform/window/window.h"

#include <memory>
#include <vector>

class QWidget;

// The headphones mixer's controls by id; the window takes them as a base, so
// the hub and the tests reach them by name.
struct CDaxHeadphonesMixerControls {
    CDaxHeadphonesMixerControls();
    // Every control, for the dialog builder.
    std::vector<platform::Control*> All();

    CNiSlide deckLevel[2] = {CNiSlide(1058), CNiSlide(1060)};
    CNiSlide volume{1059};
    CNiSlide crossFader{1063};
    CNiSlide balance[2] = {CNiSlide(1064), CNiSlide(1065)};
    CNiGraph graphs[2] = {CNiGraph(1061), CNiGraph(1062)};
};

class CDaxHeadphonesMixer : public platform::MessageTarget, public CDaxHeadphonesMixerControls {
public:
    using Controls = CDaxHeadphonesMixerControls;

    static constexpr int kDialogId = 143;

    CDaxHeadphonesMixer();
    ~CDaxHeadphonesMixer() override;

    void SetUpWindow(platform::HWND mainMixer);

    void ApplyCrossFader();
    void SelectDevice(const std::string* deviceId, const std::string& deviceName);
    void ResetPhonesVolume();
    bool IsVolumeEnabled() const { return volume.IsEnabled(); }
    void CorrectDeckDrift(int deck, int target, double now, double deckRate);
    float GetDeckBalance(int deck) const;
    void ClearDeckGraph(int deck);
    // Colour 1 and colour 2 of deck A, then of deck B.
    void SetDeckColors(CNiColor a1, CNiColor a2, CNiColor b1, CNiColor b2);
    CNiColor DeckColor(int deck) const { return m_deckColours[deck == 1 ? 1 : 0]; }

    CDaxMixerEngine* Engine() const { return m_engine.get(); }
    // The headphones output as the hub drives it; a test may put its own in.
    CDaxHubOutput* Output() const { return m_output; }
    void SetOutputForTest(CDaxHubOutput* output) { m_output = output ? output : &m_engineOutput; }

    void Show(bool on);
    // The window's view once it has been shown, else null.
    QWidget* View() const { return m_view.get(); }
    Controls& GetControls() { return *this; }

private:
    platform::HWND m_mainMixer = nullptr;
    CNiColor m_deckColours[2] = {CNiColor(255, 255, 255), CNiColor(255, 255, 255)};
    std::unique_ptr<CDaxMixerEngine> m_engine;
    CDaxEngineOutput m_engineOutput{nullptr};
    CDaxHubOutput* m_output = &m_engineOutput;
    std::unique_ptr<QWidget> m_view;
};
