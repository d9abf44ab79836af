#include "decks/deck.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"
#include "engine/disc_rings.h"
#include "engine/prefetch_thread.h"
#include "engine/reader_thread.h"
#include "platform/controls/button_view.h"
#include "platform/controls/combo_box_view.h"
#include "platform/controls/knob_view.h"
#include "platform/controls/slide_view.h"

#include <QGridLayout>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace {

constexpr const char* kStart = "start";
constexpr const char* kStop = "stop";
constexpr const char* kDrop = "drop";
constexpr const char* kLift = "lift";
const CNiColor kPointerGrey(100, 100, 100);
const CNiColor kPointerRed(200, 15, 25);
// The longest a stop waits for its reader; a reader tests its run flag after
// every wake and every block, so this is never reached by a healthy reader.
constexpr std::chrono::milliseconds kReaderStopBound(10000);

platform::WPARAM W(int deck) { return static_cast<platform::WPARAM>(deck); }

} // namespace

CDaxDeck::Controls::Controls()
{
    for (CNiButton* b : {&eject, &startStop, &needle, &previous, &next})
        b->SetAction(CNiButton::Action::Indicator);
    direction.SetAction(CNiButton::Action::SwitchWhenPressed);
    rewind.SetAction(CNiButton::Action::SwitchUntilReleased);
    fastForward.SetAction(CNiButton::Action::SwitchUntilReleased);
    eject.SetStateTexts("eject");
    startStop.SetStateTexts(kStart);
    needle.SetStateTexts(kDrop);
    direction.SetStateTextA("fwd");
    direction.SetStateTextB("rev");
    rewind.SetStateTexts("<<");
    fastForward.SetStateTexts(">>");
    previous.SetStateTexts("|<");
    next.SetStateTexts(">|");
    progress.GetAxis().SetMinMax(0.0, 1.0);
    progress.Pointer(1).SetColor(kPointerGrey);
    for (CNiButton* label : {&title, &trackCounter, &timeDisplay, &tempoLabel}) {
        label->SetLook(CNiButton::Look::Label);
        label->SetAction(CNiButton::Action::Indicator);
    }
    title.SetStateTexts(kNoTrackText);
    trackCounter.SetStateTexts("0/0");
    timeDisplay.SetStateTexts("0:00:00");
    tempoLabel.SetStateTexts("0.0%");
    for (CNiButton* light : {&readErrorLight, &freshDataLight, &discBufferLight}) {
        light->SetLook(CNiButton::Look::Light);
        light->SetAction(CNiButton::Action::Indicator);
    }
    modeButton.SetStateTexts("File");
    modeButton.SetAction(CNiButton::Action::Indicator);
    platterMode.SetStateTexts("Drag");
    platterMode.SetAction(CNiButton::Action::Indicator);
    tempo.GetAxis().SetMinMax(-8.0, 8.0);
    spindle.GetAxis().SetMinMax(-1.0, 1.0);
    balance.GetAxis().SetMinMax(-1.0, 1.0);
    effectSlide1.GetAxis().SetMinMax(0.0, 1.0);
    effectSlide2.GetAxis().SetMinMax(0.0, 1.0);
    graphRange.SetPointerCount(2);
    for (CNiKnob* k : {&knob2D, &knob3D}) {
        k->GetAxis().SetMinMax(0.0, 1.0);
        k->SetPointerCount(2);
        k->Pointer(2).SetMode(CNiPointer::Mode::Indicator);
    }
    knob2D.SetVisible(false);
}

CDaxDeck::CDaxDeck() : reverse(m_platter.ReverseFlag()), m_controls(std::make_unique<Controls>())
{
    m_platter.Reset();
}

CDaxDeck::~CDaxDeck()
{
    m_shuttingDown = true;
    for (platform::UINT id = 1; id <= 17; ++id)
        KillTimer(id);
    StopReaderImpl();
    JoinRetiredReaders();
    EndPrefetchThread();
    if (g_hDeck[deckIndex] == Handle())
        g_hDeck[deckIndex] = nullptr;
}

// ---------------------------------------------------------------- set-up

void CDaxDeck::InitDeck(std::int32_t deck, platform::HWND mainMixer, CDaxDeckInfo* info,
                        CDaxDeckEqualizer* eq, CDaxPlayList* playList)
{
    deckIndex = deck;
    // Deck A dark green and green, deck B olive and yellow.
    static const CNiColor kColours[2][2] = {{CNiColor(30, 75, 0), CNiColor(0, 255, 0)},
                                            {CNiColor(98, 81, 30), CNiColor(255, 255, 0)}};
    deckColour1 = kColours[deck == 1 ? 1 : 0][0];
    deckColour2 = kColours[deck == 1 ? 1 : 0][1];
    m_mainMixer = mainMixer;
    deckInfo = info;
    equalizer = eq;
    m_playList = playList;
    g_hDeck[deck] = Handle();
    ForwardRingWakeEvent[deck] = std::make_unique<platform::Event>(platform::Event::Reset::Auto);
    ReverseRingWakeEvent[deck] = std::make_unique<platform::Event>(platform::Event::Reset::Auto);
    for (auto& flag : g_forwardRingFlags[deck])
        platform::InterlockedExchange(flag, 0);
    for (auto& flag : g_reverseRingFlags[deck])
        platform::InterlockedExchange(flag, 0);
    m_chained = 0;
    loaded = 0;
    m_chainEndCount = 0;
    m_tempoSteps = 0;
    m_previousSourceRate = 0;
    m_savedDriveItem = 0;
    m_endReached = 0;
    m_readerPaused = 0;
    m_position = 0.0;
    Controls& c = *m_controls;
    m_transport.Init(&c.eject, &c.startStop, &c.needle, &c.direction, &c.rewind, &c.fastForward,
                     &c.previous, &c.next);
    m_platter.Attach(mainMixer, deck, &c.knob2D, &c.knob3D);
    Connect();
    ResetControls();
}

