/*
 * Keeps a deck's ring slot flags and buffer positions as plain values and copies them to the
 * window's controls when an update method is called while the meters button is on. Storing and
 * showing are separate steps, so derived facts such as a low disc buffer stay current with the
 * meters off. The meters button starts a thread that touches no control itself: it wakes on the
 * deck's event or after a second and sends the main mixer a tick message. SetUpWindow comes first,
 * because the deck number it stores picks the entries of the per-deck globals.
 */
#include "decks/deck_info.h"

#include "core/app_globals.h"
#include "core/messages.h"
#include "platform/input/keyboard_state.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

#include <QWidget>

#include <chrono>

CDaxDeckInfo::Controls::Controls()
{
    ui::BuildControls(resources::DialogTemplateOf(resources::kDeckInfoDialog), All());
}

std::vector<platform::Control*> CDaxDeckInfo::Controls::All()
{
    return {&reverseLeds, &forwardLeds, &reverseFilled, &forwardFilled, &backwardRead, &backwardWrite,
            &forwardRead, &forwardWrite, &distance, &meters, &backwardReadLed, &forwardReadLed, &spare[0],
            &spare[1], &spare[2], &spare[3], &spare[4], &unused};
}

namespace {
// A ticker may wait in a send to the user-interface thread: waits serve it.
constexpr std::chrono::milliseconds kTickerStopBound(3000);
} // namespace

CDaxDeckInfo::CDaxDeckInfo()
    : m_controls(std::make_unique<Controls>()), m_ticker(kTickerStopBound, &platform::PumpUntil)
{
    m_controls->meters.ValueChanged.Connect([this](bool on) { OnMetersButtonValueChanged(on); });
}

CDaxDeckInfo::~CDaxDeckInfo()
{
    // Ended before anything else is taken down, so that no tick goes out for a half-destroyed
    // window.
    StopTicker();
    platform::KeyboardState::Instance().UnregisterWindow(Handle());
}

void CDaxDeckInfo::SetUpWindow(platform::HWND deckWindow, std::int32_t deck)
{
    m_deckWindow = deckWindow;
    m_deck = deck;
    m_caption = ui::WindowTitle(resources::DialogTemplateOf(resources::kDeckInfoDialog), deck);
    m_reverseLights.fill(0);
    m_forwardLights.fill(0);
    m_discBufferLow = m_discBufferHalfEmpty = m_outputLow = false;
    // Agrees with the distance of 0 set below, which SetPositions also counts as short.
    m_distanceShort = true;
    m_backwardRead = m_backwardWrite = m_forwardRead = m_forwardWrite = 0;
    m_reverseFilled = m_forwardFilled = m_distance = 0;
    m_setUp = true;
}

// The slots form a ring of 120, so a write slot below the read slot has wrapped: read 110 and
// write 5 give -105 + 120 = 15. Equal slots give 0, not a full ring. Both output buffers share
// this one distance, so whichever setter ran last decides it and the two flags.
void CDaxDeckInfo::SetPositions(std::int32_t read, std::int32_t write)
{
    std::int32_t distance = write - read;
    if (write < read)
        distance += 120;
    m_distance = distance;
    g_readAheadBlocks[m_deck].store(distance);
    m_distanceShort = distance >= 0 && distance < 30;
    // With a latency setting of 8, distances 0 to 6 count as low and 7 does not. The setting is
    // loaded on every call, so a change counts from the next positions on.
    m_outputLow = distance >= 0 && distance < g_eqLatencySetting[m_deck].load() - 1;
}

void CDaxDeckInfo::SetBackwardPositions(std::int32_t read, std::int32_t write)
{
    m_backwardRead = read;
    m_backwardWrite = write;
    SetPositions(read, write);
}

void CDaxDeckInfo::SetForwardPositions(std::int32_t read, std::int32_t write)
{
    m_forwardRead = read;
    m_forwardWrite = write;
    SetPositions(read, write);
}

void CDaxDeckInfo::SetForwardRingLeds(const platform::Interlocked* flags)
{
    int count = 0;
    for (int i = 0; i < kForwardSlots; ++i) {
        // Loaded once per slot, so that the light and the count agree even if the flag changes
        // meanwhile.
        const std::int32_t flag = flags[i].load();
        m_forwardLights[i + 1] = static_cast<std::int16_t>(flag);
        count += flag != 0 ? 1 : 0;
    }
    m_forwardFilled = count;
    // Three quarters and half of the 170 slots.
    m_discBufferLow = count < 127.5;
    // 84 filled slots set this, 85 do not; the test above changes between 127 and 128.
    m_discBufferHalfEmpty = count < 85;
}

void CDaxDeckInfo::SetReverseRingLeds(const platform::Interlocked* flags)
{
    int count = 0;
    for (int i = 0; i < kReverseSlots; ++i) {
        const std::int32_t flag = flags[i].load();
        m_reverseLights[i + 1] = static_cast<std::int16_t>(flag);
        count += flag != 0 ? 1 : 0;
    }
    m_reverseFilled = count;
}

void CDaxDeckInfo::SetReadLed(int which, bool value)
{
    if (which != 0 && which != 1)
        return;
    m_readLeds[which] = value;
    (which == 0 ? m_controls->backwardReadLed : m_controls->forwardReadLed).SetValue(value);
}

bool CDaxDeckInfo::IsReadLedOn(int which) const
{
    // The range test comes first, so a bad index never reaches the array.
    return (which == 0 || which == 1) && m_readLeds[which];
}

