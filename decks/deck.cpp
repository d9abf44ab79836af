/*
 * Builds and runs one deck's window: InitDeck sets up controls, ranges and shared flags, OnMessage
 * and OnTimer carry out the work that arrives later, and Shutdown takes the deck down again. What
 * depends on the medium goes through Source(), which picks the CD or the file source from
 * g_deckSourceType at each call. The reader and prefetch threads share per-deck globals with the
 * window, indexed by deckIndex, so InitDeck has to run before the deck is used, and the threads
 * must end before the wake events and the decoder go. The captions of the start and needle buttons
 * double as the deck's state.
 */
#include "decks/deck.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck_equalizer.h"
#include "decks/deck_ids.h"
#include "decks/deck_info.h"
#include "decks/phase_vocoder.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"
#include "engine/disc_rings.h"
#include "core/settings.h"
#include "engine/level_math.h"
#include "platform/input/keyboard_state.h"
#include "platform/window/dialogs.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

platform::WPARAM W(int deck) { return static_cast<platform::WPARAM>(deck); }

} // namespace

using namespace deck_text;

CDaxDeck::CDaxDeck() : reverse(m_platter.ReverseFlag()), m_controls(std::make_unique<Controls>())
{
    m_platter.Reset();
}

// The flag goes up first, then the timers stop, then the threads end, so that nothing starts a
// reader again while the members are being destroyed. The g_hDeck entry is cleared only if it
// still names this window; one that a newer window has taken is left alone.
CDaxDeck::~CDaxDeck()
{
    m_shuttingDown = true;
    KillAllTimers();
    StopReaderImpl();
    JoinRetiredReaders();
    EndPrefetchThread();
    if (g_hDeck[deckIndex] == Handle())
        g_hDeck[deckIndex] = nullptr;
    platform::KeyboardState::Instance().UnregisterWindow(Handle());
}

// ---------------------------------------------------------------- set-up

void CDaxDeck::OnShowPhaseVocoder(bool on)
{
    // The button is connected at the start of InitDeck, before the phase vocoder is created, so an
    // early value change finds a null pointer here.
    if (m_phaseVocoder)
        m_phaseVocoder->Show(on);
}

