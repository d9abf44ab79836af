// Start-up of the root dialog: the order of its steps, the start values it
// gives the shared state, the platform checks, the screen class and closing.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "decks/deck.h"
#include "decks/play_list.h"
#include "engine/cd_audio.h"
#include "frame/keyboard.h"
#include "frame/root_dialog.h"
#include "frame/startup_log.h"
#include "frame/startup_screen.h"
#include "frame/startup_threads.h"
#include "mixers/headphones_mixer.h"
#include "platform/input/keyboard_state.h"
#include "platform/registry/registry.h"
#include "platform/system/platform_facts.h"
#include "platform/window/screen_metrics.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/engine/cd_fixtures.h"
#include "tests/support/good_platform.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsFolder.isValid());
        platform::SetRegistryFolder(settingsFolder.path().toStdString());
        // The play lists keep their default lists there too.
        setenv("XDG_DATA_HOME", settingsFolder.path().toStdString().c_str(), 1);
        platform::InjectPlatformFacts(GoodPlatformFacts());
        SetStartupStepLog([this](const std::string& step) { log.push_back(step); });
    }
    void TearDown() override
    {
        SetStartupStepLog({});
        platform::InjectPlatformFacts(std::nullopt);
        platform::ResetScreenMetrics();
        platform::SetRegistryFolder("");
    }

    std::ptrdiff_t IndexOf(const std::string& step) const
    {
        auto it = std::find(log.begin(), log.end(), step);
        return it == log.end() ? -1 : it - log.begin();
    }
    // Index of the first step whose name starts with prefix, or the log's size.
    std::ptrdiff_t FirstWithPrefix(const std::string& prefix) const
    {
        auto it = std::find_if(log.begin(), log.end(),
                               [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
        return it - log.begin();
    }

    QTemporaryDir settingsFolder;
    platform::ScriptedDialogs dialogs;
    std::vector<std::string> log;
};

TEST_F(StartupTest, StepsRunInTheirFixedOrder)
{
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());

    const auto firstWindow = FirstWithPrefix("window: ");
    const auto firstThread = FirstWithPrefix("thread: ");
    const auto firstUser = std::min(firstWindow, firstThread);
    ASSERT_LT(firstThread, static_cast<std::ptrdiff_t>(log.size())) << "no thread started";

    // The shared events and the root dialog's handle exist before any window
    // or thread that uses them.
    for (const char* step : {"shared events", "root dialog handle", kUpdateGraphsAndMetersEventName,
                             kUpdateDeckInfoEventName[0], kUpdateDeckInfoEventName[1]}) {
        const auto at = IndexOf(step);
        ASSERT_GE(at, 0) << step;
        if (std::string(step).rfind("Deck ", 0) != 0) {
            EXPECT_LT(at, firstUser) << step;
        } else {
            EXPECT_LT(at, firstThread) << step;
        }
    }
    EXPECT_LT(IndexOf("shared events"), IndexOf("root dialog handle"));
    // The keyboard before any window.
    ASSERT_GE(IndexOf("keyboard"), 0);
    EXPECT_LT(IndexOf("keyboard"), firstWindow);
    // Deck A's steps before deck B's; both decks before the main mixer's
    // initialisation, and the screen class after it.
    EXPECT_LT(IndexOf("deck A globals"), IndexOf("deck B globals"));
    const auto mixerInit = IndexOf("main mixer init");
    for (const char* deckStep : {"deck A globals", "deck B globals", "window: deck A", "window: deck B"}) {
        const auto at = IndexOf(deckStep);
        if (mixerInit >= 0 && at >= 0) {
            EXPECT_LT(at, mixerInit) << deckStep;
        }
    }
    // The windows that exist come in their fixed order, each deck's event and
    // globals before its windows.
    const std::vector<std::string> windowOrder = {
        "window: main mixer", "window: headphones mixer", kUpdateDeckInfoEventName[0],
        "deck A globals", "window: deck A", "window: deck A info", "window: deck A equalizer",
        "window: deck A play list", "deck A init", kUpdateDeckInfoEventName[1], "deck B globals",
        "window: deck B", "window: deck B info", "window: deck B equalizer",
        "window: deck B play list", "deck B init", "main mixer init"};
    std::ptrdiff_t previous = -1;
    for (const std::string& step : windowOrder) {
        const auto at = IndexOf(step);
        if (at < 0)
            continue;  // a window this build does not have yet
        EXPECT_GT(at, previous) << step;
        previous = at;
    }
    EXPECT_GT(FirstWithPrefix("screen class"), IndexOf("deck B globals"));
    EXPECT_GT(FirstWithPrefix("screen class"), mixerInit);
    EXPECT_LT(FirstWithPrefix("screen class"), firstThread);
    // The deck colours reach the headphones mixer after the main mixer's
    // initialisation; the focus goes to the main mixer after the threads.
    EXPECT_GT(IndexOf("deck colours"), mixerInit);
    EXPECT_LT(IndexOf("deck colours"), firstThread);
    EXPECT_GT(IndexOf("focus: main mixer"), IndexOf("thread: keyboard poll"));
    ASSERT_NE(dialog.HeadphonesMixer(), nullptr);
    EXPECT_EQ(dialog.HeadphonesMixer()->DeckColor(0), CNiColor(0, 255, 0));
    EXPECT_EQ(dialog.HeadphonesMixer()->DeckColor(1), CNiColor(255, 255, 0));
    EXPECT_EQ(dialog.HeadphonesMixer()->deckLevel[1].Pointer(1).GetColor(), CNiColor(255, 255, 0));
    EXPECT_EQ(dialog.Deck(1)->GetColor1(), CNiColor(98, 81, 30));
    // Both pacing threads, and the start-up-complete flag last.
    EXPECT_GE(IndexOf("thread: overload monitor"), 0);
    EXPECT_GE(IndexOf("thread: keyboard poll"), 0);
    EXPECT_EQ(log.back(), "startup complete");
    EXPECT_EQ(g_startupComplete.load(), 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartupTest, StartUpGivesTheSharedStateItsStartValues)
{
    // Leftovers of an earlier run must not survive a start.
    g_allMinimised = 1;
    g_cpuUsage = 55.0f;
    g_pendingHeartbeats = 7;
    g_diagnosticRate = 3;
    g_graphsThreadRunFlag = 1;
    g_toolTipsOn = 1;
    g_uiOverloaded = 1;
    g_helpFileName = "other";
    for (int deck = 0; deck < 2; ++deck) {
        g_eqLatencySetting[deck] = 9;
        g_readAheadBlocks[deck] = 9;
        g_deckRate[deck] = 22050;
        g_phonesDriftRate[deck] = 1;
        g_phonesDriftFrequency[deck] = 1;
        g_phonesDriftBytes[deck] = 1;
        g_refillStopFlag[deck] = 1;
        g_loopStopFlag[deck] = 1;
        g_turntableDropFlag[deck] = 1;
    }

    // Stored settings that leave the start values as they are: both decks'
    // meters off (the graphs thread runs during start-up only), tool tips
    // off, the set latency at its start value.
    {
        CDaxSettings settings;
        settings.SetToolTipsOnSettingName(false);
        for (int deck = 0; deck < 2; ++deck) {
            settings.SetMetersEnabled(deck, false);
            settings.SetEqLatencyInNotifies(deck, 15);
        }
    }
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());

    EXPECT_EQ(g_hRootDlg, dialog.Handle());
    EXPECT_EQ(g_allMinimised.load(), 0);
    EXPECT_EQ(g_cpuUsage.load(), 0.0f);
    EXPECT_EQ(g_diagnosticRate.load(), 0);
    EXPECT_EQ(g_graphsThreadRunFlag.load(), 0);
    EXPECT_EQ(g_toolTipsOn.load(), 0);
    EXPECT_EQ(g_helpFileName, "TenvoHtmlHelp.chm");
    EXPECT_EQ(g_graphsThread, nullptr);
    for (int deck = 0; deck < 2; ++deck) {
        SCOPED_TRACE(deck);
        // The configuration window's set-up gives the set latency its start
        // value of 15 blocks.
        EXPECT_EQ(g_eqLatencySetting[deck].load(), 15);
        EXPECT_EQ(g_readAheadBlocks[deck].load(), 0);
        EXPECT_EQ(g_deckRate[deck].load(), 44100);
        EXPECT_EQ(g_phonesDriftRate[deck].load(), 44100);
        EXPECT_EQ(g_phonesDriftFrequency[deck].load(), 44100);
        EXPECT_EQ(g_phonesDriftBytes[deck].load(), 0);
        EXPECT_EQ(g_refillStopFlag[deck].load(), 0);
        EXPECT_EQ(g_loopStopFlag[deck].load(), 0);
        EXPECT_EQ(g_turntableDropFlag[deck].load(), 0);
        EXPECT_EQ(g_deckInfoTickThread[deck], nullptr);
        EXPECT_EQ(dialog.DiagnosticDeckValue(deck), 0);
        // Named events start signalled, the buffer notifications do not.
        ASSERT_TRUE(UpdateDeckInfoEvent[deck]);
        EXPECT_TRUE(UpdateDeckInfoEvent[deck]->IsSet());
        for (auto* event : {RefillNotifyEvent[deck].get(), ReverseRefillNotifyEvent[deck].get(),
                            SecondBufferNotifyEvent[deck].get(), TurntableDropEvent[deck].get(),
                            LengthRequestEvent[deck].get()}) {
            ASSERT_NE(event, nullptr);
            EXPECT_FALSE(event->IsSet());
        }
    }
    ASSERT_TRUE(g_updateGraphsAndMetersEvent);
    // It started signalled; the graphs thread of start-up may have taken the
    // signal. Auto-reset: a wait takes the signal.
    g_updateGraphsAndMetersEvent->Set();
    EXPECT_EQ(g_updateGraphsAndMetersEvent->Wait(0ms), platform::WaitResult::Signalled);
    EXPECT_FALSE(g_updateGraphsAndMetersEvent->IsSet());
    // The capture events are manual-reset: a wait leaves them set.
    CaptureNotifyEvent[0]->Set();
    EXPECT_EQ(CaptureNotifyEvent[0]->Wait(0ms), platform::WaitResult::Signalled);
    EXPECT_TRUE(CaptureNotifyEvent[0]->IsSet());
    // Out of sight, yet there.
    EXPECT_TRUE(platform::IsWindow(dialog.Handle()));
    EXPECT_LE(dialog.Widget()->width() * dialog.Widget()->height(), 1);
}

