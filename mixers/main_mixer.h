#pragma once
// The main mixer window: the main output engine, its own volume, balance,
// deck levels, cross fader with its curve and auto-pan, the show buttons of
// the other windows and their places, and the audio hub where every deck
// event reaches both outputs, main first. It lays itself out through its
// CDaxLayout for the large or the small screen class on every size change.
// All on the user-interface thread.

#include "engine/block.h"
#include "engine/block_reverser.h"
#include "engine/lfo.h"
#include "engine/mixer_engine.h"
#include "mixers/configure.h"
#include "mixers/cpu_usage.h"
#include "mixers/deck_graph_pair.h"
#include "mixers/deck_link.h"
#include "mixers/engine_output.h"
#include "mixers/frame_rate_meter.h"
#include "mixers/mixer_meters.h"
#include "platform/controls/ni_controls.h"
#include "platform/window/system_menu.h"
#include "platform/window/window.h"
#include "ui/layout.h"
#include "ui/led_meter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CDax3DGraph;
class CDaxDeck;
class CDaxHeadphonesMixer;
class QWidget;

// The main mixer's controls by id; the window takes them as a base, so the
// hub and the tests reach them by name.
struct CDaxMainMixerControls {
    CDaxMainMixerControls();
    // Every control, for the dialog builder.
    std::vector<platform::Control*> All();

    CNiSlide deckLevel[2] = {CNiSlide(1119), CNiSlide(1120)};
    CNiSlide volume{1115};
    CNiSlide balance{1063};
    CNiSlide crossFader{1058};
    CNiButton showDeckA{1021};
    CNiButton showDeckB{1066};
    CNiButton showPhones{1036};
    CNiButton showConfigure{1037};
    CNiButton show3DGraph{1038};
    CNiButton metersButton[2] = {CNiButton(1091), CNiButton(1092)};
    CNiButton overloadLight{1168};
    CNiGraph graphs[2] = {CNiGraph(1117), CNiGraph(1118)};
    CNiButton rmsText[2] = {CNiButton(1171), CNiButton(1172)};
    CNiSlide curveSelector{1116};
    CNiGraph curvePlot{1176};
    CNiGraph referenceCurves[3] = {CNiGraph(1173), CNiGraph(1174), CNiGraph(1175)};
    CNiButton autoPan{1057};
    CNiSlide autoPanSpeed{1121};
    CNiButton homeButton{1124};
    CNiButton endButton{1103};
    CNiButton resolutionButton{1167};
    CNiButton graphType[2] = {CNiButton(1122), CNiButton(1123)};
    CNiButton splitButton{1099};
    CNiSlide cpuUsage{1181};
    CNiButton cpuLight{1180};
    CNiButton beatLight[2] = {CNiButton(1182), CNiButton(1183)};
    CNiButton frameRateText[2] = {CNiButton(1184), CNiButton(1185)};
    // Lowest level first: RMS A 1138, 1150-1157; RMS B 1158-1166; beat A
    // 1125-1136; beat B 1137, 1139-1149.
    CNiButton rmsLights[2][9];
    CNiButton beatLights[2][12];
};

class CDaxMainMixer : public platform::MessageTarget, public CDaxMainMixerControls {
public:
    using Controls = CDaxMainMixerControls;

    static constexpr int kDialogId = 141;
    static constexpr int kMaxDrives = 50;

    CDaxMainMixer();
    ~CDaxMainMixer() override;

    // Makes the main engine and the configuration window, keeps the decks
    // and the headphones mixer (any may be null) and registers g_hMainMixer.
    void Init(CDaxDeck* deckA, CDaxDeck* deckB, CDaxHeadphonesMixer* phones);
    // The 3D graph window its show button shows and hides (null: none).
    // Also lets the 3D graph's draws wait for a moment between refills.
    void Set3DGraph(CDax3DGraph* graph);
    // How long, in milliseconds, the interface thread may be held now before
    // a playing deck's next refill comes late (more than two blocks after its
    // last); infinite while no deck is refilled.
    double RefillSlackMs() const;

    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override;
    void OnTimer(platform::UINT id) override;