void CDaxDeck::InitDeck(std::int32_t deck, platform::HWND mainMixer, CDaxDeckInfo* info,
                        CDaxDeckEqualizer* eq, CDaxPlayList* playList)
{
    // The event sink exists from the window's creation: value changes made
    // below already reach the handlers, which must cope with a main mixer
    // that is not yet set up.
    Connect();
    // Set before the calls below that read the per-deck globals through deckIndex. The deck number
    // must be 0 or 1, as the other deck is taken to be 1 - deckIndex. The drive entry starts at
    // -1, which means no drive.
    deckIndex = deck;
    platform::InterlockedExchange(g_deckCdDrive[deck], -1);
    g_hDeck[deck] = Handle();
    m_phaseVocoder = std::make_unique<CDaxPhaseVocoder>();
    m_phaseVocoder->SetUp();
    for (auto& flag : g_forwardRingFlags[deck])
        platform::InterlockedExchange(flag, 0);
    for (auto& flag : g_reverseRingFlags[deck])
        platform::InterlockedExchange(flag, 0);
    platform::InterlockedExchange(g_deckDiscBufferLow[deck], 0);
    platform::InterlockedExchange(g_deckOutputLow[deck], 0);

    m_position = 0.0;
    m_mainMixer = mainMixer;
    deckInfo = info;
    equalizer = eq;
    m_playList = playList;
    // The information window and the play list stack with the others; the
    // equalizer joins once its window says how to place it.
    SetToolWindow(kDeckInfoWindow, info);
    SetToolWindow(kPlayListWindow, playList);
    m_chained = 0;
    loaded = 0;
    m_chainEndCount = 0;
    m_tempoSteps = 0;
    m_previousSourceRate = 0;
    m_savedDriveItem = 0;
    m_endReached = 0;
    m_readerPaused = 0;
    plotBandCount = 0;
    m_firstSizeSeen = 0;

    Controls& c = *m_controls;
    c.autoPanSpeed.SetValue(0.5);
    c.effectSlide1.SetValue(0.0);
    c.effectSlide2.SetValue(0.0);
    c.progress.Pointer(1).SetColor(kPointerGrey);
    m_platter.Attach(mainMixer, deck, &c.knob2D, &c.knob3D);
    m_windowTitle = deck == 1 ? "Deck B" : "Deck A";

    // Deck A dark green and green, deck B olive and yellow: the colours of
    // the deck's own effect value label in the window's template.
    static const CNiColor kColours[2][2] = {{CNiColor(30, 75, 0), CNiColor(0, 255, 0)},
                                            {CNiColor(98, 81, 30), CNiColor(255, 255, 0)}};
    deckColour1 = kColours[deck == 1 ? 1 : 0][0];
    deckColour2 = kColours[deck == 1 ? 1 : 0][1];
    c.tempo.Pointer(1).SetColor(deckColour1);
    c.title.SetFaceColors(deckColour1);
    c.title.SetTextColors(deckColour2);

    FillEffectChooser();
    // The transport gets its buttons here, before ResetControls at the end disables them through
    // it.
    m_transport.Init(&c.eject, &c.startStop, &c.needle, &c.direction, &c.rewind, &c.fastForward,
                     &c.previous, &c.next);
    SaveButtonPictures();
    SetUpLayout();

    // Auto-reset events: each signal lets one waiting thread through and then clears itself. They
    // live until Shutdown, which joins the threads before it frees them.
    ReverseRingWakeEvent[deck] = std::make_unique<platform::Event>(platform::Event::Reset::Auto);
    ForwardRingWakeEvent[deck] = std::make_unique<platform::Event>(platform::Event::Reset::Auto);
    platform::InterlockedExchange(g_readerWaiting[deck], 0);
    platform::InterlockedExchange(g_eqIntegerPath[deck], 0);

    for (CNiButton* label : {&c.trackCounter, &c.timeDisplay, &c.timeMode, &c.tempoLabel, &c.peakValue,
                             &c.effectValue1, &c.effectValue2}) {
        label->SetFaceColors(deckColour1);
        label->SetTextColors(deckColour2);
    }
    // The equalizer may be null; the deck then goes without one.
    if (equalizer)
        equalizer->SetColors(deckColour1, deckColour1, deckColour2, deckColour2);
    m_layout.ToolTips().Activate(true);

    c.balance.GetAxis().SetMinMax(-1.0, 1.0);
    // This caption is more than text: NeedleDown() compares it with kLift, so the deck starts with
    // the needle up. The start button's caption further down does the same for PlatterTurning().
    SetCaptions(c.needle, kDrop);
    c.graphRange.GetAxis().SetMinMax(0.0, 280000.0);
    // Pointers 1 and 2 start at the two ends of the axis, so the whole range is selected at first.
    c.graphRange.Pointer(1).SetValue(0.0);
    c.graphRange.Pointer(2).SetValue(280000.0);
    for (CNiSlide* meter : {&c.leftPeakMeter, &c.rightPeakMeter}) {
        meter->GetAxis().SetMinMax(50.0, 96.0);
        meter->Pointer(2).SetValue(50.0);
    }
    // Progress is a fraction of the track and not a time; DeckTimeDisplaySeconds multiplies it by
    // the track's length.
    c.progress.GetAxis().SetMinMax(0.0, 1.0);
    c.scopeTimeRange.GetAxis().SetMinMax(0.1, 10.0);
    c.spindle.GetAxis().SetMinMax(-1.0, 1.0);
    SetCaptions(c.startStop, kStart);
    c.tempo.GetAxis().SetMinMax(-8.0, 8.0);
    for (CNiKnob* k : {&c.knob2D, &c.knob3D}) {
        // Start and end angle lie 0.01 apart, so the values 0 to 1 run round practically the whole
        // circle, as a platter needs.
        k->SetAngles(135.0, 134.99);
        k->GetAxis().SetMinMax(0.0, 1.0);
    }
    m_graphs.SetUp();
    // Comes last because it relies on the transport, the captions and the axis ranges set up
    // above.
    ResetControls();
}

