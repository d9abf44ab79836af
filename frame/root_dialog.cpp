#include "frame/root_dialog.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/default_placement.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"
#include "engine/cd_audio.h"
#include "engine/notification_waiters.h"
#include "frame/about_dlg.h"
#include "frame/help_pages.h"
#include "frame/help_sources.h"
#include "frame/key_commands.h"
#include "frame/keyboard.h"
#include "frame/splash_screen.h"
#include "frame/startup_log.h"
#include "frame/startup_report.h"
#include "frame/startup_screen.h"
#include "frame/startup_threads.h"
#include "frame/tip_of_the_day.h"
#include "mixers/equalizer.h"
#include "mixers/graph_3d.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/controls/button_view.h"
#include "platform/controls/graph3d_view.h"
#include "platform/input/keyboard_state.h"
#include "platform/registry/registry.h"
#include "platform/system/platform_facts.h"
#include "platform/window/dialogs.h"
#include "platform/window/run_modal.h"
#include "platform/window/screen_metrics.h"
#include "platform/window/system_menu.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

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
// Between stages the queue is served this many times, one message a pass,
// then the dialog sleeps: threads finishing a send get to end before the
// windows they talk to go.
constexpr int kStagePumpPasses = 1000;

std::chrono::milliseconds g_stageSleep = 200ms;
std::function<void(int, CDaxPlayList&)> g_defaultListSaver;
std::function<void()> g_forcedExit;
} // namespace

void CTenvoDlg::SetStageSleep(std::chrono::milliseconds sleep) { g_stageSleep = sleep; }
void CTenvoDlg::SetDefaultListSaver(std::function<void(int, CDaxPlayList&)> saver)
{
    g_defaultListSaver = std::move(saver);
}
void CTenvoDlg::SetForcedExit(std::function<void()> exit) { g_forcedExit = std::move(exit); }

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
    void AddLights(CNiButton* lights, int count)
    {
        auto* row = new QHBoxLayout;
        for (int i = 0; i < count; ++i)
            row->addWidget(new platform::ButtonView(lights[i], this));
        static_cast<QVBoxLayout*>(layout())->insertLayout(0, row);
    }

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
      m_keyboardPollThread(kThreadEndBound, &platform::PumpUntil),
      m_graphsThread(kThreadEndBound, &platform::PumpUntil)
{
    for (CNiButton& light : m_stageLights) {
        light.SetLook(CNiButton::Look::Light);
        light.SetAction(CNiButton::Action::Indicator);
        light.SetGeometry(platform::Rect{0, 0, 20, 20});
    }
    m_widget->AddLights(m_stageLights, 5);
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
    platform::KeyboardState& keyboard = platform::KeyboardState::Instance();
    keyboard.UnregisterWindow(Handle());
    keyboard.SetKeyTarget(nullptr, 0, 0);
    // The lights' views go before the lights.
    m_widget.reset();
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
    // Lives until start-up ends.
    CDaxSplashScreen splash;
    splash.Create(5000, CDaxSplashScreen::kBitmapId, m_widget.get());
    LogStartupStep("splash");
    // There is no COM to initialise on this platform.
    if (!CheckPlatform()) {
        m_starting = false;
        DestroyDialog();
        return false;
    }
    // Start-up reads every stored value and stores the missing ones: they
    // reach the file together, once.
    platform::RegistryBatch settingsWrites;
    CreateSharedEvents();
    SetRootGlobals();
    CreateGraphsEventAndFlags();
    OpenKeyboard();
    CreateCdReader();
    CreateMainMixer();
    CreateHeadphonesMixer();
    CreateGraph3D();
    for (int deck = 0; deck < 2; ++deck)
        CreateDeck(deck);
    InitMainMixer();
    ChooseScreenClass();
    m_mainMixer->SetUpToolTipsAndLayout(g_smallScreen.load());
    LogStartupStep("main mixer layout");
    GiveDeckColours();
    StartPacingThreads();
    ApplyStoredSettings();
    // The meters switches, which start the graphs thread, once more when
    // start-up has returned and every window is up.
    QTimer::singleShot(0, m_widget.get(), [this] {
        if (!m_shuttingDown && m_mainMixer)
            m_mainMixer->ApplyStoredMeterSettings();
    });
    ShowWindows();
    if (const char* track = TestTrackForDeckA()) {
        platform::InterlockedExchange(g_deckSourceType[0], 1);
        m_playLists[0]->Clear();
        m_playLists[0]->AddItem(track, -1.0f, "test track");
        m_playLists[0]->LoadFirst();
        m_decks[0]->LoadCurrentTrack();
    }
    ShowTipOfTheDay();
    MarkStartupComplete();
    m_starting = false;
    return true;
}

