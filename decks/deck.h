#pragma once
// One deck window: its source, transport, position, tempo and platter, and
// the bookkeeping between the disc-buffer rings and the main mixer's output
// buffers. It mixes nothing: it tells the main mixer what to do by messages,
// and the main mixer calls the operations below directly. Embeds filter banks
// and per-slot buffers: create it with new.
//
// The deck keeps its state and dispatches its messages and timers; its jobs
// are classes of their own working on that state (transport, loading and
// chaining, reader control, graphs data, and the file or CD source the deck
// plays from), and many operations below forward to them.

#include "decks/cd_source.h"
#include "decks/deck_controls.h"
#include "decks/deck_graphs.h"
#include "decks/deck_layout.h"
#include "decks/deck_loader.h"
#include "decks/deck_readers.h"
#include "decks/deck_transport.h"
#include "decks/file_source.h"
#include "decks/tool_window.h"
#include "decks/transport_buttons.h"
#include "decks/turntable.h"
#include "engine/block.h"
#include "engine/block_ring.h"
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"
#include "engine/lfo.h"
#include "platform/controls/ni_controls.h"
#include "platform/thread/owned_thread.h"
#include "platform/thread/thread.h"
#include "platform/window/window.h"
#include "ui/layout.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDaxDeckInfo;
class CDaxPhaseVocoder;
class CDaxDeckEqualizer;
class CDaxPlayList;
class QWidget;

// The tempo label and the playback rate in Hz for a tempo slide value,
// spindle value and tempo steps on a source of base Hz.
struct DeckTempo {
    std::string label;
    std::int32_t rate = 0;
};
DeckTempo ComputeDeckTempo(float tempo, float spindle, std::int32_t steps, float base);
// The time display's seconds in one of its modes (its caption).
long long DeckTimeDisplaySeconds(const std::string& mode, double progress, const CDaxPlayList* list);

class CDaxDeck : public platform::MessageTarget {
public:
    static constexpr int kMaxPlotBands = 24;
    static constexpr int kMaxDisplayGroups = 3;
    static constexpr int kTracePoints = CDaxBlockRing::kTracePoints;
    static constexpr const char* kNoTrackText = "No Track Is Loaded";

    CDaxDeck();
    ~CDaxDeck() override;
    CDaxDeck(const CDaxDeck&) = delete;
    CDaxDeck& operator=(const CDaxDeck&) = delete;

    // Set-up: records the tool windows and the main mixer window, registers
    // the deck in g_hDeck, creates the ring wake events, clears the deck's
    // ring flags and puts the controls in file mode with nothing loaded.
    // The deck's colour pair: faces and plot areas, then texts and pointers.
    CNiColor GetColor1() const { return deckColour1; }
    CNiColor GetColor2() const { return deckColour2; }
    void InitDeck(std::int32_t deck, platform::HWND mainMixer, CDaxDeckInfo* info,
                  CDaxDeckEqualizer* eq, CDaxPlayList* playList);
    void Shutdown();
    // The deck's phase vocoder window, made by InitDeck; its show button's
    // handler shows and hides it.
    CDaxPhaseVocoder* PhaseVocoder() const { return m_phaseVocoder.get(); }
    void OnShowPhaseVocoder(bool on);

    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    void OnTimer(platform::UINT id) override;