    void FeedNextBlock(int deck);
    int FillCdDriveList(int deck);
    void ApplyCrossFader();
    void ResetDeckMeters(int deck);
    void SetCdDriveNames(std::vector<std::string> names);

    CDaxMixerEngine* MainEngine() const { return m_mainEngine.get(); }
    CDaxConfigure& Configure() { return m_configure; }
    bool IsCrossFaderMoving() const { return m_crossFaderMoving != 0; }
    int RefillCounter() const { return m_refillCounter; }
    int CurrentDrive(int deck) const { return m_driveChosen[deck == 1 ? 1 : 0]; }

    // Test seams: recording outputs and scripted decks in place of the real
    // ones, and the seconds clock of the refill path.
    void SetMainOutputForTest(CDaxHubOutput* output) { m_main = output ? output : &m_mainEngineOutput; }
    void SetDeckForTest(int deck, CDaxHubDeck* hubDeck) { m_decks[deck == 1 ? 1 : 0] = hubDeck; }
    CDaxHubDeck* DeckForTest(int deck) const { return m_decks[deck == 1 ? 1 : 0]; }
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }

    void Show(bool on);
    // The window's view once it has been shown, else null.
    QWidget* View() const { return m_view.get(); }
    // The close box: the whole program shuts down.
    void OnCancel();
    void OnOverloadLightChanged();
    void RequestShutdown();
    void TakeKeyboardFocus();

    // Layout and tool tips for the small (1) or the large (0) screen class;
    // then every window to its place stored for that class.
    void SetUpToolTipsAndLayout(int small);
    void SaveWindowLayout();
    void ApplyWindowLayout();
    void ResetWindowPositions() { OnResetPositionsMouseDown(platform::kMouseLeft); }
    // Home: with the left button every shown window to its default place.
    void OnResetPositionsMouseDown(int button);
    void PlaceWindow(int dialogId, int deck);
    void ToggleFullScreen();
    void ToggleResolution();
    void KillAllTimers();

    // Keyboard and stored settings.
    void SetDeckLevelSlide(int deck, double delta);
    void SetVolumeSlide(double delta);
    void SetCrossFaderSlide(double delta);
    void SetBalanceSlide(double delta);
    void SetCurveSelector(double value);
    double GetDeckLevel(int deck) const;
    void SetGraphType(int deck, const std::string& text);
    void SetNumGraphs(int n);

    // WM_SIZE with its size type.
    void OnSize(int sizeType);
    LayoutRect GetWindowRect() const;
    void SetWindowRect(const LayoutRect& r);
    // The deck windows, which the root dialog makes.
    void SetDeckView(int deck, QWidget* view);

    CDaxLayout& Layout() { return m_layout; }
    const platform::SystemMenu& SystemMenu() const { return m_systemMenu; }
    CDaxDeckGraphPair& GraphPair() { return m_graphPair; }
    // Where the 3D graph would be and whether it shows, until it exists.
    LayoutRect Last3DGraphRect() const { return m_3dGraphRect; }
    bool Is3DGraphShown() const { return m_3dGraphShown; }
    Controls& GetControls() { return *this; }

    // Meters and graphs (main_mixer_graphs.cpp).
    void SetDeckMetersEnabled(int deck, bool on, bool save);
    // The meters switches, the beat lights and the main graphs as stored.
    void ApplyStoredMeterSettings();
    void SetMetersButton(int deck, bool on);
    void SetDeckColorLeds(bool on);
    void SetBeatMeterLeds(bool on);
    void SetGraphEnabled(bool on);
    bool AreBothDeckMetersOn() const;
    // The redraw rate the frame-rate meter last gave, redraws made and
    // updates dropped (overloaded, or a deck's buffers low).
    std::int32_t FrameRate() const { return m_frameRateValue; }
    long GraphRedraws() const { return m_graphRedraws; }
    long GraphUpdatesDropped() const { return m_graphUpdatesDropped; }
    // A refill later than this after the one before, because its
    // notification waited for the interface thread, defers the graph updates
    // for the given time, so that the refills catch up first. A notification
    // that itself came late (the sound server asked for nothing meanwhile) is
    // no fault of the drawing and defers nothing.
    static constexpr double kLateRefillSeconds = 2.0 * kBlockFrames / 44100.0;
    static constexpr double kGraphsDeferSeconds = 0.25;
    // The 3D graph's surface is redrawn at most once in this many seconds;
    // its history takes every update.
    void Set3DRedrawInterval(double seconds) { m_3dRedrawInterval = seconds; }
    long Graph3DRedraws() const { return m_3dRedraws; }
    CDaxFrameRateMeter& FrameRateMeter() { return m_frameRate; }