int CTenvoDlg::DoModal()
{
    if (!OnInitDialog())
        return 1;
    if (m_closeRequested)
        Shutdown();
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
    // It takes the keyboard when activated, but keeps its own keys: Escape
    // is its cancel, which closes the program.
    platform::KeyboardState::KeyWindow keys;
    keys.bindsOnActivate = true;
    platform::KeyboardState::Instance().RegisterWindow(Handle(), m_widget.get(), keys);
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
    // The program's windows post their key presses and releases here.
    platform::KeyboardState::Instance().SetKeyTarget(Handle(), WM_APP_KEY_DOWN, WM_APP_KEY_UP);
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

void CTenvoDlg::CreateGraph3D()
{
    m_graph3D = std::make_unique<CDax3DGraph>();
    m_graph3D->SetUpWindow(m_mainMixer->Handle());
    m_mainMixer->Set3DGraph(m_graph3D.get());
    // Made hidden and drawn once now, so that it shows drawn when first shown.
    m_graph3D->Create();
    // Its stored state comes with the other stored settings.
    LogStartupStep("window: 3D graph");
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
    m_equalizers[deck]->SetUpWindow(deck, m_decks[deck]->Handle());
    LogStartupStep("window: " + name + " equalizer");
    m_playLists[deck] = std::make_unique<CDaxPlayList>();
    // The play list's set-up starts the deck's track-length thread once the
    // play list measures lengths.
    m_playLists[deck]->SetUpWindow(m_decks[deck]->Handle(), deck);
    LogStartupStep("window: " + name + " play list");
    m_decks[deck]->InitDeck(deck, m_mainMixer->Handle(), m_deckInfo[deck].get(),
                            m_equalizers[deck].get(), m_playLists[deck].get());
    // The deck's equalizer button shows and places the window.
    m_decks[deck]->SetToolWindow(CDaxDeck::kEqualizerWindow, m_equalizers[deck].get());
    // The deck's source type picks the play list's mode; file mode reads the
    // deck's default list.
    m_playLists[deck]->SetMode(g_deckSourceType[deck].load() == 0 ? 0 : 1);
    LogStartupStep(name + " init");
}

void CTenvoDlg::InitMainMixer()
{
    CTenvoWindowKeyTargets::Windows keys;
    keys.mainMixer = m_mainMixer.get();
    keys.phones = m_phones.get();
    for (int deck = 0; deck < 2; ++deck) {
        keys.decks[deck] = m_decks[deck].get();
        keys.equalizers[deck] = m_equalizers[deck].get();
    }
    keys.root = this;
    m_keyTargets.SetWindows(keys);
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
    // The main windows show at their default places.
    const bool lowRes = g_smallScreen.load() != 0;
    const FullScreenSize screen = CDaxSettings::CurrentFullScreenSize();
    // The mixers count their rectangles with frame and caption.
    const auto rect = [&](int dialogId) {
        const WindowRect r = DefaultWindowRect(dialogId, 0, lowRes, screen.width, screen.height, screen.height);
        return LayoutRect{r.left, r.top, r.right, r.bottom};
    };
    m_mainMixer->SetWindowRect(rect(CDaxMainMixer::kDialogId));
    m_mainMixer->Show(true);
    m_phones->SetWindowRect(rect(CDaxHeadphonesMixer::kDialogId));
    m_mainMixer->showPhones.SetValue(true);
    m_phones->Show(true);
    for (int deck = 0; deck < 2; ++deck) {
        // The deck's view opens at its default place, its frame and caption counted.
        m_deckViews[deck].reset(m_decks[deck]->CreateView());
        m_mainMixer->SetDeckView(deck, m_deckViews[deck].get());
        m_deckViews[deck]->show();
        // The play list counts its rectangle with frame and caption.
        const WindowRect r =
            DefaultWindowRect(CDaxPlayList::kDialogId, deck, lowRes, screen.width, screen.height, screen.height);
        m_playLists[deck]->PlaceToolWindow(r);
        m_decks[deck]->SetPlayListShown(true);
    }
    m_mainMixer->showDeckA.SetValue(true);
    m_mainMixer->showDeckB.SetValue(true);
    // The configuration window's "Save Window Positions" starts unticked, so
    // every window starts at its default place (above); the stored places
    // serve the switch of screen class.
    // These windows forward their keys to this dialog and take the keyboard
    // when activated. The deck information window forwards keys without
    // taking the keyboard; the play lists forward without taking it, and
    // their search fields keep their typing.
    RegisterKeyWindow(m_mainMixer->Handle(), m_mainMixer->View(), true);
    RegisterKeyWindow(m_phones->Handle(), m_phones->View(), true);
    for (int deck = 0; deck < 2; ++deck) {
        RegisterKeyWindow(m_decks[deck]->Handle(), m_deckViews[deck].get(), true);
        RegisterKeyWindow(m_playLists[deck]->Handle(), m_playLists[deck]->View(), false, true);
        RegisterKeyWindow(m_equalizers[deck]->Handle(), m_equalizers[deck]->View(), true);
    }
    LogStartupStep("windows shown");
}

void CTenvoDlg::ShowTipOfTheDay()
{
    if (!CDaxSettings().GetShowTipOfTheDay())
        return;
    m_tipOfTheDay = std::make_unique<CDaxTipOfTheDay>();
    m_tipOfTheDay->SetUpWindow();
    m_tipOfTheDay->ShowNextTip();
    const QWidget* mixer = m_mainMixer->View();
    const QRect r = mixer ? mixer->frameGeometry() : QRect(0, 0, 0, 0);
    m_tipOfTheDay->ShowCentredOn(r.x(), r.y(), r.width(), r.height());
    LogStartupStep("window: tip of the day");
}

void CTenvoDlg::OnSysCommand(unsigned id)
{
    if ((id & 0xFFF0) == CAboutDlg::kSystemMenuCommand)
        CAboutDlg().DoModal();
}

void CTenvoDlg::GenerateHelpPages(int value)
{
    if (value == 0)
        return;
    platform::FileDialogRequest request;
    request.save = true;
    request.fileName = "index.htm";
    request.filter = "All Files (*.*)|*.*|";
    request.flags = platform::OFN_OVERWRITEPROMPT | platform::OFN_PATHMUSTEXIST;
    const std::vector<std::string> chosen = platform::FileDialog(Handle(), request);
    if (chosen.empty() || chosen.front().empty())
        return;
    const auto grab = [](QWidget* view) {
        return std::function<bool(const std::string&)>([view](const std::string& png) {
            return view && platform::Graph3DView::Grab(view).save(QString::fromStdString(png), "PNG");
        });
    };
    // In the pages' order: deck, equalizer, play list, main mixer,
    // headphones mixer, 3D graph, configuration window.
    std::vector<HelpWindowSource> windows(7);
    if (m_decks[0]) {
        windows[0].layout = HelpLayoutOf(m_decks[0]->Layout());
        windows[0].saveScreenshot = grab(m_deckViews[0].get());
    }
    if (m_equalizers[0]) {
        windows[1].layout = HelpLayoutOf(m_equalizers[0]->Layout());
        windows[1].saveScreenshot = grab(m_equalizers[0]->View());
    }
    if (m_playLists[0]) {
        windows[2].layout = HelpLayoutOf(m_playLists[0]->Layout());
        windows[2].saveScreenshot = grab(m_playLists[0]->View());
    }
    if (m_mainMixer) {
        windows[6].layout = HelpLayoutOf(m_mainMixer->Configure().Layout());
        windows[6].saveScreenshot = grab(m_mainMixer->Configure().View());
        windows[3].layout = HelpLayoutOf(m_mainMixer->Layout());
        windows[3].saveScreenshot = grab(m_mainMixer->View());
    }
    if (m_phones) {
        windows[4].layout = HelpLayoutOf(m_phones->Layout());
        windows[4].saveScreenshot = grab(m_phones->View());
    }
    if (m_graph3D) {
        windows[5].layout = HelpLayoutOf(*m_graph3D);
        windows[5].saveScreenshot = grab(m_graph3D->View());
    }
    WriteHelpPageSet(HelpFolderOf(chosen.front()), windows);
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
    Shutdown();
}

void CTenvoDlg::OnShutdownRequest() { OnCancel(); }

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
        OnShutdownRequest();
        return 0;
    case platform::WM_SYSCOMMAND:
        OnSysCommand(static_cast<unsigned>(wParam));
        return 0;
    case WM_APP_KEY_HELD:
        return OnPolledKey(wParam, lParam);
    case WM_APP_KEY_DOWN:
        return OnKeyDownForwarded(wParam, lParam);
    case WM_APP_KEY_UP:
        return OnKeyUpForwarded(wParam, lParam);
    case WM_APP_GRAPHS_THREAD:
        return OnGraphsThreadRequest(wParam, lParam);
    case WM_APP_MINIMISE_ALL:
        return OnMinimiseAll();
    case WM_APP_RESTORE_ALL:
        return OnRestoreAll();
    case WM_APP_GRAPH_DBLCLICK:
        return OnGraphDoubleClicked(static_cast<int>(wParam), static_cast<int>(lParam));
    default:
        // The diagnostics are not handled: they do nothing.
        return 0;
    }
}

