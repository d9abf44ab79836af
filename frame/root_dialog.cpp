#include "frame/root_dialog.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/default_placement.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/cd_audio.h"
#include "engine/notification_waiters.h"
#include "frame/keyboard.h"
#include "frame/startup_log.h"
#include "frame/startup_report.h"
#include "frame/startup_screen.h"
#include "frame/startup_threads.h"
#include "mixers/equalizer.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/input/keyboard_state.h"
#include "platform/system/platform_facts.h"
#include "platform/window/dialogs.h"
#include "platform/window/screen_metrics.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <map>
#include <mutex>

using namespace std::chrono_literals;

platform::UINT RegisterWindowMessage(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, platform::UINT> ids;
    std::lock_guard lock(mutex);
    auto it = ids.find(name);
    if (it != ids.end())
        return it->second;
    const auto id = static_cast<platform::UINT>(0xC000 + ids.size());
    ids.emplace(name, id);
    return id;
}

const platform::UINT g_queryCancelAutoPlayMsg = RegisterWindowMessage("QueryCancelAutoPlay");

namespace {
constexpr const char* kCaption = "Tenvo 1.2";
constexpr const char* kMessageBoxCaption = "Tenvo";
constexpr const char* kNoDirectXText = "You must have DirectX 9.0 or greater installed.";
constexpr const char* kOldWindowsText = "Tenvo is not intended for windows 98 or Millenium Edition.\n";
// Where and how large the dialog shows while the program closes.
constexpr int kClosingX = 100, kClosingY = 100, kClosingWidth = 150, kClosingHeight = 100;
constexpr auto kThreadEndBound = 2000ms;
const char kDeckLetter[2] = {'A', 'B'};
} // namespace

// The Qt side of the root dialog: a small frameless tool window parked at
// the screen's corner, with the status text that names the closing stage.
class RootDialogWidget : public QDialog {
public:
    explicit RootDialogWidget(CTenvoDlg& owner) : m_owner(owner)
    {
        setWindowTitle(QString::fromLatin1(kCaption));
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(this);
        // The dialog keeps the sizes it is given, however small.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        m_status = new QLabel(this);
        m_status->setWordWrap(true);
        m_status->setObjectName(QStringLiteral("statusText"));
        layout->addWidget(m_status);
    }
    QLabel* Status() const { return m_status; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        m_owner.OnCancel();
    }
    void reject() override { m_owner.OnCancel(); }
    void changeEvent(QEvent* event) override
    {
        // The keyboard follows the active window.
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            m_owner.OnActivate();
        QDialog::changeEvent(event);
    }

private:
    CTenvoDlg& m_owner;
    QLabel* m_status;
};

CTenvoDlg::CTenvoDlg()
    : m_widget(std::make_unique<RootDialogWidget>(*this)),
      m_overloadMonitorThread(kThreadEndBound, &platform::PumpUntil),
      m_keyboardPollThread(kThreadEndBound, &platform::PumpUntil)
{
}

CTenvoDlg::~CTenvoDlg()
{
    // Whatever way the dialog ends, no thread it started outlives it, and no
    // window goes while one could still reach it.
    StopThreads();
    JoinThreads();
    ShutDownDecks();
    DestroyWindows();
    if (g_hRootDlg == Handle())
        g_hRootDlg = nullptr;
    platform::KeyboardState::Instance().UnregisterWindow(Handle());
}

QWidget* CTenvoDlg::Widget() const { return m_widget.get(); }

std::string CTenvoDlg::StatusText() const
{
    return m_widget ? m_widget->Status()->text().toStdString() : std::string();
}