void CDaxDeck::Connect()
{
    // A second call must not connect the handlers again, or each event would be handled twice.
    if (m_connected)
        return;
    m_connected = true;
    Controls& c = *m_controls;
    // Adapts MouseDown's four arguments to handlers that want just the button. The inner lambda
    // copies f because it outlives this call.
    const auto down = [](CNiButton& b, auto f) { b.MouseDown.Connect([f](int button, int, int, int) { f(button); }); };
    down(c.eject, [this](int b) { OnEjectMouseDown(b); });
    down(c.startStop, [this](int b) { OnStartStopMouseDown(b); });
    down(c.needle, [this](int b) { OnNeedleButton(b); });
    c.direction.ValueChanged.Connect([this](bool on) { OnTurntableDirection(on); });
    // Both seek buttons share one handler, which is told the new value but not which button
    // changed.
    c.rewind.ValueChanged.Connect([this](bool on) { OnSeekButtonValueChanged(on); });
    c.fastForward.ValueChanged.Connect([this](bool on) { OnSeekButtonValueChanged(on); });
    down(c.previous, [this](int b) { OnPreviousTrackMouseDown(b); });
    down(c.next, [this](int b) { OnNextTrackMouseDown(b); });
    c.progress.MouseDown.Connect([this](int b, int, int, int) { OnTrackProgressMouseDown(b); });
    c.progress.MouseUp.Connect([this](int b, int, int, int) { OnTrackProgressMouseUp(b); });
    c.progress.ValueChanged.Connect([this](int, double v) { OnTrackProgressValueChanged(v); });

    // The tempo slide and the spindle feed the same handler, which gets no value and so has to
    // read the controls itself.
    c.tempo.ValueChanged.Connect([this](int, double) { OnTempoValueChanged(); });
    c.tempo.MouseUp.Connect([this](int b, int, int, int) { OnTempoSlideMouseUp(b); });
    c.spindle.ValueChanged.Connect([this](int, double) { OnTempoValueChanged(); });
    c.spindle.MouseUp.Connect([this](int b, int, int, int) { OnSpindleMouseUp(b); });
    down(c.tempoUp, [this](int b) { OnTempoStepUp(b); });
    down(c.tempoDown, [this](int b) { OnTempoStepDown(b); });
    c.tempoUp.MouseUp.Connect([this](int b, int, int, int) { OnTempoStepMouseUp(b); });
    c.tempoDown.MouseUp.Connect([this](int b, int, int, int) { OnTempoStepMouseUp(b); });
    c.resetTempo.ValueChanged.Connect([this](bool on) { OnResetTempoButton(on); });
    c.balance.ValueChanged.Connect([this](int, double) { OnBalanceChanged(); });
    c.balance.MouseUp.Connect([this](int b, int, int, int) { OnBalanceMouseUp(b); });
    c.autoPan.ValueChanged.Connect([this](bool on) { OnAutoPanButton(on); });
    c.autoPanSpeed.ValueChanged.Connect([this](int, double) { OnAutoPanSpeedChanged(); });

    // The 2D and the 3D platter get the same handlers, so the deck reacts alike whichever of the
    // two is in use.
    for (CNiKnob* k : {&c.knob2D, &c.knob3D}) {
        k->MouseDown.Connect([this](int b, int, int, int) { OnTurntableMouseDown(b); });
        k->MouseUp.Connect([this](int b, int s, int, int) { OnTurntableMouseUp(b, s); });
        k->ValueChanged.Connect([this](int index, double) {
            // Pointer 1 is the hand on the platter; pointer 2 only shows the feed.
            if (index == 1)
                OnTurntableValueChanged();
        });
    }
    down(c.turntable2D3D, [this](int b) { OnTurntable2D3DMouseDown(b); });
    down(c.platterMode, [this](int b) { OnTurntableModeMouseDown(b); });

    c.effectChooser.SelChange.Connect([this] { OnSelChangeEffect(); });
    c.effectSlide1.ValueChanged.Connect([this](int index, double) {
        if (index == 1)
            OnEffectParameter1Changed();
    });
    c.effectSlide2.ValueChanged.Connect([this](int index, double) {
        if (index == 1)
            OnEffectParameter2Changed();
    });
    down(c.timeMode, [this](int b) { OnTimeModeButton(b); });

    c.showDeckInfo.ValueChanged.Connect([this](bool on) { OnShowToolWindow(kDeckInfoWindow, on); });
    c.showEqualizer.ValueChanged.Connect([this](bool on) { OnShowToolWindow(kEqualizerWindow, on); });
    c.showPlayList.ValueChanged.Connect([this](bool on) { OnShowToolWindow(kPlayListWindow, on); });
    c.showDeckInfo.MouseUp.Connect([this](int b, int, int, int) { OnShowToolWindowMouseUp(kDeckInfoWindow, b); });
    c.showEqualizer.MouseUp.Connect([this](int b, int, int, int) { OnShowToolWindowMouseUp(kEqualizerWindow, b); });
    c.showPlayList.MouseUp.Connect([this](int b, int, int, int) { OnShowToolWindowMouseUp(kPlayListWindow, b); });
    c.phaseVocoder.ValueChanged.Connect([this](bool on) { OnShowPhaseVocoder(on); });
    // The CD source and the graphs connect their own controls. Being inside this call, they are
    // covered by the guard at the top as well.
    m_cdSource.Connect();
    m_graphs.Connect();
}