    // ---- called by the main mixer ----
    // Hands the next block for output slot s (0..119) to destination (4704
    // bytes): 0 a block was written, 1 underrun (the ring slot is empty,
    // destination untouched), 2 the deck is not loaded.
    std::int32_t GetNextBlock(std::int32_t slot, void* destination);
    // Backward buffer play and write cursors, bytes.
    void SetPlayPositions(std::int32_t play, std::int32_t write) { m_loader.SetPlayPositions(play, write); }
    // Forward buffer play and write cursors after a refill, bytes.
    void OnBlockPlayed(std::int32_t play, std::int32_t write) { m_loader.OnBlockPlayed(play, write); }
    std::int32_t GetBufferedBlockCount() const;
    void UpdateTurntablePointer();
    void SetTurntablePhaseFromBytes(std::int32_t bytes);
    double GetBalance() const;
    void SetBalance(double delta);
    std::string GetEffectName() const;
    double GetEffectParameter(int n) const;
    double GetPlaybackRate() const;
    void UpdateTempo();
    void SelectCdDrive(std::int32_t drive) { m_cdSource.SelectCdDrive(drive); }
    // "unknown" in file mode, else the root (device or image path) of the deck's drive.
    std::string GetCdDriveName() const { return m_cdSource.GetCdDriveName(); }
    void StopIfRunning() { m_transportControl.StopIfRunning(); }
    void SetIntegerEqOn();
    void SetIntegerEqOff();
    void SetGraphNumberType(bool floats, bool ints) { m_graphs.SetGraphNumberType(floats, ints); }
    void RefreshDeckInfo();
    double GetGraphRangePointer1() const { return m_graphs.GetGraphRangePointer1(); }
    double GetGraphRangePointer2() const { return m_graphs.GetGraphRangePointer2(); }
    void ResetGraphs() { m_graphs.ResetGraphs(); }
    void UpdateGraphs(int slot) { m_graphs.UpdateGraphs(slot); }
    void ShowGraphs(bool on) { m_graphs.ShowGraphs(on); }
    double GraphRangeRatio() const { return m_graphs.GraphRangeRatio(); }
    float GetMeanRmsLevel(int slot) const { return m_graphs.GetMeanRmsLevel(slot); }
    // The graphs, meters and beat finding around graphs A and B.
    CDaxDeckGraphs& Graphs() { return m_graphs; }
    const CDaxDeckGraphs& Graphs() const { return m_graphs; }
    std::int32_t GetPlotBandCount() const { return plotBandCount; }

    CDaxTransportButtons& TransportButtons() { return m_transport; }
    CDaxTurntable& Turntable() { return m_platter; }
    bool IsReverse() const { return m_platter.IsReverse(); }
    bool IsLoopHeld() const { return m_platter.IsLoopHeld(); }
    bool IsChained() const { return m_chained != 0; }
    // While chained: blocks of the old track still to be played.
    std::int32_t GetChainEndCount() const { return m_chainEndCount; }
    void DecrementChainEndCount() { --m_chainEndCount; }
    CDaxDeckInfo* DeckInfo() const { return deckInfo; }
    CDaxPlayList* PlayList() const { return m_playList; }
    platform::ComboBox& DriveChooser();

    // ---- deck mode and CD drive ----
    // 0 CD, 1 file: the mode button's switch, and the stored mode at start-up.
    void SetDeckMode(std::int32_t mode) { m_cdSource.SetDeckMode(mode); }
    void OnDeckModeMouseDown(int button) { m_cdSource.OnDeckModeMouseDown(button); }
    void PressModeButton() { m_cdSource.PressModeButton(); }
    void OnCdDriveChanged() { m_cdSource.OnCdDriveChanged(); }
    void FillCdTrackList() { m_cdSource.FillCdTrackList(); }
    // The drive chooser as the main mixer fills it.
    void ClearCdDriveList() { m_cdSource.ClearCdDriveList(); }
    void AddCdDrive(const std::string& name, std::int32_t data) { m_cdSource.AddCdDrive(name, data); }
    std::int32_t GetSelectedCdDrive() const { return m_cdSource.GetSelectedCdDrive(); }
    std::int32_t GetCdDriveCount() const { return m_cdSource.GetCdDriveCount(); }
    // Shows the deck's own drive in the refilled chooser, without a drive request.
    void SelectCurrentCdDriveItem() { m_cdSource.SelectCurrentCdDriveItem(); }
    void OnCdErrorCorrectionValueChanged(bool on) { m_cdSource.OnCdErrorCorrectionValueChanged(on); }