bool CTenvoDlg::OnInitDialog()
{
    m_starting = true;
    // The system menu's "About" entry and the dialog's icon come with the
    // about box and the program's resources.
    ParkOutOfSight();
    // Gap: the splash window (CDaxSplashScreen, bitmap 161, 5000 ms) is
    // created here, living until start-up ends.
    // There is no COM to initialise on this platform.
    if (!CheckPlatform()) {
        m_starting = false;
        DestroyDialog();
        return false;
    }
    CreateSharedEvents();
    SetRootGlobals();
    CreateGraphsEventAndFlags();
    OpenKeyboard();
    CreateCdReader();
    CreateMainMixer();
    CreateHeadphonesMixer();
    // Gap: the 3D graph window (CDax3DGraph, template 129) is created here and
    // set up on the main mixer window.
    for (int deck = 0; deck < 2; ++deck)
        CreateDeck(deck);
    InitMainMixer();
    ChooseScreenClass();
    // Gap: the main mixer's tool tips and layout for the screen class
    // (CDaxMainMixer::SetUpToolTipsAndLayout) are set here.
    GiveDeckColours();
    StartPacingThreads();
    // Gap: the stored settings are applied here (CTenvoDlg::ApplyStoredSettings:
    // meters switches, output devices, window places), then the tip of the
    // day window (CDaxTipOfTheDay, template 146) is shown when switched on.
    // Until then the main windows are simply shown.
    ShowWindows();
    MarkStartupComplete();
    m_starting = false;
    return true;
}

int CTenvoDlg::DoModal()
{
    if (!OnInitDialog())
        return 1;
    if (m_closeRequested)
        Close();
    if (!m_closed) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    if (m_windowsPending && platform::OwnedThread::WaitsInProgress() == 0) {
        m_windowsPending = false;
        DestroyWindows();
    }
    return 0;
}

void CTenvoDlg::ParkOutOfSight()
{
    // Out of sight at the corner of the full-screen area, yet existing: its
    // handle is the target of every key message. A window cannot be empty,
    // so it takes the smallest size there is.
    m_widget->setGeometry(platform::GetSystemMetrics(platform::SM_CXFULLSCREEN),
                          platform::GetSystemMetrics(platform::SM_CYFULLSCREEN), 1, 1);
    m_widget->show();
    m_widget->raise();
    platform::KeyboardState::Instance().RegisterWindow(Handle(), m_widget.get());
    LogStartupStep("root dialog parked");
}

bool CTenvoDlg::CheckDirectXVersion()
{
    return platform::GetPlatformFacts().soundLayerSufficient;
}

bool CTenvoDlg::CheckPlatform()
{
    if (!CheckDirectXVersion()) {
        LogStartupStep("sound layer too old");
        platform::MessageBox(Handle(), kNoDirectXText, kMessageBoxCaption, platform::MB_OK);
        return false;
    }
    if (platform::GetPlatformFacts().oldPlatform) {
        LogStartupStep("old platform");
        platform::MessageBox(Handle(), kOldWindowsText, kMessageBoxCaption, platform::MB_OK);
    }
    LogStartupStep("platform checked");
    return true;
}

void CTenvoDlg::CreateSharedEvents()
{
    using platform::Event;
    for (auto& event : CaptureNotifyEvent)
        event = std::make_unique<Event>(Event::Reset::Manual, false);
    for (int deck = 0; deck < 2; ++deck) {
        RefillNotifyEvent[deck] = std::make_unique<Event>(Event::Reset::Auto, false);
        ReverseRefillNotifyEvent[deck] = std::make_unique<Event>(Event::Reset::Auto, false);
        SecondBufferNotifyEvent[deck] = std::make_unique<Event>(Event::Reset::Auto, false);
        TurntableDropEvent[deck] = std::make_unique<Event>(Event::Reset::Auto, false);
        LengthRequestEvent[deck] = std::make_unique<Event>(Event::Reset::Auto, false);
    }
    OverloadMonitorEvent = std::make_unique<Event>(Event::Reset::Auto, false);
    for (int deck = 0; deck < 2; ++deck) {
        platform::InterlockedExchange(g_refillStopFlag[deck], 0);
        platform::InterlockedExchange(g_loopStopFlag[deck], 0);
        platform::InterlockedExchange(g_turntableDropFlag[deck], 0);
    }
    LogStartupStep("shared events");
}