// Puts the window back to a deck without a track. Progress goes to 0 before UpdateTimeDisplay,
// which computes the time from it. Callers that want another title, such as the CD source's
// release of a drive, set it after this call.
void CDaxDeck::ResetControls()
{
    Controls& c = *m_controls;
    m_transport.DisableAll();
    if (Source().EjectWithoutTrack())
        m_transport.EnableEject();
    SetCaptions(c.startStop, kStart);
    SetCaptions(c.needle, kDrop);
    c.progress.SetValue(0.0);
    SetTitle(kNoTrackText);
    UpdateTempo();
    UpdateTimeDisplay();
}

void CDaxDeck::Shutdown()
{
    // The deck is stopped while commands are still taken, so this has to come before the flag is
    // set.
    StopDeck();
    // From here on no transport or loading command is taken, so the pump
    // below cannot start the reader again.
    m_shuttingDown = true;
    KillAllTimers();
    // The play list's timers go too, since the message pump below could still deliver them.
    if (m_playList)
        m_playList->KillAllTimers();
    Source().OnShutdown();
    // Works off messages that are already queued while the windows and objects they refer to still
    // exist.
    for (int i = 0; i < 1000; ++i)
        platform::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    StopReaderImpl();
    JoinRetiredReaders();
    // The prefetch thread waits on the reverse wake event and reports to the
    // deck info window: it ends before either goes.
    EndPrefetchThread();
    // Closed with the reader threads joined, so that none of them is still decoding. The
    // remembered path is cleared with it and does not name a file that is no longer open.
    g_deckDecoder[deckIndex].Close();
    m_decoderOpenPath.clear();
    ReverseRingWakeEvent[deckIndex].reset();
    ForwardRingWakeEvent[deckIndex].reset();
}

// ---------------------------------------------------------------- messages