    // ---- transport ----
    void OnEjectMouseDown(int button) { m_transportControl.OnEjectMouseDown(button); }
    void OnStartStopMouseDown(int button) { m_transportControl.OnStartStopMouseDown(button); }
    void OnNeedleButton(int button) { m_transportControl.OnNeedleButton(button); }
    void OnTurntableDirection(bool reverseOn) { m_transportControl.OnTurntableDirection(reverseOn); }
    void OnSeekButtonValueChanged(bool on) { m_transportControl.OnSeekButtonValueChanged(on); }
    void OnPreviousTrackMouseDown(int button) { m_transportControl.OnPreviousTrackMouseDown(button); }
    void OnNextTrackMouseDown(int button) { m_transportControl.OnNextTrackMouseDown(button); }
    void OnTrackProgressMouseDown(int button) { m_transportControl.OnTrackProgressMouseDown(button); }
    void OnTrackProgressMouseUp(int button) { m_transportControl.OnTrackProgressMouseUp(button); }
    void OnTrackProgressValueChanged(double value) { m_transportControl.OnTrackProgressValueChanged(value); }
    void PressStartStopButton() { m_transportControl.PressStartStopButton(); }
    void PressNeedleButton() { m_transportControl.PressNeedleButton(); }
    void PressEjectButton() { m_transportControl.PressEjectButton(); }
    void PressNextTrackButton() { m_transportControl.PressNextTrackButton(); }
    void PressPreviousTrackButton() { m_transportControl.PressPreviousTrackButton(); }
    void PressFastForward() { m_transportControl.PressFastForward(); }
    void PressRewind() { m_transportControl.PressRewind(); }
    void PressReverse() { m_transportControl.PressReverse(); }
    void ReleaseFastForward() { m_transportControl.ReleaseFastForward(); }
    void ReleaseRewind() { m_transportControl.ReleaseRewind(); }
    void ReleaseReverse() { m_transportControl.ReleaseReverse(); }
    void LiftNeedleIfDown() { m_transportControl.LiftNeedleIfDown(); }
    void StopDeck() { m_transportControl.StopDeck(); }
    void SetPositionFraction(double fraction) { m_transportControl.SetPositionFraction(fraction); }
    // Moves the progress slide by one second of the track (timer 10).
    void StepTrackProgress() { m_transportControl.StepTrackProgress(); }

    // ---- loading, chaining, end of track ----
    // Opens the play list's current item: 0 loaded, -1 failed.
    std::int32_t LoadCurrentTrack() { return m_loader.LoadCurrentTrack(); }
    void LoadFirstTrackAndStart() { m_loader.LoadFirstTrackAndStart(); }
    void ClearChainedTrack() { m_loader.ClearChainedTrack(); }
    // A file ended in the decoder: opens the next entry behind it (1) or not (0).
    std::int32_t OnEndOfSource() { return m_loader.OnEndOfSource(); }
    void ResetControls();
    double GetPosition() const { return m_position; }
    bool IsEndReached() const { return m_endReached != 0; }
    void SetTrackTitle(const std::string& text) { SetTitle(text); }

    // ---- disc-buffer threads ----
    void StartReaderThread() { m_readers.StartReaderThread(); }
    void StopReaderThread() { m_readers.StopReaderThread(); }
    void StartPrefetchThread() { m_readers.StartPrefetchThread(); }
    void StopPrefetchThread() { m_readers.StopPrefetchThread(); }
    bool IsReaderRunning() const { return static_cast<bool>(m_reader); }
    // The reader throttle has paused the reader.
    bool IsReaderSuspended() const { return m_reader && m_reader->Suspended(); }
    bool IsPrefetchRunning() const { return m_prefetch && m_prefetch->Running(); }
    // The longest a stop waits for its reader or prefetch thread; a reader
    // tests its run flag after every wake and every block, so a healthy one
    // never reaches it. Tests shorten it.
    static constexpr std::chrono::milliseconds kDefaultReaderStopBound{10000};
    static void SetReaderStopBound(std::chrono::milliseconds bound);
    // Readers started since the deck was made; stale notices carry an older one.
    std::int32_t ReaderGeneration() const { return m_readerGeneration; }