void CDaxDeck::Connect()
{
    Controls& c = *m_controls;
    c.eject.MouseDown.Connect([this](int b, int, int, int) { OnEjectMouseDown(b); });
    c.startStop.MouseDown.Connect([this](int b, int, int, int) { OnStartStopMouseDown(b); });
    c.needle.MouseDown.Connect([this](int b, int, int, int) { OnNeedleButton(b); });
    c.direction.ValueChanged.Connect([this](bool on) { OnTurntableDirection(on); });
    c.rewind.ValueChanged.Connect([this](bool on) { OnSeekButtonValueChanged(on); });
    c.fastForward.ValueChanged.Connect([this](bool on) { OnSeekButtonValueChanged(on); });
    c.previous.MouseDown.Connect([this](int b, int, int, int) { OnPreviousTrackMouseDown(b); });
    c.next.MouseDown.Connect([this](int b, int, int, int) { OnNextTrackMouseDown(b); });
    c.progress.MouseDown.Connect([this](int b, int, int, int) { OnTrackProgressMouseDown(b); });
    c.progress.MouseUp.Connect([this](int b, int, int, int) { OnTrackProgressMouseUp(b); });
    c.progress.ValueChanged.Connect([this](int, double v) { OnTrackProgressValueChanged(v); });
    c.tempo.ValueChanged.Connect([this](int, double) { OnTempoValueChanged(); });
    c.spindle.ValueChanged.Connect([this](int, double) { OnTempoValueChanged(); });
    c.balance.ValueChanged.Connect([this](int, double) { OnBalanceChanged(); });
    for (CNiKnob* k : {&c.knob2D, &c.knob3D}) {
        k->MouseDown.Connect([this](int b, int, int, int) { OnTurntableMouseDown(b); });
        k->MouseUp.Connect([this](int b, int s, int, int) { OnTurntableMouseUp(b, s); });
        k->ValueChanged.Connect([this](int index, double) {
            if (index == 1)
                UpdateTurntable();
        });
    }
    c.platterMode.MouseDown.Connect([this](int b, int, int, int) {
        if (b == platform::kMouseLeft)
            SetTurntableMode(m_controls->platterMode.Caption() == "Drag" ? "Drop" : "Drag");
    });
}

void CDaxDeck::ResetControls()
{
    Controls& c = *m_controls;
    m_transport.DisableAll();
    if (g_deckSourceType[deckIndex].load() == 1)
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
    StopDeck();
    // From here on no transport or loading command is taken, so the pump
    // below cannot start the reader again.
    m_shuttingDown = true;
    for (platform::UINT id = 1; id <= 17; ++id)
        KillTimer(id);
    if (m_playList)
        m_playList->KillAllTimers();
    if (g_deckSourceType[deckIndex].load() == 0)
        m_controls->driveChooser.SetCurSel(0);
    for (int i = 0; i < 1000; ++i)
        platform::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    StopReaderImpl();
    JoinRetiredReaders();
    // The prefetch thread waits on the reverse wake event and reports to the
    // deck info window: it ends before either goes.
    EndPrefetchThread();
    g_deckDecoder[deckIndex].Close();
    m_decoderOpenPath.clear();
    ReverseRingWakeEvent[deckIndex].reset();
    ForwardRingWakeEvent[deckIndex].reset();
}

// ---------------------------------------------------------------- messages