platform::LRESULT CDaxDeck::OnMessage(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam)
{
    // Handled messages other than WM_APP_WINDOW_CLOSED and the two track commands return 0, as do
    // unknown ones. The ring displays are skipped when the deck has no information window.
    switch (msg) {
    case WM_APP_WINDOW_CLOSED:
        return OnChildClosed(static_cast<int>(wParam));
    case WM_APP_READER_PRIMED:
        OnBufferPrimed(static_cast<std::int32_t>(wParam));
        return 0;
    case WM_APP_PREFETCH_BLOCK_DONE:
        if (deckInfo)
            deckInfo->SetReverseRingLeds(g_reverseRingFlags[deckIndex]);
        return 0;
    case WM_APP_READER_BLOCK_DONE:
        if (deckInfo)
            deckInfo->SetForwardRingLeds(g_forwardRingFlags[deckIndex]);
        return 0;
    case WM_APP_READER_ENDED:
        OnReaderThreadEnded(static_cast<std::int32_t>(wParam));
        return 0;
    case WM_APP_END_OF_SOURCE:
        return OnEndOfSource();
    case WM_APP_LOAD_SELECTED:
        return OnLoadAndStart();
    case WM_APP_LIST_CHANGED:
        OnPlayListPosition();
        return 0;
    case WM_APP_REFRESH_TRACK_TEXT:
        RefreshTrackText();
        return 0;
    case WM_APP_LATENCY_DISPLAY:
        OnForwardToMain(static_cast<int>(wParam));
        return 0;
    case WM_APP_EQ_ACTIVATED:
        // The main mixer is told for both decks with the same value: 1 - deckIndex gives 1 for
        // deck 0 and 0 for deck 1.
        platform::SendMessage(m_mainMixer, WM_APP_EQ_LATENCY_SHOWN, W(deckIndex), static_cast<platform::LPARAM>(wParam));
        platform::SendMessage(m_mainMixer, WM_APP_EQ_LATENCY_SHOWN, W(1 - deckIndex), static_cast<platform::LPARAM>(wParam));
        return 0;
    default:
        break;
    }
    (void)lParam;
    return 0;
}

void CDaxDeck::OnForwardToMain(int flag)
{
    // The flag travels as lParam and the deck number as wParam. The CD source sends 0 before its
    // delayed first load and 1 after it.
    PostMessageUntilDone(m_mainMixer, WM_APP_LATENCY_DISPLAY, W(deckIndex), flag);
}

// ---------------------------------------------------------------- timers

void CDaxDeck::OnTimer(platform::UINT id)
{
    // Read once for the whole tick. The first switch serves the timers that do not need a playing
    // deck and returns from each of them; those in the second switch run only while this is true.
    const bool playing = g_deckPlaying[deckIndex].load() == 1;
    switch (id) {
    case DeckTimer::kChainBlink: {
        auto& pointer = m_controls->progress.Pointer(1);
        // Alternates between red and grey; a pointer of some other colour turns red first.
        pointer.SetColor(pointer.GetColor() == kPointerRed ? kPointerGrey : kPointerRed);
        return;
    }
    case DeckTimer::kNeedleRedrop:
        // Waits for the needle button to become usable with the needle up, then presses it once
        // and ends. Counted from 0, the timer gives up on tick 51, when 51 > 50 holds.
        ++m_redropTicks;
        if (NeedleButtonEnabled() && !NeedleDown()) {
            KillTimer(DeckTimer::kNeedleRedrop);
            PressNeedleButton();
        }
        if (m_redropTicks > 50)
            KillTimer(DeckTimer::kNeedleRedrop);
        return;
    case DeckTimer::kAutoPan:
        m_controls->balance.SetValue(m_autoPan.Next());
        return;
    case DeckTimer::kReaderThrottle:
        // Reader throttle, only while the deck is silent. The pause is taken
        // by the reader itself before its next read, never inside one.
        if (playing)
            return;
        // Each silent tick leaves the mark at 1, so finding 1 here means that nothing has put
        // another value there since. A reader that is already waiting is not suspended. While
        // m_readerPaused is set the block is skipped, until kReaderResume clears it 200 ms later.
        if (!m_readerPaused && g_readerBusyMark[deckIndex].load() == 1) {
            if (g_readerWaiting[deckIndex].load() == 0 && m_reader) {
                m_reader->Suspend();
                SetTimer(DeckTimer::kReaderResume, 200);
                m_readerPaused = 1;
            } else {
                m_readerPaused = 0;
            }
            m_controls->readErrorLight.SetValue(m_readerPaused != 0);
        }
        platform::InterlockedExchange(g_readerBusyMark[deckIndex], 1);
        return;
    case DeckTimer::kGraphType:
        m_graphs.OnGraphTypeTimer();
        return;
    case DeckTimer::kPlotBands:
        m_graphs.OnPlotBandsTimer();
        return;
    case DeckTimer::kFirstSize:
        // One-shot: the layout is redone once after the window's first size, and m_firstSizeSeen
        // is cleared so that the step can be armed again.
        KillTimer(DeckTimer::kFirstSize);
        Relayout();
        OnForwardToMain(1);
        m_firstSizeSeen = 0;
        return;
    case DeckTimer::kPlatterSpin:
        // The platter turns here only while the needle is up. Its step follows the fill of the
        // forward ring: 85 filled blocks pass 85 / 170.0 = 0.5, and without an information window
        // it passes 0.
        if (!NeedleDown()) {
            const int filled = deckInfo ? deckInfo->GetForwardFilled() : 0;
            m_platter.Advance(filled / 170.0);
            UpdateTurntablePointer();
        }
        return;
    case DeckTimer::kCdEject:
    case DeckTimer::kCdLoad:
        m_cdSource.OnTimer(id);
        return;
    case DeckTimer::kOpenFiles:
        OnOpenFilesTimer();
        return;
    case DeckTimer::kReaderResume:
        // The reader may have gone since the pause, hence the check. The paused state and the
        // light are cleared in either case, or the throttle above would never act again.
        if (m_reader)
            m_reader->Resume();
        m_readerPaused = 0;
        m_controls->readErrorLight.SetValue(false);
        KillTimer(DeckTimer::kReaderResume);
        return;
    default:
        break;
    }
    // The timers below follow the sound, so their ticks are dropped while the deck is silent.
    if (!playing)
        return;
    switch (id) {
    case DeckTimer::kBeatFind:
        m_graphs.OnBeatFindTimer();
        return;
    case DeckTimer::kSeek:
        StepTrackProgress();
        return;
    case DeckTimer::kTrackProgress:
        UpdateTrackProgress();
        return;
    case DeckTimer::kTimeDisplay:
        UpdateTimeDisplay();
        return;
    case DeckTimer::kTurntable:
        UpdateTurntable();
        return;
    default:
        return;
    }
}