    // ---- tempo, balance, platter ----
    void OnTempoValueChanged();
    void OnTempoSlideMouseUp(int button);
    void OnSpindleMouseUp(int button);
    void OnTempoStepUp(int button);
    void OnTempoStepDown(int button);
    void OnTempoStepMouseUp(int button);
    void OnControl1200ValueChanged() { UpdateTempo(); }
    void OnResetTempoButton(bool on);
    // Keyboard: add delta to the slide, clamped to its axis.
    void SetTempoSlide(double delta);
    // Steps the spindle; with the keyboard nudge flag set, a step that carries
    // it across the centre clears the flag, centres the spindle and posts the
    // release of the nudge key to the root dialog. Nothing in the program
    // sets the flag: the keys' releases end a nudge.
    void SetSpindle(double delta);
    void SetKeyboardNudge(bool on) { m_keyboardNudge = on; }
    bool IsKeyboardNudge() const { return m_keyboardNudge; }
    void ResetSpindle();
    void AddTempoSteps(int n);
    std::int32_t GetTempoSteps() const { return m_tempoSteps; }
    void OnBalanceChanged();
    void OnBalanceMouseUp(int button);
    void OnAutoPanButton(bool on);
    void OnAutoPanSpeedChanged();
    void OnTurntableMouseDown(int button);
    void BeginTurntableTouchIfPlaying() { OnTurntableMouseDown(platform::kMouseLeft); }
    void OnTurntableMouseUp(int button, int shift);
    void OnTurntableKnob(int button, int shift);
    void OnTurntableValueChanged() { UpdateTurntable(); }
    void EndKeyboardScratch();
    void UpdateTurntable();
    void SetTurntable2D3D(const std::string& text);
    void SetTurntableMode(const std::string& text);
    void OnTurntable2D3DMouseDown(int button);
    void OnTurntableModeMouseDown(int button);
    // Moves the platter knob by 0.01 turn (direction < 0 back, > 0 on).
    void NudgeTurntableKnob(int direction);

    // ---- effect chooser ----
    void OnSelChangeEffect();
    void OnEffectParameter1Changed();
    void OnEffectParameter2Changed();

    // ---- time display ----
    void UpdateTimeDisplay();
    // One of the four mode captions; any other text is ignored.
    void SetTimeDisplayMode(const std::string& text);
    void OnTimeModeButton(int button);

    // ---- window ----
    void OnForwardToMain(int flag);
    void OnActivate(bool active);
    // A tool window closed itself: its show button goes off.
    platform::LRESULT OnChildClosed(int dialogId);
    // The close box: hides the tool windows and tells the main mixer.
    void OnCancel();
    // Keys reach the root dialog's keyboard handling, never the deck: true
    // when the key was passed on (and is swallowed here).
    bool PreTranslateKey(bool down, std::uint32_t virtualKey, std::uint32_t keyData);
    // Keyboard focus to the root dialog.
    void FocusRootDialog();
    void OnSize();
    // Title bar on or off.
    void ShowFrame(bool on);
    bool IsFrameShown() const { return m_frameShown; }
    bool IsForeground() const;
    const std::string& WindowTitle() const { return m_windowTitle; }
    void SetModeButtonEnabled(bool on);

    // ---- tool windows ----
    enum ToolWindow { kDeckInfoWindow, kEqualizerWindow, kPlayListWindow, kToolWindowCount };
    // The deck's tool windows as the stacking sees them (not owned).
    void SetToolWindow(int w, CDaxToolWindow* window);
    void SetPhaseVocoderWindow(CDaxToolWindow* window) { m_phaseVocoderWindow = window; }
    void OnShowToolWindow(int w, bool on);
    void OnShowToolWindowMouseUp(int w, int button);
    void ShowChildWindows();
    void SetDeckInfoShown(bool on);
    void SetEqualizerShown(bool on);
    void SetPlayListShown(bool on);
    bool IsDeckInfoShown() const;
    bool IsEqualizerShown() const;
    bool IsPlayListShown() const;

    // The controls these operations touch, by dialog id.
    using Controls = CDaxDeckControls;
    Controls& GetControls() { return *m_controls; }
    // A plain Qt view of the controls, so the deck can be shown.
    QWidget* CreateView(QWidget* parent = nullptr);
    // The view made last, nullptr when none (or it is gone).
    QWidget* View() const;
    // Lays the controls out for the view's window rectangle (or the default
    // window's).
    void Relayout();
    platform::ToolTips& ToolTips() { return m_layout.ToolTips(); }
    // The window's layout and the component indices the graph set-up changes.
    CDaxLayout& Layout() { return m_layout; }
    const CDaxLayout& Layout() const { return m_layout; }
    const DeckLayoutIndices& LayoutIndices() const { return m_layoutIndices; }
    // The graph type (1066) and channels (1078) buttons' state images as
    // set-up found them: 0 the first image, 1 the second.
    const CNiPicture& SavedGraphTypePicture(int i) const { return m_graphTypePictures[i == 1 ? 1 : 0]; }
    const CNiPicture& SavedChannelsPicture(int i) const { return m_channelsPictures[i == 1 ? 1 : 0]; }
    // Shows or hides a control of the layout so that later layouts keep it so.
    void ShowLayoutControl(platform::Control& control, bool on);
    // The window rectangle, frame and caption counted (ui/layout_view.h).
    LayoutRect GetWindowRect() const;
    void SetWindowRect(const LayoutRect& r);

