#include "decks/deck.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/deck_ids.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"
#include "engine/disc_rings.h"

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

CDaxDeck::~CDaxDeck()
{
    m_shuttingDown = true;
    KillAllTimers();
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
    m_cdSource.Connect();
}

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
    StopDeck();
    // From here on no transport or loading command is taken, so the pump
    // below cannot start the reader again.
    m_shuttingDown = true;
    KillAllTimers();
    if (m_playList)
        m_playList->KillAllTimers();
    Source().OnShutdown();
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
    case DeckTimer::kChainBlink: {
        auto& pointer = m_controls->progress.Pointer(1);
        pointer.SetColor(pointer.GetColor() == kPointerRed ? kPointerGrey : kPointerRed);
        return;
    }
    case DeckTimer::kNeedleRedrop:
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
    case DeckTimer::kPlatterSpin:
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
        // The open-files dialog belongs to the deck window's full set-up.
        KillTimer(DeckTimer::kOpenFiles);
        return;
    case DeckTimer::kReaderResume:
        if (m_reader)
            m_reader->Resume();
        m_readerPaused = 0;
        m_controls->readErrorLight.SetValue(false);
        KillTimer(DeckTimer::kReaderResume);
        return;
    default:
        break;
    }
    if (!playing)
        return;
    switch (id) {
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

// ---------------------------------------------------------------- helpers

CDaxDeckSource& CDaxDeck::Source()
{
    if (g_deckSourceType[deckIndex].load() == 0)
        return m_cdSource;
    return m_fileSource;
}

const CDaxDeckSource& CDaxDeck::Source() const { return const_cast<CDaxDeck*>(this)->Source(); }

void CDaxDeck::KillAllTimers()
{
    for (platform::UINT id = DeckTimer::kFirst; id <= DeckTimer::kLast; ++id)
        KillTimer(id);
}

bool CDaxDeck::NeedleDown() const { return m_controls->needle.Caption() == kLift; }
bool CDaxDeck::PlatterTurning() const { return m_controls->startStop.Caption() == kStop; }
bool CDaxDeck::NeedleButtonEnabled() const { return m_transport.IsEnabled(CDaxTransportButtons::kNeedle); }

void CDaxDeck::SetCaptions(CNiButton& button, const char* text) { button.SetStateTexts(text); }

void CDaxDeck::SetTitle(const std::string& text) { m_controls->title.SetStateTexts(text); }

std::int32_t CDaxDeck::SourceRate() const
{
    return Source().SampleRate();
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
    const float base = static_cast<float>(SourceRate());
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

void CDaxDeck::SetIntegerEqOn() { platform::InterlockedExchange(g_eqIntegerPath[deckIndex], 1); }
void CDaxDeck::SetIntegerEqOff() { platform::InterlockedExchange(g_eqIntegerPath[deckIndex], 0); }

void CDaxDeck::RefreshDeckInfo()
{
    if (!deckInfo)
        return;
    deckInfo->UpdatePositionMeters();
    deckInfo->UpdateLevelMeters();
    deckInfo->UpdateReverseRingDisplay();
    deckInfo->UpdateForwardRingDisplay();
}

platform::ComboBox& CDaxDeck::DriveChooser() { return m_controls->driveChooser; }

// ---------------------------------------------------------------- transport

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