TEST_F(StartupTest, CdReaderIsMadeAtStartUpAndGoesWithTheMixers)
{
    // The disc images of the setting are the first drives.
    const std::string cue = cdfixture::WriteDiscImage(settingsFolder.path().toStdString(), "disc", 1);
    CDaxSettings().WriteString("cdDiscImages", cue);
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_TRUE(g_cdAudio);
    ASSERT_GE(g_cdAudio->GetDriveCount(), 1);
    EXPECT_EQ(g_cdAudio->GetDriveName(0), "disc.cue");
    const auto reader = FirstWithPrefix("CD reader: ");
    ASSERT_LT(reader, static_cast<std::ptrdiff_t>(log.size()));
    EXPECT_LT(reader, IndexOf("window: main mixer"));

    // Deck A in CD mode is offered the image by the main mixer, and its
    // tracks fill the play list.
    CDaxDeck& deck = *dialog.Deck(0);
    deck.PressModeButton();
    ASSERT_EQ(g_deckSourceType[0].load(), 0);
    const std::vector<std::string> items = deck.DriveChooser().Items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], "No CD Drive Selected");
    EXPECT_EQ(items[1], "disc.cue");
    deck.DriveChooser().UserSelect(1);
    EXPECT_EQ(g_deckCdDrive[0].load(), 0);
    ASSERT_EQ(deck.PlayList()->GetCount(), 3);
    EXPECT_EQ(deck.PlayList()->GetTrackList().GetPath(0), "Track 1");
    // The first track starts; the close stops it and ends the reader.
    EXPECT_TRUE(platform::PumpUntil([&] { return deck.IsReaderRunning(); }, 5s));
    dialog.Widget()->close();
    EXPECT_TRUE(dialog.Closed());
    EXPECT_FALSE(g_cdAudio);
    g_deckSourceType[0].store(1);
    g_deckCdDrive[0].store(-1);
}