void CDaxDeckInfo::UpdatePositionMeters()
{
    if (!m_controls->meters.Value())
        return;
    m_controls->backwardRead.SetValue(m_backwardRead);
    m_controls->backwardWrite.SetValue(m_backwardWrite);
}

void CDaxDeckInfo::UpdateLevelMeters()
{
    if (!m_controls->meters.Value())
        return;
    m_controls->forwardRead.SetValue(m_forwardRead);
    m_controls->forwardWrite.SetValue(m_forwardWrite);
    m_controls->distance.SetValue(m_distance);
}

void CDaxDeckInfo::UpdateReverseRingDisplay()
{
    if (!m_controls->meters.Value())
        return;
    // Only the lights that changed are redrawn.
    m_controls->reverseLeds.SetLights(m_reverseLights.data() + 1, kReverseSlots);
    m_controls->reverseFilled.SetValue(m_reverseFilled);
}

void CDaxDeckInfo::UpdateForwardRingDisplay()
{
    if (!m_controls->meters.Value())
        return;
    m_controls->forwardLeds.SetLights(m_forwardLights.data() + 1, kForwardSlots);
    m_controls->forwardFilled.SetValue(m_forwardFilled);
}

bool CDaxDeckInfo::IsTickerRunning() const { return m_ticker.Running(); }

void CDaxDeckInfo::OnMetersButtonValueChanged(bool on)
{
    // The running ticker is told to end through its own stop token, its run
    // flag and its event.
    m_ticker.RequestStop();
    g_deckInfoTickThread[m_deck] = nullptr;

    if (on) {
        // One ticker at a time: a quick off and on waits for the last one.
        if (m_ticker.JoinRetired() != platform::StopOutcome::Ended)
            return;  // still running, restarted meanwhile, or this window is gone
        // The thread gets copies of the deck number and the event's address, so its loop does not
        // reach into this object.
        const int deck = m_deck;
        platform::Event* event = &TickEvent();
        m_ticker.Start(
            [deck, event](platform::ThreadContext& context) {
                const std::stop_token token = context.StopToken();
                while (!token.stop_requested() && g_deckInfoTickRunFlag[deck].load() == 1) {
                    event->Wait(std::chrono::milliseconds(1000));
                    // Tested again after the wait, because a stop sets the event to cut the wait
                    // short; without this, one more tick would follow the stop.
                    if (token.stop_requested() || g_deckInfoTickRunFlag[deck].load() == 0)
                        break;
                    platform::SendMessage(g_hMainMixer, WM_APP_DECK_INFO_TICK,
                                          static_cast<platform::WPARAM>(deck), 0);
                }
            },
            platform::ThreadPriority::BelowNormal, &g_deckInfoTickRunFlag[m_deck],
            [event] { event->Set(); });
        g_deckInfoTickThread[m_deck] = m_ticker.Current();
        return;
    }
    // Only the display is zeroed for the slides: the stored positions and counts stay, and the
    // getters still answer from them.
    Controls& c = *m_controls;
    for (auto* slide : {&c.forwardRead, &c.forwardWrite, &c.distance, &c.backwardRead, &c.backwardWrite})
        slide->SetValue(0.0);
    m_forwardLights.fill(0);
    c.reverseLeds.SetLights(m_reverseLights.data() + 1, kReverseSlots);
    c.forwardLeds.SetLights(m_forwardLights.data() + 1, kForwardSlots);
    c.reverseFilled.SetValue(0.0);
    c.forwardFilled.SetValue(0.0);
}

platform::Event& CDaxDeckInfo::TickEvent()
{
    // The deck's named event once start-up has made it; a window made on its
    // own (in tests) uses its own.
    return UpdateDeckInfoEvent[m_deck] ? *UpdateDeckInfoEvent[m_deck] : m_tickEvent;
}

void CDaxDeckInfo::StopTicker()
{
    // Cleared before the wait in Stop, so that a ticker between two ticks finds 0 and leaves its
    // loop.
    platform::InterlockedExchange(g_deckInfoTickRunFlag[m_deck], 0);
    g_deckInfoTickThread[m_deck] = nullptr;
    m_ticker.Stop();
}

void CDaxDeckInfo::OnCancel()
{
    platform::SendMessage(m_deckWindow, WM_APP_WINDOW_CLOSED, 132, 0);
    m_frame.Show(false);
}

void CDaxDeckInfo::ShowFrame(bool on)
{
    // Kept so that CreateView can give the same frame to a view made later.
    m_frameShown = on;
    m_frame.SetFrame(on);
}

QWidget* CDaxDeckInfo::CreateView(QWidget* parent)
{
    // The local pointer owns the view until the last step; release then hands it to the caller,
    // while the frame only follows it.
    std::unique_ptr<QWidget> view = ui::BuildView(resources::DialogTemplateOf(resources::kDeckInfoDialog),
                                                  m_controls->All(), m_deck, [this] { OnCancel(); }, parent);
    m_frame.Adopt(view.get());
    m_frame.SetFrame(m_frameShown);
    platform::KeyboardState::KeyWindow keys;
    keys.forwardsKeys = true;
    platform::KeyboardState::Instance().RegisterWindow(Handle(), view.get(), keys);
    return view.release();
}

void CDaxDeckInfo::EnsureView()
{
    if (!m_frame.Widget())
        m_ownView.reset(CreateView());
}

void CDaxDeckInfo::ShowToolWindow(bool on)
{
    // Hiding does not build a view just to hide it.
    if (on)
        EnsureView();
    m_frame.Show(on);
}

void CDaxDeckInfo::PlaceToolWindow(const WindowRect& r)
{
    EnsureView();
    m_frame.Place(r);
}