void CDaxDeck::OnOpenFilesTimer()
{
    // Killed before the dialog opens: the dialog runs its own message loop, in which the timer
    // would fire again and open a second one.
    KillTimer(DeckTimer::kOpenFiles);
    const std::string e = "*.wav; *.mp3; *.wma; *.ogg";
    platform::FileDialogRequest request;
    // The filter is a row of label and pattern pairs separated by bars, with two bars at the end.
    request.filter = "Files (" + e + ")|" + e + "|All Files (*.*)|*.*||";
    request.flags = platform::OFN_ALLOWMULTISELECT | platform::OFN_FILEMUSTEXIST | platform::OFN_PATHMUSTEXIST |
                    platform::OFN_NOCHANGEDIR;
    std::vector<std::string> paths = platform::FileDialog(Handle(), request);
    OnForwardToMain(1);
    // The dialog's answer is bounded as its 10000-character buffer was: the
    // paths that fit whole (each with its terminator) are taken.
    std::size_t used = 0;
    std::size_t fit = 0;
    for (; fit < paths.size(); ++fit) {
        // Counts each path with its terminator. With a limit of 10000, paths of 5999 and 4000
        // characters add up to 6000 + 4001 = 10001, so just the first is taken; with 3999 both
        // fit. Whatever follows the first path that does not fit is dropped, even if it is
        // shorter.
        used += paths[fit].size() + 1;
        if (used > kOpenFilesBufferChars)
            break;
    }
    paths.resize(fit);
    if (paths.empty() || !m_playList)
        return;
    bool first = true;
    for (const std::string& path : paths) {
        m_playList->AddItem(path, -1.0f, "");
        // The first new path is loaded right after it is added, while it is still the last entry:
        // in a list that held 5 entries it has index 5. The others are merely appended.
        if (first)
            m_playList->LoadItemAt(m_playList->GetCount() - 1);
        first = false;
    }
    m_transport.EnableStartStop();
    // The button toggles, so a turning platter is stopped first; the press after loading then
    // starts the new track in both cases.
    if (PlatterTurning())
        PressStartStopButton();
    LoadCurrentTrack();
    PressStartStopButton();
    FocusRootDialog();
}