    // Tool windows, not owned.
    CDaxDeckEqualizer* equalizer = nullptr;
    CDaxDeckInfo* deckInfo = nullptr;

    std::int32_t deckIndex = 0;
    CNiColor deckColour1;
    CNiColor deckColour2;
    // 1 once the reader has been started for the current track.
    std::uint8_t loaded = 0;
private:
    std::unique_ptr<CDaxPhaseVocoder> m_phaseVocoder;
    // Declared before the reference to its reverse flag below.
    CDaxTurntable m_platter;

public:
    // The platter's reverse flag (1 while the deck plays backwards).
    std::uint8_t& reverse;
    std::int32_t reverseReadIndex = 0;
    std::int32_t forwardReadIndex = 0;
    // Blocks delivered since the last ring wake, both directions together.
    std::int32_t consumedBlocks = 0;
    // Per output slot: 0 a block was delivered, -1 nothing was (end of data).
    std::int32_t blockTags[kOutputSlots] = {};
    // Meter levels in dB of each output slot's block, before the equalizer.
    float rmsLeft[kOutputSlots] = {};
    float rmsRight[kOutputSlots] = {};
    float peakLeft[kOutputSlots] = {};
    float peakRight[kOutputSlots] = {};

    // Analysis bands shown by the graphs (0 until the settings arrive; 2, 3,
    // 6, 12 or 24), and the scope time range slide (0.1 .. 10).
    std::int32_t plotBandCount = 0;
    double scopeTimeRange = 1.0;

    // The deck's own analysis banks for its graphs, left and right.
    CDaxFilterBank displayBank16[2];
    CDaxFilterBankF displayBankFloat[2];
    // Band-group sums for the scope traces, per group and side.
    CDaxBlockRing displayRings[kMaxDisplayGroups][2];

    // Graph data per output slot, in the form g_graphNumberType chooses.
    struct SlotGraphData {
        double traceDouble[kMaxDisplayGroups][2][kTracePoints];
        std::int32_t traceInt[kMaxDisplayGroups][2][kTracePoints];
        double bandLevelDouble[2][kMaxPlotBands];
        std::int32_t bandLevelInt[2][kMaxPlotBands];
    };
    SlotGraphData graphData[kOutputSlots] = {};

private:
    // The deck's jobs work on its state.
    friend class CDaxDeckTransport;
    friend class CDaxDeckLoader;
    friend class CDaxDeckReaders;
    friend class CDaxDeckGraphs;
    friend class CDaxFileSource;
    friend class CDaxCdSource;

    // The source the deck plays from, as the deck mode chooses.
    CDaxDeckSource& Source();
    const CDaxDeckSource& Source() const;

    bool NeedleDown() const;
    bool NeedleButtonEnabled() const;
    void SetCaptions(CNiButton& button, const char* text);
    void DoStartStop() { m_transportControl.DoStartStop(); }
    void DoNeedle() { m_transportControl.DoNeedle(); }
    void Reposition() { m_transportControl.Reposition(); }
    bool OpenFileInDecoder(const std::string& path) { return m_loader.OpenFileInDecoder(path); }
    void OnEndOfTrack() { m_loader.OnEndOfTrack(); }
    void UpdateTrackProgress() { m_loader.UpdateTrackProgress(); }
    double GetPlayTimeSeconds() const { return m_loader.GetPlayTimeSeconds(); }
    std::int32_t SourceRate() const;
    void RefreshTrackText() { m_loader.RefreshTrackText(); }
    void OnPlayListPosition() { m_loader.OnPlayListPosition(); }
    std::int32_t OnLoadAndStart() { return m_loader.OnLoadAndStart(); }
    void OnBufferPrimed(std::int32_t generation) { m_readers.OnBufferPrimed(generation); }
    void OnReaderThreadEnded(std::int32_t generation) { m_readers.OnReaderThreadEnded(generation); }
    void StopReaderImpl() { m_readers.StopReaderImpl(); }
    void JoinRetiredReaders() { m_readers.JoinRetiredReaders(); }
    void EndPrefetchThread() { m_readers.EndPrefetchThread(); }
    void OnTimerTick(platform::UINT id);
    void KillAllTimers();
    void Connect();
    bool PlatterTurning() const;
    // Transport and loading are refused while a stop or the shutdown runs.
    bool Busy() const { return m_stopping || m_shuttingDown; }
    void SetTitle(const std::string& text);
    void SwitchChainedTrack() { m_loader.SwitchChainedTrack(); }
    static constexpr std::size_t kOpenFilesBufferChars = 10000;
    CNiButton& ShowButton(int w);
    void PlaceToolWindowAtDefault(int w);
    // Window plumbing for the deck's view (deck_view.cpp).
    void ShowDeckWindow(bool on);
    void RelayoutPlatter();
    void SetUpLayout();
    void SaveButtonPictures();
    platform::Control* LayoutControl(int component);
    LayoutRect DefaultDeckWindowRect() const;
    void FillEffectChooser();
    void OnEffectParameterChanged(int n);
    void OnOpenFilesTimer();