// ---------------------------------------------------------------- keys

KeyModifiers CTenvoDlg::CurrentModifiers() const
{
    return KeyModifiers{g_keyboard.IsCtrlDown(), g_keyboard.IsShiftDown()};
}

void CTenvoDlg::RegisterKeyWindow(platform::HWND window, QWidget* view, bool bindsOnActivate,
                                  bool textFieldsKeepKeys)
{
    if (!view)
        return;
    platform::KeyboardState::KeyWindow options;
    options.forwardsKeys = true;
    options.bindsOnActivate = bindsOnActivate;
    options.textFieldsKeepKeys = textFieldsKeepKeys;
    platform::KeyboardState::Instance().RegisterWindow(window, view, options);
}

platform::LRESULT CTenvoDlg::OnPolledKey(platform::WPARAM key, platform::LPARAM)
{
    if (!m_shuttingDown)
        ::OnPolledKey(m_keyTargets, static_cast<char>(key & 0xFF), CurrentModifiers());
    return 0;
}

platform::LRESULT CTenvoDlg::OnKeyDownForwarded(platform::WPARAM virtualKey, platform::LPARAM)
{
    if (!m_shuttingDown)
        ::OnKeyDownForwarded(m_keyTargets, static_cast<int>(virtualKey), CurrentModifiers());
    return 0;
}