void CTenvoDlg::SetRootGlobals()
{
    g_hRootDlg = Handle();
    platform::InterlockedExchange(g_allMinimised, 0);
    g_cpuUsage.store(0.0f);
    platform::InterlockedExchange(g_pendingHeartbeats, 0);
    platform::InterlockedExchange(g_diagnosticRate, 0);
    platform::InterlockedExchange(g_graphsThreadRunFlag, 0);
    LogStartupStep("root dialog handle");
}

void CTenvoDlg::CreateGraphsEventAndFlags()
{
    g_updateGraphsAndMetersEvent =
        std::make_unique<platform::Event>(platform::Event::Reset::Auto, true);
    g_helpFileName = "TenvoHtmlHelp.chm";
    platform::InterlockedExchange(g_toolTipsOn, 0);
    platform::InterlockedExchange(g_uiOverloaded, 0);
    LogStartupStep(kUpdateGraphsAndMetersEventName);
}

void CTenvoDlg::OpenKeyboard()
{
    // A missing device only leaves the keys silent.
    g_keyboard.Open(Handle());
    LogStartupStep("keyboard");
}

void CTenvoDlg::CreateCdReader()
{
    // Both decks share it; the main mixer lists its drives at its set-up.
    g_cdAudio = std::make_unique<CDaxCDAudio>();
    LogStartupStep("CD reader: " + std::to_string(g_cdAudio->GetDriveCount()) + " drives");
}

void CTenvoDlg::CreateMainMixer()
{
    m_mainMixer = std::make_unique<CDaxMainMixer>();
    m_mainMixer->Show(false);
    LogStartupStep("window: main mixer");
}

void CTenvoDlg::CreateHeadphonesMixer()
{
    m_phones = std::make_unique<CDaxHeadphonesMixer>();
    m_phones->SetUpWindow(m_mainMixer->Handle());
    LogStartupStep("window: headphones mixer");
}

void CTenvoDlg::CreateDeck(int deck)
{
    UpdateDeckInfoEvent[deck] =
        std::make_unique<platform::Event>(platform::Event::Reset::Auto, true);
    LogStartupStep(kUpdateDeckInfoEventName[deck]);

    platform::InterlockedExchange(g_eqLatencySetting[deck], 0);
    platform::InterlockedExchange(g_readAheadBlocks[deck], 0);
    platform::InterlockedExchange(g_deckRate[deck], 44100);
    g_deckInfoTickThread[deck] = nullptr;
    g_graphsThread = nullptr;
    platform::InterlockedExchange(g_phonesDriftRate[deck], 44100);
    platform::InterlockedExchange(g_phonesDriftFrequency[deck], 44100);
    platform::InterlockedExchange(g_phonesDriftBytes[deck], 0);
    m_diagnosticDeckValue[deck] = 0;
    LogStartupStep(std::string("deck ") + kDeckLetter[deck] + " globals");

    const std::string name = std::string("deck ") + kDeckLetter[deck];
    m_decks[deck] = std::make_unique<CDaxDeck>();
    LogStartupStep("window: " + name);
    m_deckInfo[deck] = std::make_unique<CDaxDeckInfo>();
    m_deckInfo[deck]->SetUpWindow(m_decks[deck]->Handle(), deck);
    LogStartupStep("window: " + name + " info");
    m_equalizers[deck] = std::make_unique<CDaxEqualizer>();
    m_equalizers[deck]->SetDeck(deck);
    LogStartupStep("window: " + name + " equalizer");
    m_playLists[deck] = std::make_unique<CDaxPlayList>();
    // The play list's set-up starts the deck's track-length thread once the
    // play list measures lengths.
    m_playLists[deck]->SetUpWindow(m_decks[deck]->Handle(), deck);
    LogStartupStep("window: " + name + " play list");
    m_decks[deck]->InitDeck(deck, m_mainMixer->Handle(), m_deckInfo[deck].get(),
                            m_equalizers[deck].get(), m_playLists[deck].get());
    // The deck's source type picks the play list's mode; file mode reads the
    // deck's default list.
    m_playLists[deck]->SetMode(g_deckSourceType[deck].load() == 0 ? 0 : 1);
    LogStartupStep(name + " init");
}