platform::LRESULT CDaxDeck::OnMessage(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam)
{
    switch (msg) {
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
    PostMessageUntilDone(m_mainMixer, WM_APP_LATENCY_DISPLAY, W(deckIndex), flag);
}

// ---------------------------------------------------------------- timers

void CDaxDeck::OnTimer(platform::UINT id)
{
    const bool playing = g_deckPlaying[deckIndex].load() == 1;
    switch (id) {
    case 1: {
        auto& pointer = m_controls->progress.Pointer(1);
        pointer.SetColor(pointer.GetColor() == kPointerRed ? kPointerGrey : kPointerRed);
        return;
    }
    case 2:
        ++m_redropTicks;
        if (NeedleButtonEnabled() && !NeedleDown()) {
            KillTimer(2);
            PressNeedleButton();
        }
        if (m_redropTicks > 50)
            KillTimer(2);
        return;
    case 4:
        m_controls->balance.SetValue(m_autoPan.Next());
        return;
    case 6:
        // Reader throttle, only while the deck is silent. The pause is taken
        // by the reader itself before its next read, never inside one.
        if (playing)
            return;
        if (!m_readerPaused && g_readerBusyMark[deckIndex].load() == 1) {
            if (g_readerWaiting[deckIndex].load() == 0 && m_reader) {
                m_reader->Suspend();
                SetTimer(16, 200);
                m_readerPaused = 1;
            } else {
                m_readerPaused = 0;
            }
            m_controls->readErrorLight.SetValue(m_readerPaused != 0);
        }
        platform::InterlockedExchange(g_readerBusyMark[deckIndex], 1);
        return;
    case 13:
        if (!NeedleDown()) {
            const int filled = deckInfo ? deckInfo->GetForwardFilled() : 0;
            m_platter.Advance(filled / 170.0);
            UpdateTurntablePointer();
        }
        return;
    case 15:
        // The open-files dialog belongs to the deck window's full set-up.
        KillTimer(15);
        return;
    case 16:
        if (m_reader)
            m_reader->Resume();
        m_readerPaused = 0;
        m_controls->readErrorLight.SetValue(false);
        KillTimer(16);
        return;
    default:
        break;
    }
    if (!playing)
        return;
    switch (id) {
    case 10:
        StepTrackProgress();
        return;
    case 11:
        UpdateTrackProgress();
        return;
    case 14:
        UpdateTimeDisplay();
        return;
    case 17:
        UpdateTurntable();
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- helpers

bool CDaxDeck::NeedleDown() const { return m_controls->needle.Caption() == kLift; }
bool CDaxDeck::PlatterTurning() const { return m_controls->startStop.Caption() == kStop; }
bool CDaxDeck::NeedleButtonEnabled() const { return m_transport.IsEnabled(CDaxTransportButtons::kNeedle); }

void CDaxDeck::SetCaptions(CNiButton& button, const char* text) { button.SetStateTexts(text); }

void CDaxDeck::SetTitle(const std::string& text) { m_controls->title.SetStateTexts(text); }

std::int32_t CDaxDeck::SourceRate() const
{
    return g_deckSourceType[deckIndex].load() == 0 ? 44100 : g_deckDecoder[deckIndex].GetSampleRate();
}

void CDaxDeck::UpdateTimeDisplay()
{
    const float length = m_playList ? m_playList->GetCurrentLength() : -1.0f;
    const int t = length > 0 ? static_cast<int>(m_controls->progress.Value() * length) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    m_controls->timeDisplay.SetStateTexts(text);
}

// ---------------------------------------------------------------- main mixer calls

void CDaxDeck::SetPlayPositions(std::int32_t play, std::int32_t write)
{
    m_platter.SetPositions(play, write);
    if (deckInfo)
        deckInfo->SetBackwardPositions(play / kBlockBytes, write / kBlockBytes);
}

void CDaxDeck::OnBlockPlayed(std::int32_t play, std::int32_t write)
{
    const int d = deckIndex;
    m_platter.UpdateFromPlayPosition(play, write);
    const std::int32_t rate = SourceRate();
    if (rate > 0)
        m_position += m_platter.GetPlayedBytes() / (rate * 4.0);
    const int playSlot = play / kBlockBytes;
    Controls& c = *m_controls;
    if (!m_platter.IsTouched() && deckInfo) {
        deckInfo->SetForwardPositions(playSlot, write / kBlockBytes);
        const bool low = deckInfo->IsOutputBufferLow();
        if (!c.freshDataLight.Value() && low) {
            c.freshDataLight.SetValue(true);
            platform::InterlockedExchange(g_deckOutputLow[d], 1);
        } else if (c.freshDataLight.Value() && !low) {
            c.freshDataLight.SetValue(false);
            platform::InterlockedExchange(g_deckOutputLow[d], 0);
        }
        const bool discLow = deckInfo->IsDiscBufferLow();
        if (!c.discBufferLight.Value() && discLow && g_deckPlaying[d].load() == 1 && m_reader) {
            m_reader->SetPriority(platform::ThreadPriority::TimeCritical);
            platform::SendMessage(m_mainMixer, WM_APP_READER_PRIORITY, W(d), 1);
            c.discBufferLight.SetValue(true);
        } else if (c.discBufferLight.Value() && !discLow) {
            if (m_reader)
                m_reader->SetPriority(platform::ThreadPriority::BelowNormal);
            platform::SendMessage(m_mainMixer, WM_APP_READER_PRIORITY, W(d), 0);
            c.discBufferLight.SetValue(false);
        }
        bool colourDone = false;
        if (g_deckDiscBufferLow[d].load() == 0 && deckInfo->IsDiscBufferHalfEmpty()) {
            if (!m_reader) {
                colourDone = true;
            } else {
                platform::InterlockedExchange(g_deckDiscBufferLow[d], 1);
                c.discBufferLight.SetOnColor(CNiColor(200, 20, 20));
            }
        } else if (g_deckDiscBufferLow[d].load() == 1 && !deckInfo->IsDiscBufferHalfEmpty()) {
            if (m_reader)
                platform::InterlockedExchange(g_deckDiscBufferLow[d], 0);
            c.discBufferLight.SetOnColor(CNiColor(200, 200, 20));
        }
        (void)colourDone;
    }
    if (playSlot >= 0 && playSlot < kOutputSlots && blockTags[playSlot] == -1) {
        OnEndOfTrack();
        if (m_reader)
            c.readErrorLight.SetValue(true);
        return;
    }
    if (m_chained && m_chainEndCount <= 0)
        SwitchChainedTrack();
}

void CDaxDeck::SwitchChainedTrack()
{
    ClearChainedTrack();
    if (!m_playList)
        return;
    if (g_deckSourceType[deckIndex].load() == 0)
        return;  // audio CDs come with their own drive support
    if (!m_playList->LoadNext())
        return;
    m_position = 0.0;
    RefreshTrackText();
    // Only a decoder that really opened the new entry has a rate to compare.
    if (m_decoderOpenPath.empty() || m_decoderOpenPath != m_playList->GetCurrentPath())
        return;
    const std::int32_t r = g_deckDecoder[deckIndex].GetSampleRate();
    if (r != m_previousSourceRate) {
        PostMessageUntilDone(m_mainMixer, WM_APP_NEEDLE_LIFTED, W(deckIndex), r);
        PostMessageUntilDone(m_mainMixer, WM_APP_DECK_RECONFIGURED, W(deckIndex), r);
        PostMessageUntilDone(m_mainMixer, WM_APP_NEEDLE_DROPPED, W(deckIndex), 0);
    }
}

std::int32_t CDaxDeck::GetBufferedBlockCount() const { return deckInfo ? deckInfo->GetDistance() : 0; }

void CDaxDeck::UpdateTurntablePointer()
{
    if (g_allMinimised.load() != 0 || m_platter.IsTouched() || !m_platter.Knob())
        return;
    m_platter.Knob()->Pointer(1).SetValue(m_platter.IsReverse() ? m_platter.GetRemainingPhase()
                                                                : m_platter.GetPhase());
}

void CDaxDeck::SetTurntablePhaseFromBytes(std::int32_t bytes) { m_platter.SetPhaseFromBytes(bytes); }

double CDaxDeck::GetBalance() const { return m_controls->balance.Value(); }

void CDaxDeck::SetBalance(double delta)
{
    CNiSlide& b = m_controls->balance;
    b.SetValue(std::clamp(b.Value() + delta, b.GetAxis().GetMinimum(), b.GetAxis().GetMaximum()));
}

std::string CDaxDeck::GetEffectName() const { return m_controls->effectChooser.GetWindowText(); }

double CDaxDeck::GetEffectParameter(int n) const
{
    return n == 1 ? m_controls->effectSlide1.Value() : n == 2 ? m_controls->effectSlide2.Value() : 0.0;
}

double CDaxDeck::GetPlaybackRate() const
{
    return 44100.0 * (1.0 + (m_controls->tempo.Value() + m_controls->spindle.Value() * 4.0) / 100.0);
}

void CDaxDeck::UpdateTempo()
{
    const float t = static_cast<float>(m_controls->tempo.Value());
    const float spindle = static_cast<float>(m_controls->spindle.Value());
    const float base = g_deckSourceType[deckIndex].load() == 0
                           ? 44100.0f
                           : static_cast<float>(g_deckDecoder[deckIndex].GetSampleRate());
    const float p = spindle * 4.0f + static_cast<float>(m_tempoSteps) + t;
    const int n = p < 0 ? static_cast<int>((p - 0.01f) * 10.0f) : static_cast<int>((p + 0.01f) * 10.0f);
    const double v = std::clamp(n * 0.1, -75.0, 75.0);
    char text[32];
    auto res = std::to_chars(text, text + sizeof text - 4, v, std::chars_format::general, 6);
    std::string label(text, res.ptr);
    if (label.find('.') == std::string::npos)
        label += ".0";
    m_controls->tempoLabel.SetStateTexts(label + "%");

    const float q = std::clamp(spindle * 4.0f + t + static_cast<float>(m_tempoSteps), -75.0f, 75.0f);
    const long double rate = static_cast<long double>(base) * static_cast<long double>(q) *
                                 static_cast<long double>(0.01f) +
                             static_cast<long double>(base);
    PostMessageUntilDone(m_mainMixer, WM_APP_DECK_RATE, W(deckIndex),
                         static_cast<platform::LPARAM>(std::trunc(rate)));
}

void CDaxDeck::AddTempoSteps(int n)
{
    m_tempoSteps += n;
    UpdateTempo();
}

void CDaxDeck::OnTempoValueChanged() { UpdateTempo(); }

void CDaxDeck::OnBalanceChanged()
{
    PostMessageUntilDone(m_mainMixer, WM_APP_DECK_BALANCE, W(deckIndex),
                         static_cast<platform::LPARAM>(m_controls->balance.Value()));
}

void CDaxDeck::SelectCdDrive(std::int32_t drive)
{
    // Audio CD reading comes with the CD drive support; until then a drive is
    // only recorded and the deck offers nothing to play from it.
    platform::InterlockedExchange(g_deckCdDrive[deckIndex], drive);
    m_transport.DisableAll();
    m_transport.EnableEject();
    m_transport.EnableStartStop();
}

std::string CDaxDeck::GetCdDriveName() const { return m_controls->driveChooser.GetWindowText(); }

void CDaxDeck::SetIntegerEqOn() { platform::InterlockedExchange(g_eqIntegerPath[deckIndex], 1); }
void CDaxDeck::SetIntegerEqOff() { platform::InterlockedExchange(g_eqIntegerPath[deckIndex], 0); }

void CDaxDeck::SetGraphNumberType(bool, bool)
{
    // The deck graphs come with the deck window's full set-up.
}

void CDaxDeck::RefreshDeckInfo()
{
    if (!deckInfo)
        return;
    deckInfo->UpdatePositionMeters();
    deckInfo->UpdateLevelMeters();
    deckInfo->UpdateReverseRingDisplay();
    deckInfo->UpdateForwardRingDisplay();
}

double CDaxDeck::GetGraphRangePointer1() const { return m_controls->graphRange.Pointer(1).Value(); }
double CDaxDeck::GetGraphRangePointer2() const { return m_controls->graphRange.Pointer(2).Value(); }
platform::ComboBox& CDaxDeck::DriveChooser() { return m_controls->driveChooser; }

// ---------------------------------------------------------------- transport

void CDaxDeck::OnStartStopMouseDown(int button)
{
    if (button != platform::kMouseLeft || Busy())
        return;
    DoStartStop();
}

void CDaxDeck::DoStartStop()
{
    Controls& c = *m_controls;
    if (PlatterTurning()) {
        if (NeedleDown())
            DoNeedle();
        m_transport.DisableNeedle();
        StopReaderThread();
        if (g_deckSourceType[deckIndex].load() == 0)
            c.driveChooser.SetEnabled(true);
        c.modeButton.SetEnabled(true);
        SetCaptions(c.startStop, kStart);
    } else {
        if (g_deckSourceType[deckIndex].load() == 0)
            return;  // no audio CD reading yet
        StartReaderThread();
        c.driveChooser.SetEnabled(false);
        c.modeButton.SetEnabled(false);
        SetCaptions(c.startStop, kStop);
        m_transport.EnablePlayControls();
    }
}

void CDaxDeck::OnNeedleButton(int button)
{
    if (button != platform::kMouseLeft || Busy())
        return;
    DoNeedle();
}

void CDaxDeck::DoNeedle()
{
    Controls& c = *m_controls;
    const int d = deckIndex;
    if (!NeedleDown()) {
        SetCaptions(c.needle, kLift);
        c.needle.SetStateImages(m_transport.sparePictures[2]);
        if (m_endReached)
            return;
        c.readErrorLight.SetValue(false);
        PostMessageUntilDone(m_mainMixer, WM_APP_NEEDLE_DROPPED, W(d), 0);
        m_transport.EnableDirection();
        SetTimer(11, 50);
        SetTimer(14, 500);
        SetTimer(17, 300);
        if (m_playList)
            m_playList->SetPlaying(true);
        UpdateTimeDisplay();
        return;
    }
    c.freshDataLight.SetValue(false);
    platform::InterlockedExchange(g_deckOutputLow[d], 0);
    SetCaptions(c.needle, kDrop);
    c.needle.SetStateImages(m_transport.sparePictures[0]);
    platform::SendMessage(m_mainMixer, WM_APP_READER_PRIORITY, W(d), 0);
    platform::InterlockedExchange(g_deckOutputLow[d], 0);
    platform::InterlockedExchange(g_deckDiscBufferLow[d], 0);
    if (m_reader)
        m_reader->SetPriority(platform::ThreadPriority::BelowNormal);
    PostMessageUntilDone(m_mainMixer, WM_APP_NEEDLE_LIFTED, W(d), 0);
    m_transport.DisableDirection();
    ClearChainedTrack();
    KillTimer(11);
    KillTimer(14);
    KillTimer(17);
    if (m_playList)
        m_playList->SetPlaying(false);
    // A touch cannot outlive the needle: nothing would ever release it.
    m_platter.ClearTouch();
}

void CDaxDeck::OnTurntableDirection(bool reverseOn)
{
    const int d = deckIndex;
    if (reverseOn) {
        if (m_platter.IsLoopHeld() && g_deckPlaying[d].load() == 1) {
            m_controls->platterMode.SetEnabled(true);
            m_platter.ClearReleased();
        }
        platform::SendMessage(m_mainMixer, WM_APP_DECK_PLAY, W(d), 0);
        platform::SendMessage(m_mainMixer, WM_APP_REVERSE_STARTED, W(d), 0);
        m_platter.SetReverse(true);
        return;
    }
    platform::SendMessage(m_mainMixer, WM_APP_REVERSE_STOPPED, W(d), 0);
    m_platter.SetReverse(false);
    platform::InterlockedExchange(g_prefetchRunFlag[d], 0);
    if (ReverseRingWakeEvent[d])
        ReverseRingWakeEvent[d]->Set();
    const std::int32_t b = m_platter.GetBlock();
    platform::SendMessage(m_mainMixer, WM_APP_TURNTABLE_SPEED, W(d), b);
    platform::SendMessage(m_mainMixer, WM_APP_DECK_PLAY, W(d), 1);
}

void CDaxDeck::OnSeekButtonValueChanged(bool on)
{
    if (on) {
        m_followPlayback = 0;
        ClearChainedTrack();
        SetTimer(10, 100);
        return;
    }
    KillTimer(10);
    OnTrackProgressMouseUp(platform::kMouseLeft);
}

void CDaxDeck::StepTrackProgress()
{
    const float length = m_playList ? m_playList->GetCurrentLength() : -1.0f;
    // An unknown or empty length has no second to step by.
    if (!(length > 0.0f))
        return;
    CNiSlide& p = m_controls->progress;
    double v = p.Value();
    if (m_controls->fastForward.Value())
        v += 1.0 / length;
    else if (m_controls->rewind.Value())
        v -= 1.0 / length;
    else
        return;
    p.SetValue(std::clamp(v, p.GetAxis().GetMinimum(), p.GetAxis().GetMaximum()));
}

void CDaxDeck::OnTrackProgressMouseDown(int button)
{
    if (button != platform::kMouseLeft)
        return;
    m_followPlayback = 0;
    ClearChainedTrack();
}

void CDaxDeck::OnTrackProgressValueChanged(double)
{
    if (!m_followPlayback)
        UpdateTimeDisplay();
}

void CDaxDeck::OnTrackProgressMouseUp(int button)
{
    if (button != platform::kMouseLeft || Busy())
        return;
    Reposition();
}

void CDaxDeck::Reposition()
{
    Controls& c = *m_controls;
    if (c.title.Caption() == kNoTrackText) {
        m_followPlayback = 1;
        return;
    }
    m_endReached = 0;
    const bool needleWasDown = NeedleDown();
    if (needleWasDown) {
        DoNeedle();
        m_transport.DisableNeedle();
    }
    StopReaderThread();
    const double fraction = c.progress.Value();
    if (g_deckSourceType[deckIndex].load() == 1 && m_playList) {
        // While chained the decoder already reads the next file: the seek
        // belongs to the current one.
        if (m_chained)
            ClearChainedTrack();
        const std::string p = m_playList->GetCurrentPath();
        if (p != g_deckDecoder[deckIndex].GetPath() || m_decoderOpenPath != p) {
            g_deckDecoder[deckIndex].Close();
            OpenFileInDecoder(p);
        }
        g_deckDecoder[deckIndex].SeekFraction(static_cast<float>(fraction));
    }
    m_position = fraction * (m_playList ? m_playList->GetCurrentLength() : 0.0f);
    if (PlatterTurning())
        StartReaderThread();
    if (needleWasDown) {
        m_redropTicks = 0;
        SetTimer(2, 100);
    }
    m_followPlayback = 1;
}

void CDaxDeck::SetPositionFraction(double fraction)
{
    if (Busy())
        return;
    m_followPlayback = 0;
    ClearChainedTrack();
    m_position = fraction * (m_playList ? m_playList->GetCurrentLength() : 0.0f);
    m_controls->progress.SetValue(fraction);
    Reposition();
}

void CDaxDeck::OnPreviousTrackMouseDown(int button)
{
    if (button != platform::kMouseLeft || Busy() || !m_playList)
        return;
    if (m_playList->LoadPrevious())
        LoadCurrentTrack();
}

void CDaxDeck::OnNextTrackMouseDown(int button)
{
    if (button != platform::kMouseLeft || Busy() || !m_playList)
        return;
    if (m_playList->LoadNext())
        LoadCurrentTrack();
}

void CDaxDeck::OnEjectMouseDown(int button)
{
    if (button != platform::kMouseLeft || Busy())
        return;
    if (g_deckSourceType[deckIndex].load() == 0) {
        if (PlatterTurning())
            DoStartStop();
        return;  // drive handling comes with the CD drive support
    }
    OnForwardToMain(0);
    SetTimer(15, 750);
}

namespace {
// The press of a button from the keyboard: on, the handler, off.
template <class F>
void Press(CNiButton& button, F&& handler)
{
    if (!button.IsEnabled())
        return;
    button.SetValue(true);
    handler();
    button.SetValue(false);
}
} // namespace

void CDaxDeck::PressStartStopButton()
{
    Press(m_controls->startStop, [this] { OnStartStopMouseDown(platform::kMouseLeft); });
}

void CDaxDeck::PressNeedleButton()
{
    Press(m_controls->needle, [this] { OnNeedleButton(platform::kMouseLeft); });
}

void CDaxDeck::PressEjectButton()
{
    Press(m_controls->eject, [this] { OnEjectMouseDown(platform::kMouseLeft); });
}

void CDaxDeck::PressNextTrackButton()
{
    Press(m_controls->next, [this] { OnNextTrackMouseDown(platform::kMouseLeft); });
}

void CDaxDeck::PressPreviousTrackButton()
{
    Press(m_controls->previous, [this] { OnPreviousTrackMouseDown(platform::kMouseLeft); });
}

void CDaxDeck::PressFastForward()
{
    if (m_controls->fastForward.IsEnabled())
        m_controls->fastForward.SetValue(true);
}

void CDaxDeck::PressRewind()
{
    if (m_controls->rewind.IsEnabled())
        m_controls->rewind.SetValue(true);
}

void CDaxDeck::PressReverse()
{
    if (m_controls->direction.IsEnabled())
        m_controls->direction.SetValue(true);
}

void CDaxDeck::ReleaseFastForward()
{
    if (m_controls->fastForward.IsEnabled())
        m_controls->fastForward.SetValue(false);
}

void CDaxDeck::ReleaseRewind()
{
    if (m_controls->rewind.IsEnabled())
        m_controls->rewind.SetValue(false);
}

void CDaxDeck::ReleaseReverse()
{
    if (m_controls->direction.IsEnabled())
        m_controls->direction.SetValue(false);
}

void CDaxDeck::LiftNeedleIfDown()
{
    if (NeedleDown())
        OnNeedleButton(platform::kMouseLeft);
}

void CDaxDeck::StopIfRunning()
{
    if (PlatterTurning())
        OnStartStopMouseDown(platform::kMouseLeft);
}

void CDaxDeck::StopDeck()
{
    if (PlatterTurning())
        OnStartStopMouseDown(platform::kMouseLeft);
    if (deckInfo)
        deckInfo->GetControls().meters.SetValue(false);
}

// ---------------------------------------------------------------- loading

bool CDaxDeck::OpenFileInDecoder(const std::string& path)
{
    m_previousSourceRate = g_deckDecoder[deckIndex].GetSampleRate();
    const bool ok = g_deckDecoder[deckIndex].Open(path, true);
    m_decoderOpenPath = ok ? path : std::string();
    return ok;
}

std::int32_t CDaxDeck::LoadCurrentTrack()
{
    if (Busy() || !m_playList)
        return -1;
    if (g_deckSourceType[deckIndex].load() == 0)
        return -1;  // audio CDs are read once the CD drive support is in
    const std::string p = m_playList->GetCurrentPath();
    bool needleWasDown = false;
    if (!p.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(p, error)) {
            SetTitle("The file does not exist");
            return -1;
        }
        // The decoder is changed only with no reader reading from it.
        needleWasDown = NeedleDown();
        if (needleWasDown) {
            DoNeedle();
            m_transport.DisableNeedle();
        }
        StopReaderThread();
        if (!OpenFileInDecoder(p)) {
            // Nothing is left to play: the decoder closed the old track.
            ClearChainedTrack();
            if (PlatterTurning())
                DoStartStop();
            loaded = 0;
            m_transport.DisableAll();
            m_transport.EnableEject();
            SetTitle("Unknown File Type");
            return -1;
        }
        m_playList->SetCurrentLength(static_cast<float>(g_deckDecoder[deckIndex].GetDurationSeconds()));
    }
    m_followPlayback = 0;
    ClearChainedTrack();
    m_position = 0.0;
    m_controls->progress.SetValue(0.0);
    Reposition();
    RefreshTrackText();
    std::fill(std::begin(blockTags), std::end(blockTags), 0);
    m_transport.EnableStartStop();
    if (needleWasDown && PlatterTurning()) {
        m_redropTicks = 0;
        SetTimer(2, 100);
    }
    return 0;
}

std::int32_t CDaxDeck::OnLoadAndStart()
{
    if (m_shuttingDown)
        return 0;
    if (m_stopping) {
        m_loadPending = true;
        return 0;
    }
    if (LoadCurrentTrack() == 0 && !PlatterTurning())
        DoStartStop();
    return 0;
}

void CDaxDeck::LoadFirstTrackAndStart()
{
    if (Busy() || !m_playList || m_playList->GetCount() < 1)
        return;
    m_playList->LoadFirst();
    if (LoadCurrentTrack() == 0)
        DoStartStop();
}

void CDaxDeck::ClearChainedTrack()
{
    KillTimer(1);
    m_controls->progress.Pointer(1).SetColor(kPointerGrey);
    m_chained = 0;
}

std::int32_t CDaxDeck::OnEndOfSource()
{
    if (m_chained)
        return 0;
    // A reader being stopped is not chained on: its position is about to change.
    if (m_stopping || m_shuttingDown)
        return 0;
    bool opened = false;
    if (g_deckSourceType[deckIndex].load() == 1 && m_playList) {
        const std::string n = m_playList->GetNextPath();
        if (!n.empty())
            opened = OpenFileInDecoder(n);
    }
    m_chainEndCount = deckInfo ? deckInfo->GetDistance() + deckInfo->GetForwardFilled() : 0;
    m_chained = 1;
    SetTimer(1, 300);
    return opened ? 1 : 0;
}

void CDaxDeck::OnEndOfTrack()
{
    m_endReached = 1;
    if (PlatterTurning())
        DoStartStop();
    ClearChainedTrack();
    m_controls->progress.SetValue(m_controls->progress.GetAxis().GetMaximum());
    UpdateTimeDisplay();
}

void CDaxDeck::RefreshTrackText()
{
    if (!m_playList)
        return;
    SetTitle(m_playList->GetCurrentFileName());
    // The length comes only from a decoder open on this very entry; a failed
    // open must not wipe a length measured before.
    if (g_deckSourceType[deckIndex].load() == 1 && !m_decoderOpenPath.empty() &&
        m_decoderOpenPath == m_playList->GetCurrentPath()) {
        const double seconds = g_deckDecoder[deckIndex].GetDurationSeconds();
        if (seconds > 0.0)
            m_playList->SetCurrentLength(static_cast<float>(seconds));
    }
    OnPlayListPosition();
}

void CDaxDeck::OnPlayListPosition()
{
    if (!m_playList)
        return;
    m_controls->trackCounter.SetStateTexts(std::to_string(m_playList->GetLoadedIndex() + 1) + "/" +
                                           std::to_string(m_playList->GetCount()));
}

double CDaxDeck::GetPlayTimeSeconds() const
{
    const int n = m_chained ? m_chainEndCount
                            : (deckInfo ? deckInfo->GetDistance() + deckInfo->GetForwardFilled() : 0);
    const std::int32_t r = SourceRate();
    return r > 0 ? n * static_cast<double>(kBlockBytes) / (r * 4.0) : 0.0;
}

void CDaxDeck::UpdateTrackProgress()
{
    if (!m_followPlayback || g_deckSourceType[deckIndex].load() == 0)
        return;
    const CDaxAudioFile& decoder = g_deckDecoder[deckIndex];
    CNiSlide& p = m_controls->progress;
    if (m_platter.IsReverse()) {
        const double length = decoder.GetDurationSeconds();
        if (length > 0.0)
            p.SetValue(decoder.GetPositionSeconds() / length);
        return;
    }
    const double b = GetPlayTimeSeconds();
    double s = 0.0;
    double length = 0.0;
    if (m_chained) {
        s = length = m_playList ? m_playList->GetCurrentLength() : 0.0;
    } else {
        s = decoder.GetPositionSeconds();
        length = decoder.GetDurationSeconds();
    }
    const double estimate = s - b;
    if (std::fabs(m_position - estimate) > 4.0)
        m_position = estimate;
    if (length > 0.0)
        p.SetValue(m_position / length);
}

// ---------------------------------------------------------------- reader thread

void CDaxDeck::StartReaderThread()
{
    // A start asked for while a stop waits for its reader is not taken: the
    // command that caused it was refused or deferred.
    if (m_stopping || m_shuttingDown)
        return;
    if (g_deckSourceType[deckIndex].load() == 0)
        return;
    std::fill(std::begin(blockTags), std::end(blockTags), 0);
    loaded = 0;
    StopReaderThread();
    if (m_stopping || m_reader)
        return;
    forwardReadIndex = 0;
    loaded = 1;
    const int d = deckIndex;
    // The stop above retired the last generation; the new reader takes the
    // fresh one.
    g_readerGeneration[d].store(m_readerGeneration);
    // The new reader's first pass fills the whole ring.
    if (ForwardRingWakeEvent[d])
        ForwardRingWakeEvent[d]->Set();
    m_reader = std::make_unique<platform::Thread>();
    m_reader->Start([this](platform::ThreadContext& context) { ReaderThreadProc(context, &deckIndex); },
                    platform::ThreadPriority::AboveNormal, &g_readerRunFlag[d]);
    SetTimer(6, 300);
    SetTimer(13, 50);
}

void CDaxDeck::StopReaderThread()
{
    if (m_stopping)
        return;  // the stop under way ends the reader
    StopReaderImpl();
    JoinRetiredReaders();
    if (m_loadPending && !m_shuttingDown) {
        m_loadPending = false;
        platform::PostMessage(Handle(), WM_APP_LOAD_SELECTED, 0, 0);
    }
}

void CDaxDeck::StopReaderImpl()
{
    const int d = deckIndex;
    KillTimer(6);
    KillTimer(13);
    KillTimer(16);
    m_stopping = true;
    platform::Thread* reader = m_reader.get();
    if (reader)
        reader->Resume();
    m_readerPaused = 0;
    platform::InterlockedExchange(g_readerRunFlag[d], 0);
    if (ForwardRingWakeEvent[d])
        ForwardRingWakeEvent[d]->Set();
    if (reader) {
        reader->RequestStop();
        // Waits for this very reader, serving the sends it may be blocked in
        // (block done, end of source, ended) meanwhile.
        platform::PumpUntil([reader] { return !reader->Running(); }, kReaderStopBound);
        if (m_reader.get() == reader)
            m_retiredReaders.push_back(std::move(m_reader));
    }
    // Notices still queued from the stopped reader are stale from here on.
    m_readerGeneration = m_readerGeneration + 1;
    m_stopping = false;
}

void CDaxDeck::JoinRetiredReaders()
{
    for (auto& t : m_retiredReaders) {
        platform::PumpUntil([&t] { return !t->Running(); }, kReaderStopBound);
        t->Join(std::chrono::milliseconds(1000));
    }
    std::erase_if(m_retiredReaders, [](const std::unique_ptr<platform::Thread>& t) { return !t->Joinable(); });
}

void CDaxDeck::OnReaderThreadEnded(std::int32_t generation)
{
    // The thread returns right after this send: it is joined later, never here.
    if (m_reader && generation == m_readerGeneration)
        m_retiredReaders.push_back(std::move(m_reader));
}

void CDaxDeck::OnBufferPrimed(std::int32_t generation)
{
    // Only the current reader's notice counts; one from a reader stopped
    // since would prefeed a ring that is being refilled. A reader that read a
    // short file to its end may already have ended: its ENDED send overtakes
    // this post, and the notice still stands.
    if (m_stopping || generation != m_readerGeneration)
        return;
    if (m_reader)
        m_reader->SetPriority(platform::ThreadPriority::BelowNormal);
    const std::int32_t r = SourceRate();
    PostMessageUntilDone(m_mainMixer, WM_APP_DECK_RECONFIGURED, W(deckIndex), r);
    PostMessageUntilDone(m_mainMixer, WM_APP_PREFILL, W(deckIndex), 0);
}

void CDaxDeck::StartPrefetchThread()
{
    if (m_shuttingDown)
        return;
    if (m_prefetch && m_prefetch->Running()) {
        if (g_prefetchRunFlag[deckIndex].load() != 0)
            return;
        // Stopped but not ended yet: the new start would set its run flag
        // again and keep the old thread going, so it ends first.
        EndPrefetchThread();
    }
    reverseReadIndex = 0;
    m_prefetch = std::make_unique<platform::Thread>();
    m_prefetch->Start([this](platform::ThreadContext& context) { PrefetchThreadProc(context, &deckIndex); },
                      platform::ThreadPriority::AboveNormal, &g_prefetchRunFlag[deckIndex]);
}

void CDaxDeck::StopPrefetchThread()
{
    platform::InterlockedExchange(g_prefetchRunFlag[deckIndex], 0);
    if (ReverseRingWakeEvent[deckIndex])
        ReverseRingWakeEvent[deckIndex]->Set();
}

void CDaxDeck::EndPrefetchThread()
{
    if (!m_prefetch)
        return;
    StopPrefetchThread();
    m_prefetch->RequestStop();
    // It may be blocked in a send to this window: serve it meanwhile.
    platform::PumpUntil([this] { return !m_prefetch->Running(); }, kReaderStopBound);
    m_prefetch.reset();
}

// ---------------------------------------------------------------- platter

void CDaxDeck::OnTurntableMouseDown(int button)
{
    if (button == platform::kMouseLeft && g_deckPlaying[deckIndex].load() == 1)
        m_platter.BeginTouch();
}

void CDaxDeck::OnTurntableMouseUp(int button, int shift)
{
    OnTurntableKnob(button, shift);
    // Every mouse-up ends the touch, also one that began while playing and
    // ends after the needle was lifted.
    m_platter.ClearTouch();
}

void CDaxDeck::OnTurntableKnob(int button, int shift)
{
    if (g_deckPlaying[deckIndex].load() != 1)
        return;
    Controls& c = *m_controls;
    if (button == platform::kMouseLeft) {
        const bool loop = shift == platform::kShiftMask;
        c.platterMode.SetEnabled(!loop);
        if (loop)
            m_transport.DisableDirection();
        c.direction.SetValue(false);
        m_platter.EndScratch(m_platter.Knob() ? m_platter.Knob()->Value() : 0.0, loop);
        UpdateTempo();
    } else if (button == platform::kMouseRight) {
        c.platterMode.SetEnabled(true);
        m_platter.ClearReleased();
    }
}

void CDaxDeck::UpdateTurntable()
{
    if (g_deckPlaying[deckIndex].load() != 1 || !m_platter.IsTouched())
        return;
    if (m_controls->platterMode.Caption() == "Drag") {
        m_platter.Track();
        if (m_platter.GetLastMove() < 0)
            m_controls->direction.SetValue(true);
        else if (m_platter.GetLastMove() > 0)
            m_controls->direction.SetValue(false);
    }
}

void CDaxDeck::SetTurntableMode(const std::string& text)
{
    if (text == "Drop")
        m_platter.SetMode(1);
    else if (text == "Drag")
        m_platter.SetMode(0);
    else
        return;
    m_controls->platterMode.SetStateTexts(text);
}

// ---------------------------------------------------------------- view

QWidget* CDaxDeck::CreateView(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setWindowTitle(deckIndex == 0 ? "Deck A" : "Deck B");
    auto* grid = new QGridLayout(w);
    Controls& c = *m_controls;
    grid->addWidget(new platform::ButtonView(c.title, w), 0, 0, 1, 6);
    grid->addWidget(new platform::ButtonView(c.trackCounter, w), 0, 6);
    grid->addWidget(new platform::ButtonView(c.timeDisplay, w), 0, 7);
    int col = 0;
    for (CNiButton* b : {&c.eject, &c.startStop, &c.needle, &c.direction, &c.rewind, &c.fastForward,
                         &c.previous, &c.next})
        grid->addWidget(new platform::ButtonView(*b, w), 1, col++);
    grid->addWidget(new platform::SlideView(c.progress, w), 2, 0, 1, 8);
    grid->addWidget(new platform::KnobView(c.knob3D, w), 3, 0, 3, 4);
    grid->addWidget(new platform::SlideView(c.tempo, w), 3, 4, 3, 1);
    grid->addWidget(new platform::SlideView(c.spindle, w), 3, 5, 3, 1);
    grid->addWidget(new platform::ButtonView(c.tempoLabel, w), 3, 6);
    grid->addWidget(new platform::ButtonView(c.platterMode, w), 4, 6);
    grid->addWidget(new platform::ButtonView(c.readErrorLight, w), 3, 7);
    grid->addWidget(new platform::ButtonView(c.freshDataLight, w), 4, 7);
    grid->addWidget(new platform::ButtonView(c.discBufferLight, w), 5, 7);
    grid->addWidget(new platform::SlideView(c.balance, w), 6, 0, 1, 4);
    grid->addWidget(new platform::ComboBoxView(c.driveChooser, w), 6, 4, 1, 2);
    grid->addWidget(new platform::ButtonView(c.modeButton, w), 6, 6);
    return w;
}
