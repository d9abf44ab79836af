#include "decks/deck_info.h"

#include "core/app_globals.h"
#include "core/messages.h"
#include "platform/controls/button_view.h"
#include "platform/controls/led_strip_view.h"
#include "platform/controls/slide_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <chrono>

CDaxDeckInfo::Controls::Controls()
{
    meters.SetStateTextA("Meters");
    meters.SetStateTextB("Meters");
    for (auto* light : {&backwardReadLed, &forwardReadLed}) {
        light->SetLook(CNiButton::Look::Light);
        light->SetAction(CNiButton::Action::Indicator);
    }
}

CDaxDeckInfo::CDaxDeckInfo() : m_controls(std::make_unique<Controls>())
{
    m_controls->meters.ValueChanged.Connect([this](bool on) { OnMetersButtonValueChanged(on); });
}

CDaxDeckInfo::~CDaxDeckInfo() { StopTicker(); }

void CDaxDeckInfo::SetUpWindow(platform::HWND deckWindow, std::int32_t deck)
{
    m_deckWindow = deckWindow;
    m_deck = deck;
    m_caption = deck == 0 ? "Deck A Info" : "Deck B Info";
    Controls& c = *m_controls;
    for (auto& slide : c.spare)
        slide.GetAxis().SetMinMax(0.0, 120.0);
    for (auto* slide : {&c.backwardRead, &c.backwardWrite, &c.forwardRead, &c.forwardWrite, &c.distance})
        slide->GetAxis().SetMinMax(0.0, 120.0);
    c.reverseFilled.GetAxis().SetMinMax(0.0, kReverseSlots);
    c.forwardFilled.GetAxis().SetMinMax(0.0, kForwardSlots);
    m_reverseLights.fill(0);
    m_forwardLights.fill(0);
    m_discBufferLow = m_discBufferHalfEmpty = m_outputLow = false;
    m_distanceShort = true;
    m_backwardRead = m_backwardWrite = m_forwardRead = m_forwardWrite = 0;
    m_reverseFilled = m_forwardFilled = m_distance = 0;
    m_setUp = true;
}

void CDaxDeckInfo::SetPositions(std::int32_t read, std::int32_t write)
{
    std::int32_t distance = write - read;
    if (write < read)
        distance += 120;
    m_distance = distance;
    g_readAheadBlocks[m_deck].store(distance);
    m_distanceShort = distance >= 0 && distance < 30;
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
        const std::int32_t flag = flags[i].load();
        m_forwardLights[i + 1] = static_cast<std::int16_t>(flag);
        count += flag != 0 ? 1 : 0;
    }
    m_forwardFilled = count;
    // Three quarters and half of the 170 slots.
    m_discBufferLow = count < 127.5;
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

bool CDaxDeckInfo::IsTickerRunning() const { return m_ticker && m_ticker->Running(); }

void CDaxDeckInfo::OnMetersButtonValueChanged(bool on)
{
    // The running ticker is told to end through its own stop token, so a
    // quick off and on can never leave two tickers running.
    platform::InterlockedExchange(g_deckInfoTickRunFlag[m_deck], 0);
    if (m_ticker) {
        m_ticker->RequestStop();
        m_retired.push_back(std::move(m_ticker));
    }
    TickEvent().Set();
    g_deckInfoTickThread[m_deck] = nullptr;
    // Tickers that have ended are released.
    std::erase_if(m_retired, [](const std::unique_ptr<platform::Thread>& t) { return !t->Running(); });

    if (on) {
        m_ticker = std::make_unique<platform::Thread>();
        const int deck = m_deck;
        platform::Event* event = &TickEvent();
        m_ticker->Start(
            [deck, event](platform::ThreadContext& context) {
                const std::stop_token token = context.StopToken();
                while (!token.stop_requested() && g_deckInfoTickRunFlag[deck].load() == 1) {
                    event->Wait(std::chrono::milliseconds(1000));
                    if (token.stop_requested() || g_deckInfoTickRunFlag[deck].load() == 0)
                        break;
                    platform::SendMessage(g_hMainMixer, WM_APP_DECK_INFO_TICK,
                                          static_cast<platform::WPARAM>(deck), 0);
                }
            },
            platform::ThreadPriority::BelowNormal, &g_deckInfoTickRunFlag[m_deck]);
        g_deckInfoTickThread[m_deck] = m_ticker.get();
        return;
    }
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
    platform::InterlockedExchange(g_deckInfoTickRunFlag[m_deck], 0);
    if (m_ticker) {
        m_ticker->RequestStop();
        m_retired.push_back(std::move(m_ticker));
    }
    g_deckInfoTickThread[m_deck] = nullptr;
    for (auto& t : m_retired) {
        // A ticker may wait in SendMessage to this thread: serve it while waiting.
        TickEvent().Set();
        platform::PumpUntil([&t] { return !t->Running(); }, std::chrono::milliseconds(3000));
        t->Join(std::chrono::milliseconds(1000));
    }
    m_retired.clear();
}

void CDaxDeckInfo::OnCancel()
{
    platform::SendMessage(m_deckWindow, WM_APP_WINDOW_CLOSED, 132, 0);
    m_frame.Show(false);
}

void CDaxDeckInfo::ShowFrame(bool on)
{
    m_frameShown = on;
    m_frame.SetFrame(on);
}

QWidget* CDaxDeckInfo::CreateView(QWidget* parent)
{
    QWidget* w = m_frame.Create(m_caption, [this] { OnCancel(); }, parent);
    m_frame.SetFrame(m_frameShown);
    auto* grid = new QGridLayout(w);
    Controls& c = *m_controls;
    grid->addWidget(new platform::ButtonView(c.meters, w), 0, 0, 3, 1);
    grid->addWidget(new platform::LedStripView(c.forwardLeds, w), 0, 1);
    grid->addWidget(new platform::SlideView(c.forwardFilled, w), 0, 2);
    grid->addWidget(new platform::ButtonView(c.forwardReadLed, w), 0, 3);
    grid->addWidget(new platform::LedStripView(c.reverseLeds, w), 1, 1);
    grid->addWidget(new platform::SlideView(c.reverseFilled, w), 1, 2);
    grid->addWidget(new platform::ButtonView(c.backwardReadLed, w), 1, 3);
    int row = 2;
    for (auto* slide : {&c.forwardRead, &c.forwardWrite, &c.distance, &c.backwardRead, &c.backwardWrite})
        grid->addWidget(new platform::SlideView(*slide, w), row++, 1, 1, 2);
    return w;
}