void CTenvoDlg::InitMainMixer()
{
    // No output device is open yet: the stored device choices open them.
    m_mainMixer->Init(m_decks[0].get(), m_decks[1].get(), m_phones.get());
    LogStartupStep("main mixer init");
}

void CTenvoDlg::ChooseScreenClass()
{
    // Window places are kept for the screen the program runs on.
    CDaxSettings::SetFullScreenSizeSource([] {
        const platform::ScreenMetrics m = platform::GetScreenMetrics();
        return FullScreenSize{m.fullScreenWidth, m.fullScreenHeight};
    });
    platform::InterlockedExchange(g_smallScreen, ScreenIsSmall() ? 1 : 0);
    LogStartupStep(g_smallScreen.load() ? "screen class: small" : "screen class: large");
}

void CTenvoDlg::StartPacingThreads()
{
    StartOverloadMonitorThread(m_overloadMonitorThread);
    LogStartupStep("thread: overload monitor");
    StartKeyboardPollThread(m_keyboardPollThread);
    LogStartupStep("thread: keyboard poll");
    m_mainMixer->TakeKeyboardFocus();
    LogStartupStep("focus: main mixer");
}

void CTenvoDlg::GiveDeckColours()
{
    m_phones->SetDeckColors(m_decks[0]->GetColor1(), m_decks[0]->GetColor2(),
                            m_decks[1]->GetColor1(), m_decks[1]->GetColor2());
    LogStartupStep("deck colours");
}

void CTenvoDlg::ShowWindows()
{
    // Stands in for the stored places and shown flags until they are
    // applied: the main windows show where they open.
    const bool lowRes = g_smallScreen.load() != 0;
    const FullScreenSize screen = CDaxSettings::CurrentFullScreenSize();
    const auto place = [&](QWidget* view, int dialogId, int deck) {
        const WindowRect r = DefaultWindowRect(dialogId, deck, lowRes, screen.width, screen.height, screen.height);
        if (view && r.right > r.left && r.bottom > r.top)
            view->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    m_mainMixer->Show(true);
    place(m_mainMixer->View(), CDaxMainMixer::kDialogId, 0);
    m_phones->Show(true);
    place(m_phones->View(), CDaxHeadphonesMixer::kDialogId, 0);
    for (int deck = 0; deck < 2; ++deck) {
        m_deckViews[deck].reset(m_decks[deck]->CreateView());
        place(m_deckViews[deck].get(), 131, deck);
        m_deckViews[deck]->show();
        m_playListViews[deck].reset(m_playLists[deck]->CreateView());
        place(m_playListViews[deck].get(), CDaxPlayList::kDialogId, deck);
        m_playListViews[deck]->show();
    }
    LogStartupStep("windows shown");
}

void CTenvoDlg::MarkStartupComplete()
{
    platform::InterlockedExchange(g_startupComplete, 1);
    LogStartupStep("startup complete");
    WriteStartupReport();
}

void CTenvoDlg::OnCancel()
{
    if (m_starting) {
        // Closing in the middle of start-up would stop threads that are
        // about to be started; it waits for the end of start-up.
        m_closeRequested = true;
        return;
    }
    Close();
}

void CTenvoDlg::OnActivate()
{
    g_keyboard.SetWindow(Handle());
}

platform::LRESULT CTenvoDlg::OnQueryCancelAutoPlay(platform::WPARAM, platform::LPARAM)
{
    // Cancels AutoPlay for a disc inserted while the program runs.
    return 1;
}

platform::LRESULT CTenvoDlg::OnMessage(platform::UINT msg, platform::WPARAM wParam,
                                       platform::LPARAM lParam)
{
    if (msg == g_queryCancelAutoPlayMsg)
        return OnQueryCancelAutoPlay(wParam, lParam);
    switch (msg) {
    case WM_APP_SHUTDOWN:
        OnCancel();
        return 0;
    default:
        // Keys, the window group's minimise and restore, the graph double
        // click, the diagnostics and the graphs thread's start and stop are
        // not handled: they do nothing.
        return 0;
    }
}

void CTenvoDlg::ShowStage(const std::string& text)
{
    m_widget->setWindowFlags(Qt::Dialog);
    m_widget->setGeometry(kClosingX, kClosingY, kClosingWidth, kClosingHeight);
    m_widget->Status()->setText(QString::fromStdString(text));
    m_widget->show();
    m_widget->raise();
}

void CTenvoDlg::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    // The default lists are written while every window is still there.
    for (auto& list : m_playLists)
        if (list)
            list->SaveDefaultList();
    ShowStage("Stopping Threads.");
    // Reached from a handler inside a wait for a thread (a deck's reader
    // stop): the waiting code still runs on the windows, so they go once it
    // is done (after the loop, or with the dialog).
    const bool nested = platform::OwnedThread::WaitsInProgress() > 0;
    StopThreads();
    JoinThreads();
    ShutDownDecks();
    if (nested)
        m_windowsPending = true;
    else
        DestroyWindows();
    if (m_loop)
        m_loop->exit(0);
}

