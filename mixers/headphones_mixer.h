#pragma once
// The headphones (cue) mixer: the headphones output engine with its own deck
// levels, volume, cross fader (on the main mixer's curve) and per-deck
// balance, separate ears, the drift correction that keeps it in step with
// the main output, and the two decks' graph pair. It lays itself out through
// its CDaxLayout on every size change.

#include "engine/mixer_engine.h"
#include "mixers/deck_graph_pair.h"
#include "mixers/engine_output.h"
#include "platform/controls/ni_controls.h"
#include "platform/window/window.h"
#include "ui/layout.h"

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
    CNiButton separateEars{1066};
    CNiButton graphType[2] = {CNiButton(1021), CNiButton(1022)};
    CNiButton splitButton{1023};
};

class CDaxHeadphonesMixer : public platform::MessageTarget, public CDaxHeadphonesMixerControls {
public:
    using Controls = CDaxHeadphonesMixerControls;

    static constexpr int kDialogId = 143;

    CDaxHeadphonesMixer();
    ~CDaxHeadphonesMixer() override;

    // Engine, graph pair, layout and tool tips; the main mixer is the target
    // of the window's messages.
    void SetUpWindow(platform::HWND mainMixer);

    void ApplyCrossFader();
    // The main mixer's curve selector moved: the same curve here.
    void SetCurveParameter(float c);
    void SelectDevice(const std::string* deviceId, const std::string& deviceName);
    void ResetPhonesVolume();
    bool IsVolumeEnabled() const { return volume.IsEnabled(); }
    void CorrectDeckDrift(int deck, int target, double now, double deckRate);
    float GetDeckBalance(int deck) const;
    void ClearDeckGraph(int deck);
    // Colour 1 and colour 2 of deck A, then of deck B.
    void SetDeckColors(CNiColor a1, CNiColor a2, CNiColor b1, CNiColor b2);
    CNiColor DeckColor(int deck) const { return m_deckColours[deck == 1 ? 1 : 0]; }

    // Keyboard steps (with Ctrl), clamped to the slide's axis.
    void SetDeckLevelSlide(int deck, double delta);
    void SetVolumeSlide(double delta);
    void SetCrossFaderSlide(double delta);
    void SetDeckBalanceSlide(int deck, double delta);
    void SyncVolumeFromEngine();
    void ToggleSeparateEars() { separateEars.SetValue(!separateEars.Value()); }
    void DestroyEngine();

    // Graph pair switches, stored as the window's settings.
    void SetGraphEnabled(bool on);
    bool IsGraphEnabled() const { return m_graphsOn != 0; }
    void SetGraphType(int deck, const std::string& text);
    void SetNumGraphs(int n);
    // Title bar on or off.
    void ShowFrame(bool on);

    // Set and read by the main mixer's placement of the windows under it.
    int StackingNumber() const { return m_stackingNumber; }
    void SetStackingNumber(int n) { m_stackingNumber = n; }
    LayoutRect GetWindowRect() const;
    void SetWindowRect(const LayoutRect& r);
    void Raise();

    CDaxMixerEngine* Engine() const { return m_engine.get(); }
    // The headphones output as the hub drives it; a test may put its own in.
    CDaxHubOutput* Output() const { return m_output; }
    void SetOutputForTest(CDaxHubOutput* output) { m_output = output ? output : &m_engineOutput; }

    void Show(bool on);
    // The close box: the main mixer hides the window and releases its button.
    void OnCancel();
    // WM_SIZE: the controls follow the window rectangle.
    void OnSize(int sizeType);
    // The window's view (made on first use).
    QWidget* View();
    QWidget* ExistingView() const { return m_view.get(); }
    CDaxLayout& Layout() { return m_layout; }
    CDaxDeckGraphPair& GraphPair() { return m_graphPair; }
    Controls& GetControls() { return *this; }

private:
    void StepSlide(CNiSlide& slide, double delta);

    std::uint8_t m_graphsOn = 0;
    CDaxLayout m_layout;
    CDaxDeckGraphPair m_graphPair;
    platform::HWND m_mainMixer = nullptr;
    std::int32_t m_stackingNumber = -1;
    CNiColor m_deckColours[2] = {CNiColor(255, 255, 255), CNiColor(255, 255, 255)};
    int m_typeGroup = -1;
    int m_graphsGroup = -1;
    std::unique_ptr<CDaxMixerEngine> m_engine;
    CDaxEngineOutput m_engineOutput{nullptr};
    CDaxHubOutput* m_output = &m_engineOutput;
    std::unique_ptr<QWidget> m_view;
};