// ---------------------------------------------------------------- helpers

CDaxDeckSource& CDaxDeck::Source()
{
    // The type is read at each call, so a mode switch takes effect with the next one. 0 means CD;
    // other values mean file.
    if (g_deckSourceType[deckIndex].load() == 0)
        return m_cdSource;
    return m_fileSource;
}

// Reuses the choice made above. The cast does no harm, since that function changes nothing.
const CDaxDeckSource& CDaxDeck::Source() const { return const_cast<CDaxDeck*>(this)->Source(); }

void CDaxDeck::KillAllTimers()
{
    // kLast is included, and timers that are not running are killed as well, so callers need not
    // know which are active.
    for (platform::UINT id = DeckTimer::kFirst; id <= DeckTimer::kLast; ++id)
        KillTimer(id);
}

// The caption names what the next press will do: a button that offers to lift means the needle is
// down, and one that offers to stop means the platter turns. Changing a caption therefore changes
// the deck's state.
bool CDaxDeck::NeedleDown() const { return m_controls->needle.Caption() == kLift; }
bool CDaxDeck::PlatterTurning() const { return m_controls->startStop.Caption() == kStop; }
bool CDaxDeck::NeedleButtonEnabled() const { return m_transport.IsEnabled(CDaxTransportButtons::kNeedle); }

void CDaxDeck::SetCaptions(CNiButton& button, const char* text) { button.SetStateTexts(text); }

void CDaxDeck::SetTitle(const std::string& text) { m_controls->title.SetStateTexts(text); }

std::int32_t CDaxDeck::SourceRate() const
{
    return Source().SampleRate();
}

namespace {
// These texts are the button's captions, the stored setting and the keys of DeckTimeDisplaySeconds
// at once. Their order sets both the click sequence and the indexes used below.
const char* const kTimeModes[4] = {"Elapsed In Track:", "Remaining In Track:", "Elapsed In List:",
                                   "Remaining In List:"};
} // namespace

// Turns progress into whole seconds for the chosen mode. With a 200.9 s track at 0.25, t is 50 and
// the rest of the track 200 - 50 = 150. With 300 s of tracks before it in a list of 1000 s, the
// list modes give 350 elapsed and 1000 - 350 = 650 remaining. Without a list, or with an unknown
// mode, the result is 0.
long long DeckTimeDisplaySeconds(const std::string& mode, double progress, const CDaxPlayList* list)
{
    const int i = list ? list->GetLoadedIndex() : -1;
    const double length = list ? list->GetCurrentLength() : 0.0;
    const long long t = static_cast<long long>(std::trunc(progress * length));
    if (mode == kTimeModes[0])
        return t;
    if (!list)
        return 0;
    if (mode == kTimeModes[1])
        return static_cast<long long>(std::trunc(list->GetItemLength(i))) - t;
    if (mode == kTimeModes[2])
        return t + list->GetLengthBefore(i);
    if (mode == kTimeModes[3])
        return list->GetTotalLength() - (list->GetLengthBefore(i) + t);
    return 0;
}

void CDaxDeck::UpdateTimeDisplay()
{
    Controls& c = *m_controls;
    // The mode is taken from the caption, so the display follows a mode change at the next update.
    c.timeDisplay.SetStateTexts(FormatHms(DeckTimeDisplaySeconds(c.timeMode.Caption(), c.progress.Value(), m_playList)));
}

void CDaxDeck::SetTimeDisplayMode(const std::string& text)
{
    // A text outside the table is ignored, so neither the caption nor the stored setting can take
    // a mode that DeckTimeDisplaySeconds does not know.
    if (std::find(std::begin(kTimeModes), std::end(kTimeModes), text) == std::end(kTimeModes))
        return;
    m_controls->timeMode.SetStateTexts(text);
    CDaxSettings().SetTimeDisplayMode(deckIndex, text);
}