platform::LRESULT CTenvoDlg::OnKeyUpForwarded(platform::WPARAM virtualKey, platform::LPARAM)
{
    if (!m_shuttingDown)
        ::OnKeyUpForwarded(m_keyTargets, static_cast<int>(virtualKey), CurrentModifiers());
    return 0;
}

// ---------------------------------------------------------------- graphs thread

platform::LRESULT CTenvoDlg::OnGraphsThreadRequest(platform::WPARAM on, platform::LPARAM)
{
    if (on != 0) {
        if (m_shuttingDown || m_graphsThread.Running())
            return 0;
        // One graphs thread at a time: a thread told to stop just before
        // ends (its last send served meanwhile) before the new one starts.
        if (m_graphsThread.JoinRetired() != platform::StopOutcome::Ended || m_shuttingDown)
            return 0;
        if (StartGraphsAndMetersThread(m_graphsThread))
            g_graphsThread = m_graphsThread.Current();
        return 0;
    }
    if (g_deckMetersOff[0].load() != 0 && g_deckMetersOff[1].load() != 0) {
        // Not waited for: it ends after its current message.
        m_graphsThread.RequestStop();
        g_graphsThread = nullptr;
    }
    return 0;
}

// ---------------------------------------------------------------- shutdown

void CTenvoDlg::Shutdown()
{
    // The dialog's close box stays usable during the pumps below.
    if (m_shuttingDown || m_closed)
        return;
    m_shuttingDown = true;
    m_closed = true;
    // Reached from a handler inside a wait for a thread (a deck's reader
    // stop), or inside a modal dialog's or popup menu's loop (a close signal
    // while the open-files dialog is up): the waiting code still runs on the
    // windows, and such a dialog is their child on its caller's stack, so
    // they go once it is done (after the loop, or with the dialog). The
    // dialogs and menus are cancelled so that their loops return.
    const bool nested = platform::OwnedThread::WaitsInProgress() > 0 || platform::ModalLoopsRunning() > 0;
    platform::CancelModalLoops();
    LogShutdownStep("begin");
    if (m_mainMixer && m_decks[0]) {
        const char* names[] = {"crossFader",         "deckAReaderRunning", "deckAProgress",
                               "settingsFileWrites", "deckAPlaying",       "deckBPlaying",
                               "graphsThreadRunning", "graphsThreadStarts", "deckAMetersOff",
                               "uiOverloaded",        "deckAOutputLow",     "deckADiscBufferLow",
                               "graphRedraws",        "graphUpdatesDropped"};
        const double values[] = {m_mainMixer->crossFader.Value(),
                                 m_decks[0]->IsReaderRunning() ? 1.0 : 0.0,
                                 m_decks[0]->GetControls().progress.Value(),
                                 static_cast<double>(platform::RegistryFileWrites()),
                                 static_cast<double>(g_deckPlaying[0].load()),
                                 static_cast<double>(g_deckPlaying[1].load()),
                                 m_graphsThread.Running() ? 1.0 : 0.0,
                                 static_cast<double>(m_graphsThread.Starts()),
                                 static_cast<double>(g_deckMetersOff[0].load()),
                                 static_cast<double>(g_uiOverloaded.load()),
                                 static_cast<double>(g_deckOutputLow[0].load()),
                                 static_cast<double>(g_deckDiscBufferLow[0].load()),
                                 static_cast<double>(m_mainMixer->GraphRedraws()),
                                 static_cast<double>(m_mainMixer->GraphUpdatesDropped())};
        static_assert(std::size(names) == std::size(values));
        WriteStateReport(names, values, static_cast<int>(std::size(values)));
    }

    ShowClosing();
    BeginStage(0, "Stopping Threads.");
    StopThreads();
    // Every thread told to stop ends before anything it uses goes; one that
    // would not is left running only by ending the process.
    if (!JoinThreads())
        ForceExit();

    BeginStage(1, "Destroying Decks");
    ShutDownDecks();
    if (!DeckThreadsEnded())
        ForceExit();
    PumpBetweenStages();
    SleepBetweenStages();

    BeginStage(2, "Stopping Timers");
    KillMixerTimers();
    PumpBetweenStages();
    SleepBetweenStages();

    // There is no COM on this platform: the stage only shows.
    BeginStage(3, "Killing COM.");
    PumpBetweenStages();
    SleepBetweenStages();

    BeginStage(4, "Destroying Deck Components.");
    if (!nested)
        DestroyDeckComponents();
    PumpBetweenStages();
    SleepBetweenStages();
    if (!nested)
        DestroyDeckWindows();
    PumpBetweenStages();

    BeginStage(-1, "Destroying Mixer");
    if (!nested)
        DestroyMixers();
    else
        m_windowsPending = true;
    SleepBetweenStages();
    if (m_loop)
        m_loop->exit(0);
    LogShutdownStep("quit posted");
    // The buffers that signalled these events went with the mixers.
    if (!nested)
        CloseSharedEvents();
    PumpBetweenStages();
    SleepBetweenStages();
    LogShutdownStep("end");
}