private:
    // Both outputs, main first; the headphones one only when the headphones
    // mixer exists.
    template <class F> void BothOutputs(F&& f);
    CDaxHubOutput* PhonesOutput() const;
    CDaxHubDeck* DeckOf(platform::WPARAM wParam) const;
    void Refill(int deck);
    void ReverseRefill(int deck);
    void PaceGraphs(int deck);
    void ApplyDeckEffect(int deck);
    void ApplyEffectParameters(int deck);
    void StopReverseRefill(int deck);
    void OpenLoop(int deck, int size);
    void SeekLoop(int deck);
    void LoopEnded(int deck);
    void SelectCdDrive(int deck, int drive);
    void OutputDevice(int which, bool withDevice);
    void WindowClosed(int dialogId, int deck);
    double Now() const { return m_clock(); }

    // The handler of each application message the window takes.
    using MessageHandler = platform::LRESULT (CDaxMainMixer::*)(platform::WPARAM, platform::LPARAM);
    struct MessageHandlerRow {
        platform::UINT msg;
        MessageHandler handler;
    };
    static const MessageHandlerRow kMessageHandlers[];
    // OnApp6, OnApp17, OnApp50 and OnApp54 take the messages of those numbers,
    // which nothing sends.
    platform::LRESULT OnAppReapplyMainDevice(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppEqNumberType(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppEqType(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppGraphNumberType(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnApp6(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppWindowClosed(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppOpenDeckStream(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckReconfigured(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckBalance(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppSelectCdDrive(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckEffect(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckEffectParameter(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckGraphRange(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnApp17(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppThreadPriority(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppShowEqLatency(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppEqBandGain(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppEqBandCount(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDirectSoundEq(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppControlDblClick(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppOutputDevice(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckStop(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppReverseStop(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckStarted(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppReverseStarted(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppRefill(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppReverseRefill(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckEnded(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppPrefill(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppFillCdDriveList(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnApp3DPosition(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnApp50(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppContextHelpStyle(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppForwardPosition(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnApp54(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckRate(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppTitleBars(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppScratchSeek(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckStopped(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppStopReverseRefill(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppToggleOverloadLed(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppRefreshDeckInfo(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppDeckActivated(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnSysCommand(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnAppUpdateGraphsAndMeters(platform::WPARAM wParam, platform::LPARAM lParam);
    void UpdateRmsText(int deck, int block);
    void UpdateRmsMeter(int deck, int block);
    void UpdateBeatLed(int deck);
    void PlotMainGraphs(int deck);
    void PlotPhonesGraph(int deck);
    void Feed3DGraph(int deck, bool redraw);
    void CopyScope(int deck);
    void ConnectMeterControls();
    // A refill that comes late holds back the graphs for a while; waited is
    // how long its notification waited for this thread.
    void NoteRefillTime(int deck, double now, double waited);

    // The window's own controls (main_mixer_window.cpp) and its layout and
    // window places (main_mixer_layout.cpp).
    void ConnectWindowControls();
    void InitWindowControls();
    void MoveCrossFaderCursor();
    void OnCrossFaderChanged();
    void OnCurveSelectorChanged(float c);
    void PlotCrossFaderCurve();
    void OnAutoPan(bool on);
    void OnWindowTimer(platform::UINT id);
    void EnsureView();
    CNiColor DeckColor1(int deck) const;
    CNiColor DeckColor2(int deck) const;
    platform::Control* ControlById(int id);
    static std::span<const int> LayoutOrder(bool small);
    LayoutRect DefaultRect(int dialogId, int deck) const;
    LayoutRect CurrentRect(int dialogId, int deck) const;
    void SetRect(int dialogId, int deck, const LayoutRect& r, bool show);
    void PlacePhones();
    void PlaceGraph();
    static int PhonesOffset();
    static int GraphOffset();
    void OnShowPhones(bool on);
    void OnShow3DGraph(bool on);
    void On3DGraphTimer();
    void SetDeckViewShown(int deck, bool on);
    LayoutRect DeckViewRect(int deck) const;
    void SetDeckViewRect(int deck, const LayoutRect& r, bool show);
    // Seams: the deck's tool windows and the 3D graph window come later.
    void SetDeckToolWindowsShown(int deck, bool on);
    void ShowDeckToolWindows(int deck);
    void SaveDeckToolWindows(int deck);
    void ApplyDeckToolWindows(int deck);
    void Place3DGraph(const LayoutRect& r, bool show);
    void Show3DGraphWindow(bool on);
    void Move3DGraphUp(int offset);

    CDaxLayout m_layout;
    platform::SystemMenu m_systemMenu{Handle()};
    CDaxDeckGraphPair m_graphPair;
    CDaxLfo m_autoPan;
    CDaxLedMeter m_rmsBars[2];
    CDaxLedMeter m_beatBars[2];
    CDaxCpuUsage m_cpu;
    CDaxFrameRateMeter m_frameRate;
    CDaxRmsText m_rmsText;
    std::int32_t m_frameRateValue = 0;
    std::int32_t m_lastGraphBlock[2] = {-1, -1};
    std::uint8_t m_deckLightsOn = 1;
    std::uint8_t m_beatLightsOn = 1;
    std::uint8_t m_mainGraphsOn = 1;
    long m_graphRedraws = 0;
    long m_graphUpdatesDropped = 0;
    double m_lastRefillTime[2] = {-1.0, -1.0};
    double m_graphsResumeAt = -1.0;
    double m_3dRedrawInterval = 0.25;
    double m_last3DRedraw = -1e9;
    long m_3dRedraws = 0;
    // Scratch copies of a deck's scope for the graph pairs, sized once.
    std::vector<std::vector<double>> m_scopeCopy = std::vector<std::vector<double>>(3);
    std::vector<std::vector<std::int32_t>> m_scopeCopyInt = std::vector<std::vector<std::int32_t>>(3);
    std::vector<double> m_plotRow;
    std::uint8_t m_layoutBusy = 0;
    std::uint8_t m_initialised = 0;
    int m_graphsGroup = -1;
    int m_typeGroup = -1;
    std::int32_t m_3dGraphNumber = 0;
    LayoutRect m_3dGraphRect;
    bool m_3dGraphShown = false;
    QWidget* m_deckViews[2] = {nullptr, nullptr};

    CDaxConfigure m_configure;
    std::unique_ptr<CDaxMixerEngine> m_mainEngine;
    CDaxEngineOutput m_mainEngineOutput{nullptr};
    CDaxHubOutput* m_main = &m_mainEngineOutput;
    CDaxHeadphonesMixer* m_phones = nullptr;
    CDax3DGraph* m_graph3D = nullptr;
    CDaxDeck* m_deckWindows[2] = {nullptr, nullptr};
    std::unique_ptr<CDaxDeckLink> m_deckLinks[2];
    CDaxHubDeck* m_decks[2] = {nullptr, nullptr};
    std::int16_t m_block[kBlockStereoSamples] = {};
    std::int16_t m_reversedBlock[kBlockStereoSamples] = {};
    CDaxBlockReverser m_reverser;
    std::int32_t m_refillCounter = 0;
    std::uint8_t m_crossFaderMoving = 0;
    std::uint8_t m_driveTaken[kMaxDrives] = {};
    std::int32_t m_driveOwner[kMaxDrives] = {};
    std::int32_t m_driveChosen[2] = {-1, -1};
    std::vector<std::string> m_driveNames;
    // A loop buffer exists for the deck (a loop of no length is never made).
    bool m_loopOpen[2] = {false, false};
    std::function<double()> m_clock;
    std::unique_ptr<QWidget> m_view;
    // The focus was asked for before the window was first shown.
    bool m_focusPending = false;
};