TEST_F(StartupTest, TooOldSoundLayerShowsItsMessageAndStartsNothing)
{
    platform::PlatformFacts facts = GoodPlatformFacts();
    facts.soundLayerMajor = 1;
    facts.soundLayerSufficient = false;
    platform::InjectPlatformFacts(facts);
    g_startupComplete = 0;
    g_overloadMonitorRunFlag = 0;
    g_keyboardPollRunFlag = 0;

    CTenvoDlg dialog;
    EXPECT_EQ(dialog.DoModal(), 1);

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, platform::ScriptedDialogs::Kind::MessageBox);
    EXPECT_EQ(dialogs.shown[0].text, "You must have DirectX 9.0 or greater installed.");
    EXPECT_TRUE(dialog.Destroyed());
    EXPECT_FALSE(dialog.Widget()->isVisible());
    EXPECT_EQ(dialog.OverloadMonitorThread(), nullptr);
    EXPECT_EQ(dialog.KeyboardPollThread(), nullptr);
    EXPECT_EQ(g_overloadMonitorRunFlag.load(), 0);
    EXPECT_EQ(g_keyboardPollRunFlag.load(), 0);
    EXPECT_EQ(g_startupComplete.load(), 0);
    EXPECT_EQ(FirstWithPrefix("window: "), static_cast<std::ptrdiff_t>(log.size()));
    EXPECT_EQ(FirstWithPrefix("thread: "), static_cast<std::ptrdiff_t>(log.size()));
    EXPECT_EQ(IndexOf("shared events"), -1);
}