void CTenvoDlg::ShowClosing()
{
    m_widget->setWindowFlags(Qt::Dialog);
    m_widget->showNormal();
    m_widget->setGeometry(kClosingX, kClosingY, kClosingWidth, kClosingHeight);
    m_widget->show();
    m_widget->raise();
}

void CTenvoDlg::BeginStage(int light, const std::string& text)
{
    if (light >= 0)
        m_stageLights[light].SetValue(true);
    m_widget->Status()->setText(QString::fromStdString(text));
    m_widget->Status()->repaint();
    LogShutdownStep("stage: " + text);
}

void CTenvoDlg::PumpBetweenStages()
{
    // One message a pass, a thousand passes, also on an empty queue.
    if (!platform::IsUiThread())
        return;
    for (int i = 0; i < kStagePumpPasses; ++i)
        platform::PumpMessages();
}

void CTenvoDlg::SleepBetweenStages()
{
    LogShutdownStep("sleep");
    if (g_stageSleep.count() > 0)
        std::this_thread::sleep_for(g_stageSleep);
}

void CTenvoDlg::StopThreads()
{
    platform::InterlockedExchange(g_keyboardPollRunFlag, 0);
    m_keyboardPollThread.RequestStop();
    LogShutdownStep("keyboard poll told to stop");
    // Refill, reverse refill and end-of-deck waiters, deck A then deck B.
    for (WaiterKind kind : {WaiterKind::Refill, WaiterKind::ReverseRefill, WaiterKind::EndOfDeck})
        for (int deck = 0; deck < 2; ++deck)
            RequestNotificationWaiterStop(kind, deck);
    LogShutdownStep("waiters told to stop");
    platform::InterlockedExchange(g_overloadMonitorRunFlag, 0);
    if (OverloadMonitorEvent)
        OverloadMonitorEvent->Set();
    m_overloadMonitorThread.RequestStop();
    LogShutdownStep("overload monitor told to stop");
    // Whatever the meters say.
    platform::InterlockedExchange(g_graphsThreadRunFlag, 0);
    if (g_updateGraphsAndMetersEvent)
        g_updateGraphsAndMetersEvent->Set();
    m_graphsThread.RequestStop();
    g_graphsThread = nullptr;
    LogShutdownStep("graphs thread told to stop");
}