void CDaxDeck::OnTimeModeButton(int button)
{
    if (button != platform::kMouseLeft)
        return;
    const auto it = std::find(std::begin(kTimeModes), std::end(kTimeModes), m_controls->timeMode.Caption());
    // The end test comes first, so it + 1 is not formed from the end iterator. The last mode wraps
    // to the first, and an unknown caption starts there too.
    const bool last = it == std::end(kTimeModes) || it + 1 == std::end(kTimeModes);
    SetTimeDisplayMode(last ? kTimeModes[0] : *(it + 1));
}

// ---------------------------------------------------------------- window

void CDaxDeck::OnActivate(bool active)
{
    // Sent on both activation and deactivation, with 1 or 0, whereas the keyboard is bound only
    // when the window becomes active.
    platform::SendMessage(m_mainMixer, WM_APP_EQ_LATENCY_SHOWN, static_cast<platform::WPARAM>(deckIndex),
                          active ? 1 : 0);
    if (active)
        platform::KeyboardState::Instance().Bind(Handle());
}

platform::LRESULT CDaxDeck::OnChildClosed(int dialogId)
{
    // A tool window that closes itself has its button switched off here. The change also reaches
    // OnShowToolWindow, which the button's ValueChanged is connected to.
    Controls& c = *m_controls;
    switch (dialogId) {
    case DeckDialogId::kDeckInfo: c.showDeckInfo.SetValue(false); break;
    case DeckDialogId::kEqualizer: c.showEqualizer.SetValue(false); break;
    case DeckDialogId::kPlayList: c.showPlayList.SetValue(false); break;
    default: break;
    }
    return 0;
}

void CDaxDeck::OnCancel()
{
    // Closing the deck window hides it instead of destroying it. The tool windows' buttons go off
    // first, and the main mixer hears of the closing before the window disappears.
    Controls& c = *m_controls;
    c.showDeckInfo.SetValue(false);
    c.showEqualizer.SetValue(false);
    c.showPlayList.SetValue(false);
    platform::SendMessage(m_mainMixer, WM_APP_WINDOW_CLOSED, DeckDialogId::kDeck, deckIndex);
    ShowDeckWindow(false);
}

bool CDaxDeck::PreTranslateKey(bool down, std::uint32_t virtualKey, std::uint32_t keyData)
{
    // With the keyboard as this key left it, for the handler's modifiers.
    return platform::KeyboardState::Instance().PostKeyMessage(g_hRootDlg, down ? WM_APP_KEY_DOWN : WM_APP_KEY_UP,
                                                              virtualKey, keyData) ||
           true;
}

void CDaxDeck::FocusRootDialog() { platform::KeyboardState::Instance().Focus(g_hRootDlg); }

// ---------------------------------------------------------------- main mixer calls

std::int32_t CDaxDeck::GetBufferedBlockCount() const { return deckInfo ? deckInfo->GetDistance() : 0; }

std::string CDaxDeck::GetEffectName() const { return m_controls->effectChooser.GetWindowText(); }

double CDaxDeck::GetEffectParameter(int n) const
{
    // Parameters are numbered from 1; a number other than 1 or 2 gives 0.0.
    return n == 1 ? m_controls->effectSlide1.Value() : n == 2 ? m_controls->effectSlide2.Value() : 0.0;
}

void CDaxDeck::SetIntegerEqOn() { platform::InterlockedExchange(g_eqIntegerPath[deckIndex], 1); }
void CDaxDeck::SetIntegerEqOff() { platform::InterlockedExchange(g_eqIntegerPath[deckIndex], 0); }

void CDaxDeck::RefreshDeckInfo()
{
    // Without an information window there is nothing to refresh, so the call is allowed at any
    // time.
    if (!deckInfo)
        return;
    deckInfo->UpdatePositionMeters();
    deckInfo->UpdateLevelMeters();
    deckInfo->UpdateReverseRingDisplay();
    deckInfo->UpdateForwardRingDisplay();
}

platform::ComboBox& CDaxDeck::DriveChooser() { return m_controls->driveChooser; }