TEST_F(StartupTest, OldSystemShowsItsMessageAndGoesOn)
{
    platform::PlatformFacts facts = GoodPlatformFacts();
    facts.kernelRelease = "2.6.32";
    facts.oldPlatform = true;
    platform::InjectPlatformFacts(facts);

    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Tenvo is not intended for windows 98 or Millenium Edition.\n");
    EXPECT_EQ(log.back(), "startup complete");
    EXPECT_NE(dialog.OverloadMonitorThread(), nullptr);
}

TEST(StartupScreenClass, SmallWhenAtMost800WideOr600High)
{
    struct Case {
        int width, height;
        bool small;
    };
    const Case cases[] = {
        {800, 600, true}, {801, 601, false}, {1024, 600, true}, {800, 1024, true},
        {1280, 1024, false}, {640, 480, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSmallScreen(c.width, c.height), c.small) << c.width << " x " << c.height;
}

TEST_F(StartupTest, ScreenClassComesFromTheScreenMetrics)
{
    for (auto [width, height, small] : {std::tuple{800, 600, 1}, std::tuple{801, 601, 0}}) {
        platform::ScreenMetrics metrics;
        metrics.fullScreenWidth = width;
        metrics.fullScreenHeight = height;
        platform::SetScreenMetrics(metrics);
        CTenvoDlg dialog;
        ASSERT_TRUE(dialog.OnInitDialog());
        EXPECT_EQ(g_smallScreen.load(), small) << width << " x " << height;
        // Parked at the corner of the full-screen area.
        EXPECT_EQ(dialog.Widget()->geometry().topLeft(), QPoint(width, height));
    }
}

TEST_F(StartupTest, AutoPlayQueryIsAnsweredWithOne)
{
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(RegisterWindowMessage("QueryCancelAutoPlay"), g_queryCancelAutoPlayMsg);
    EXPECT_GE(g_queryCancelAutoPlayMsg, 0xC000u);
    EXPECT_NE(RegisterWindowMessage("Some Other Message"), g_queryCancelAutoPlayMsg);
    EXPECT_EQ(platform::SendMessage(dialog.Handle(), g_queryCancelAutoPlayMsg, 0, 0), 1);
    // Also when it comes from another thread.
    platform::LRESULT fromWorker = 0;
    std::thread worker([&] {
        fromWorker = platform::SendMessage(dialog.Handle(), g_queryCancelAutoPlayMsg, 0, 0);
    });
    std::atomic<bool> done{false};
    std::thread waiter([&] { worker.join(); done = true; });
    EXPECT_TRUE(platform::PumpUntil([&] { return done.load(); }, 5s));
    waiter.join();
    EXPECT_EQ(fromWorker, 1);
}

TEST_F(StartupTest, KeyboardIsOpenedOnTheRootDialogAndFollowsItsActivation)
{
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_TRUE(g_keyboard.HasDevice());
    EXPECT_EQ(platform::KeyboardState::Instance().BoundWindow(), dialog.Handle());
    platform::MessageTarget other;
    ASSERT_EQ(g_keyboard.SetWindow(other.Handle()), platform::S_OK);
    QApplication::setActiveWindow(dialog.Widget());
    EXPECT_EQ(platform::KeyboardState::Instance().BoundWindow(), dialog.Handle());
    QApplication::setActiveWindow(nullptr);
}

TEST_F(StartupTest, CloseRequestToTheRootDialogStopsAndJoinsEveryThread)
{
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_NE(dialog.OverloadMonitorThread(), nullptr);
    ASSERT_TRUE(dialog.OverloadMonitorThread()->Running());
    ASSERT_TRUE(dialog.KeyboardPollThread()->Running());

    // The six stages sleep 200 ms six times on the way.
    const auto start = std::chrono::steady_clock::now();
    dialog.Widget()->close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    EXPECT_TRUE(dialog.Closed());
    EXPECT_EQ(dialog.OverloadMonitorThread(), nullptr);
    EXPECT_EQ(dialog.KeyboardPollThread(), nullptr);
    EXPECT_EQ(g_overloadMonitorRunFlag.load(), 0);
    EXPECT_EQ(g_keyboardPollRunFlag.load(), 0);
    // Shown for the only time, naming the last stage, every light on.
    EXPECT_TRUE(dialog.Widget()->isVisible());
    EXPECT_EQ(dialog.Widget()->geometry(), QRect(100, 100, 150, 100));
    EXPECT_EQ(dialog.StatusText(), "Destroying Mixer");
    for (int light = 0; light < 5; ++light)
        EXPECT_TRUE(dialog.StageLightOn(light)) << light;
    // A second request does nothing more.
    dialog.Widget()->close();
    EXPECT_TRUE(dialog.Closed());
}

TEST_F(StartupTest, ShutdownMessageFromAWorkerEndsTheLoopWithStatusZero)
{
    CTenvoDlg dialog;
    std::atomic<bool> workerDone{false};
    std::thread worker;
    // Once the loop runs, a worker asks for the shutdown the way the main
    // mixer's cancel does: a send that blocks until handled.
    QTimer::singleShot(50, [&] {
        worker = std::thread([&] {
            platform::SendMessage(dialog.Handle(), WM_APP_SHUTDOWN, 0, 0);
            workerDone = true;
        });
    });
    // Bound the run: a broken close would otherwise never end the loop. The
    // loop must have ended by the message, not by this.
    bool watchdogClosed = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogClosed = true;
        dialog.Widget()->close();
    });
    watchdog.start(30000);
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_FALSE(watchdogClosed) << "the shutdown message did not end the loop";
    EXPECT_TRUE(platform::PumpUntil([&] { return workerDone.load(); }, 5s));
    if (worker.joinable())
        worker.join();
    EXPECT_TRUE(dialog.Closed());
}

TEST(StartupThreads, StopRightAfterStartIsNeverLost)
{
    if (!OverloadMonitorEvent)
        OverloadMonitorEvent = std::make_unique<platform::Event>();
    for (int round = 0; round < 50; ++round) {
        auto monitor = StartOverloadMonitorThread();
        auto poll = StartKeyboardPollThread();
        ASSERT_TRUE(monitor && poll);
        // The stop comes before either thread may have run a single line.
        platform::InterlockedExchange(g_overloadMonitorRunFlag, 0);
        OverloadMonitorEvent->Set();
        platform::InterlockedExchange(g_keyboardPollRunFlag, 0);
        ASSERT_TRUE(monitor->Join(1000ms)) << "round " << round;
        ASSERT_TRUE(poll->Join(1000ms)) << "round " << round;
    }
}

} // namespace