bool CTenvoDlg::JoinThreads()
{
    // Serve the sends of threads that are finishing their last message.
    bool ended = m_overloadMonitorThread.JoinRetired() != platform::StopOutcome::TimedOut;
    ended = m_keyboardPollThread.JoinRetired() != platform::StopOutcome::TimedOut && ended;
    ended = m_graphsThread.JoinRetired() != platform::StopOutcome::TimedOut && ended;
    ended = StopAllNotificationWaiters(kThreadEndBound) && ended;
    if (!ended) {
        // A thread still caught in a send gets 0 back from now on.
        platform::ShutDownMessages(true);
        ended = m_overloadMonitorThread.JoinRetired() != platform::StopOutcome::TimedOut;
        ended = m_keyboardPollThread.JoinRetired() != platform::StopOutcome::TimedOut && ended;
        ended = m_graphsThread.JoinRetired() != platform::StopOutcome::TimedOut && ended;
        ended = StopAllNotificationWaiters(kThreadEndBound) && ended;
    }
    LogShutdownStep(ended ? "threads joined" : "threads did not end");
    return ended;
}

void CTenvoDlg::SaveDefaultList(int deck)
{
    if (!m_playLists[deck])
        return;
    m_playLists[deck]->SaveDefaultList();
    if (g_defaultListSaver)
        g_defaultListSaver(deck, *m_playLists[deck]);
    LogShutdownStep(std::string("deck ") + kDeckLetter[deck] + ": default list saved");
}

void CTenvoDlg::ShutDownDecks()
{
    if (m_decksShutDown)
        return;
    m_decksShutDown = true;
    for (int deck = 0; deck < 2; ++deck) {
        const std::string name = std::string("deck ") + kDeckLetter[deck];
        SaveDefaultList(deck);
        // The information ticker and the track-length thread are told to stop
        // before their deck shuts down.
        platform::InterlockedExchange(g_deckInfoTickRunFlag[deck], 0);
        if (UpdateDeckInfoEvent[deck])
            UpdateDeckInfoEvent[deck]->Set();
        if (m_deckInfo[deck])
            m_deckInfo[deck]->StopTicker();
        LogShutdownStep(name + ": information ticker told to stop");
        if (m_playLists[deck])
            m_playLists[deck]->StopLengthThread(kThreadEndBound);
        LogShutdownStep(name + ": track-length thread told to stop");
        if (m_decks[deck])
            m_decks[deck]->Shutdown();
        LogShutdownStep(name + ": shut down");
        g_deckDecoder[deck].Close();
        LogShutdownStep(name + ": decoder closed");
    }
}