void CTenvoDlg::StopThreads()
{
    platform::InterlockedExchange(g_keyboardPollRunFlag, 0);
    m_keyboardPollThread.RequestStop();
    for (int deck = 0; deck < 2; ++deck) {
        RequestNotificationWaiterStop(WaiterKind::Refill, deck);
        RequestNotificationWaiterStop(WaiterKind::ReverseRefill, deck);
        RequestNotificationWaiterStop(WaiterKind::EndOfDeck, deck);
    }
    platform::InterlockedExchange(g_overloadMonitorRunFlag, 0);
    if (OverloadMonitorEvent)
        OverloadMonitorEvent->Set();
    m_overloadMonitorThread.RequestStop();
    platform::InterlockedExchange(g_graphsThreadRunFlag, 0);
    if (g_updateGraphsAndMetersEvent)
        g_updateGraphsAndMetersEvent->Set();
    g_graphsThread = nullptr;
    for (int deck = 0; deck < 2; ++deck) {
        platform::InterlockedExchange(g_deckInfoTickRunFlag[deck], 0);
        if (UpdateDeckInfoEvent[deck])
            UpdateDeckInfoEvent[deck]->Set();
        if (m_playLists[deck])
            m_playLists[deck]->StopLengthThread(kThreadEndBound);
    }
}

void CTenvoDlg::JoinThreads()
{
    // Serve the sends of threads that are finishing their last message.
    bool ended = m_overloadMonitorThread.JoinRetired() != platform::StopOutcome::TimedOut;
    ended = m_keyboardPollThread.JoinRetired() != platform::StopOutcome::TimedOut && ended;
    StopAllNotificationWaiters(kThreadEndBound);
    if (!ended) {
        // A thread still caught in a send gets 0 back from now on.
        platform::ShutDownMessages(true);
        m_overloadMonitorThread.JoinRetired();
        m_keyboardPollThread.JoinRetired();
    }
}

void CTenvoDlg::ShutDownDecks()
{
    for (int deck = 0; deck < 2; ++deck) {
        if (m_deckInfo[deck])
            m_deckInfo[deck]->StopTicker();
        if (m_decks[deck])
            m_decks[deck]->Shutdown();
    }
}

void CTenvoDlg::DestroyWindows()
{
    // Tool windows first, then the decks, then the mixers: no window goes
    // while another may still call it.
    for (int deck = 0; deck < 2; ++deck) {
        m_equalizers[deck].reset();
        m_deckInfo[deck].reset();
        m_playListViews[deck].reset();
        m_playLists[deck].reset();
    }
    for (int deck = 0; deck < 2; ++deck) {
        m_deckViews[deck].reset();
        m_decks[deck].reset();
    }
    // The 3D graph window goes here, before the mixers.
    m_phones.reset();
    m_mainMixer.reset();
    // No deck reads from a drive any more.
    g_cdAudio.reset();
}

void CTenvoDlg::DestroyDialog()
{
    m_widget->hide();
    m_destroyed = true;
    m_closed = true;
}