    template <class Bank, class Sample>
    void StoreGraphData(std::int32_t slot, Bank (&banks)[2], Sample* const (&channels)[2]);

    // Work buffers: the block split into channels, in both number types.
    std::int16_t m_left[kBlockFrames] = {};
    std::int16_t m_right[kBlockFrames] = {};
    float m_leftFloat[kBlockFrames] = {};
    float m_rightFloat[kBlockFrames] = {};

    CDaxTransportButtons m_transport;
    std::unique_ptr<Controls> m_controls;
    CDaxPlayList* m_playList = nullptr;
    platform::HWND m_mainMixer = nullptr;
    CDaxLfo m_autoPan;

    std::uint8_t m_chained = 0;
    std::int32_t m_chainEndCount = 0;
    std::uint8_t m_endReached = 0;
    std::uint8_t m_followPlayback = 1;
    std::uint8_t m_readerPaused = 0;
    std::int32_t m_savedDriveItem = 0;
    double m_position = 0.0;
    std::int32_t m_redropTicks = 0;
    std::int32_t m_previousSourceRate = 0;
    float m_savedTempo = 0.0f;
    std::int32_t m_tempoSteps = 0;
    bool m_keyboardNudge = false;
    std::int32_t m_requestedPlotBands = 0;
    std::uint8_t m_firstSizeSeen = 0;
    bool m_connected = false;
    bool m_frameShown = true;
    std::string m_windowTitle = "Deck A";
    CDaxLayout m_layout;
    DeckLayoutIndices m_layoutIndices;
    CDaxToolWindow* m_toolWindows[kToolWindowCount] = {};
    CDaxToolWindow* m_phaseVocoderWindow = nullptr;
    // State images as set-up found them: the mode, phase vocoder, graph type
    // and channels buttons' (first and second image each).
    CNiPicture m_modePictures[2];
    CNiPicture m_phaseVocoderPictures[2];
    CNiPicture m_graphTypePictures[2];
    CNiPicture m_channelsPictures[2];
    // The deck's view, when one was made (deck_view.cpp).
    struct ViewLink;
    std::shared_ptr<ViewLink> m_view;
    // Path the decoder was last opened on successfully ("" after a failure).
    std::string m_decoderOpenPath;

    // The reader of the latest start; readers stopped or that said they ended
    // are retired there until they have returned, and no reader starts while
    // one of them still runs.
    platform::OwnedThread m_reader{kDefaultReaderStopBound, &platform::PumpUntil};
    platform::OwnedThread m_prefetch{kDefaultReaderStopBound, &platform::PumpUntil};
    std::int32_t m_readerGeneration = 0;
    bool m_stopping = false;
    bool m_shuttingDown = false;
    // A play list load that arrived during a stop, run when the stop is done.
    bool m_loadPending = false;

    CDaxDeckTransport m_transportControl{*this};
    CDaxDeckLoader m_loader{*this};
    CDaxDeckReaders m_readers{*this};
    CDaxDeckGraphs m_graphs{*this};
    CDaxFileSource m_fileSource{*this};
    CDaxCdSource m_cdSource{*this};
};