bool CTenvoDlg::DeckThreadsEnded() const
{
    for (int deck = 0; deck < 2; ++deck) {
        if (m_decks[deck] && (m_decks[deck]->IsReaderRunning() || m_decks[deck]->IsPrefetchRunning()))
            return false;
        if (m_deckInfo[deck] && m_deckInfo[deck]->IsTickerRunning())
            return false;
        if (m_playLists[deck] && m_playLists[deck]->IsLengthThreadRunning())
            return false;
    }
    return true;
}

void CTenvoDlg::KillMixerTimers()
{
    // CDaxMainMixer::KillAllTimers: ids 1 to 8.
    if (m_mainMixer)
        for (platform::UINT id = 1; id <= 8; ++id)
            m_mainMixer->KillTimer(id);
    LogShutdownStep("mixer timers killed");
}

void CTenvoDlg::DestroyDeckComponents()
{
    for (int deck = 0; deck < 2; ++deck) {
        if (m_equalizers[deck]) {
            platform::KeyboardState::Instance().UnregisterWindow(m_equalizers[deck]->Handle());
            if (m_decks[deck])
                m_decks[deck]->SetToolWindow(CDaxDeck::kEqualizerWindow, nullptr);
        }
        m_equalizers[deck].reset();
        m_deckInfo[deck].reset();
        if (m_playLists[deck])
            platform::KeyboardState::Instance().UnregisterWindow(m_playLists[deck]->Handle());
        m_playLists[deck].reset();
        LogShutdownStep(std::string("deck ") + kDeckLetter[deck] + ": components destroyed");
    }
}

void CTenvoDlg::DestroyDeckWindows()
{
    m_keyTargets.Clear();
    for (int deck = 0; deck < 2; ++deck) {
        if (m_decks[deck])
            platform::KeyboardState::Instance().UnregisterWindow(m_decks[deck]->Handle());
        if (m_mainMixer)
            m_mainMixer->SetDeckView(deck, nullptr);
        m_deckViews[deck].reset();
        m_decks[deck].reset();
        LogShutdownStep(std::string("deck ") + kDeckLetter[deck] + ": window destroyed");
    }
}

void CTenvoDlg::DestroyMixers()
{
    m_keyTargets.Clear();
    m_tipOfTheDay.reset();
    if (m_mainMixer)
        m_mainMixer->Set3DGraph(nullptr);
    m_graph3D.reset();
    platform::KeyboardState& keyboard = platform::KeyboardState::Instance();
    if (m_phones)
        keyboard.UnregisterWindow(m_phones->Handle());
    m_phones.reset();
    if (m_mainMixer)
        keyboard.UnregisterWindow(m_mainMixer->Handle());
    m_mainMixer.reset();
    // No deck reads from a drive any more.
    g_cdAudio.reset();
    LogShutdownStep("mixers destroyed");
}

void CTenvoDlg::CloseSharedEvents()
{
    for (int i = 0; i < 2; ++i)
        CaptureNotifyEvent[i].reset();
    for (auto& event : LengthRequestEvent)
        event.reset();
    for (int deck = 0; deck < 2; ++deck) {
        RefillNotifyEvent[deck].reset();
        ReverseRefillNotifyEvent[deck].reset();
        SecondBufferNotifyEvent[deck].reset();
        TurntableDropEvent[deck].reset();
    }
    g_updateGraphsAndMetersEvent.reset();
    LogShutdownStep("events closed");
}

void CTenvoDlg::DestroyWindows()
{
    // Tool windows first, then the decks, then the mixers: no window goes
    // while another may still call it.
    DestroyDeckComponents();
    DestroyDeckWindows();
    DestroyMixers();
}

void CTenvoDlg::ForceExit()
{
    LogShutdownStep("forced exit");
    for (int deck = 0; deck < 2; ++deck)
        SaveDefaultList(deck);
    std::fflush(nullptr);
    if (g_forcedExit)
        g_forcedExit();
    _exit(0);
}

void CTenvoDlg::DestroyDialog()
{
    m_widget->hide();
    m_destroyed = true;
    m_closed = true;
}
