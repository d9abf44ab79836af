// The staged shutdown: its order from the recorded steps, the default lists
// saved before their decks shut down, a second close ignored, and closes with
// the graphs thread busy (run under the sanitizers too).

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "decks/play_list.h"
#include "frame/root_dialog.h"
#include "frame/startup_log.h"
#include "mixers/main_mixer.h"
#include "platform/registry/registry.h"
#include "platform/system/platform_facts.h"
#include "platform/window/scripted_dialogs.h"
#include "tests/support/good_platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class ShutdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        platform::SetRegistryFolder(folder.path().toStdString());
        platform::InjectPlatformFacts(GoodPlatformFacts());
        // The decks' default lists are this test's own.
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data)
            savedDataHome = data;
        setenv("XDG_DATA_HOME", (folder.path() + "/data").toStdString().c_str(), 1);
    }
    void TearDown() override
    {
        if (savedDataHome)
            setenv("XDG_DATA_HOME", savedDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        SetStartupStepLog({});
        CTenvoDlg::SetDefaultListSaver({});
        CTenvoDlg::SetStageSleep(200ms);
        platform::InjectPlatformFacts(std::nullopt);
        platform::SetRegistryFolder("");
    }
    std::ptrdiff_t At(const std::string& step) const
    {
        const auto it = std::find(log.begin(), log.end(), "shutdown: " + step);
        return it == log.end() ? -1 : it - log.begin();
    }
    long Count(const std::string& step) const
    {
        return std::count(log.begin(), log.end(), "shutdown: " + step);
    }

    QTemporaryDir folder;
    std::optional<std::string> savedDataHome;
    platform::ScriptedDialogs dialogs;
    std::vector<std::string> log;
};

TEST_F(ShutdownTest, StagesRunInTheirOrderAndASecondCloseIsIgnored)
{
    CTenvoDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.PlayList(0)->AddItem("/music/a1.wav", 10.0f, "a1");
    dialog.PlayList(0)->AddItem("/music/a2.wav", 20.0f, "a2");
    dialog.PlayList(0)->AddItem("/music/a3.wav", 30.0f, "a3");
    dialog.PlayList(1)->AddItem("/music/b1.wav", 40.0f, "b1");
    platform::SendMessage(dialog.Handle(), WM_APP_GRAPHS_THREAD, 1, 0);
    ASSERT_NE(g_graphsThread, nullptr);

    struct Saved {
        int deck;
        std::vector<std::string> paths;
    };
    std::vector<Saved> saved;
    CTenvoDlg::SetDefaultListSaver([&](int deck, CDaxPlayList& list) {
        Saved s{deck, {}};
        for (int i = 0; i < list.GetCount(); ++i)
            s.paths.push_back(list.GetTrackList().GetPath(i));
        saved.push_back(s);
        // The user closes again while the shutdown runs: by the close box,
        // and by the main mixer's message served in the next pump.
        dialog.Widget()->close();
        platform::PostMessage(dialog.Handle(), WM_APP_SHUTDOWN, 0, 0);
    });
    SetStartupStepLog([this](const std::string& step) { log.push_back(step); });
    dialog.OnCancel();
    SetStartupStepLog({});

    EXPECT_EQ(Count("begin"), 1);
    EXPECT_EQ(Count("end"), 1);
    // The stages, each named and lit in turn.
    std::ptrdiff_t previous = At("stage: Stopping Threads.");
    ASSERT_GE(previous, 0);
    for (const char* stage : {"Destroying Decks", "Stopping Timers", "Killing COM.",
                              "Destroying Deck Components.", "Destroying Mixer"}) {
        EXPECT_GT(At(std::string("stage: ") + stage), previous) << stage;
        previous = At(std::string("stage: ") + stage);
    }
    EXPECT_EQ(dialog.StatusText(), "Destroying Mixer");
    for (int light = 0; light < 5; ++light)
        EXPECT_TRUE(dialog.StageLightOn(light)) << light;
    EXPECT_EQ(Count("sleep"), 6);

    // Every thread is told to stop and has ended before anything goes.
    const std::ptrdiff_t joined = At("threads joined");
    for (const char* step : {"keyboard poll told to stop", "waiters told to stop",
                             "overload monitor told to stop", "graphs thread told to stop"}) {
        EXPECT_GE(At(step), 0) << step;
        EXPECT_LT(At(step), joined) << step;
    }
    EXPECT_LT(joined, At("stage: Destroying Decks"));
    EXPECT_EQ(g_graphsThread, nullptr);
    // Per deck, A then B: the list saved, the ticker and the length thread
    // told to stop, then the deck shut down and its decoder closed.
    std::ptrdiff_t last = joined;
    for (const char* deck : {"deck A: ", "deck B: "}) {
        for (const char* step : {"default list saved", "information ticker told to stop",
                                 "track-length thread told to stop", "shut down", "decoder closed"}) {
            const std::ptrdiff_t at = At(std::string(deck) + step);
            EXPECT_GT(at, last) << deck << step;
            last = at;
        }
    }
    EXPECT_LT(last, At("stage: Stopping Timers"));
    // Tool windows, then the decks, then the mixers; the events last.
    EXPECT_LT(At("deck B: components destroyed"), At("deck A: window destroyed"));
    EXPECT_LT(At("deck B: window destroyed"), At("mixers destroyed"));
    EXPECT_LT(At("mixers destroyed"), At("events closed"));
    EXPECT_EQ(RefillNotifyEvent[0], nullptr);
    EXPECT_EQ(g_updateGraphsAndMetersEvent, nullptr);
    EXPECT_EQ(dialog.MainMixer(), nullptr);
    EXPECT_EQ(dialog.Deck(1), nullptr);

    // Both default lists, whole.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].deck, 0);
    EXPECT_EQ(saved[0].paths, (std::vector<std::string>{"/music/a1.wav", "/music/a2.wav", "/music/a3.wav"}));
    EXPECT_EQ(saved[1].deck, 1);
    EXPECT_EQ(saved[1].paths, std::vector<std::string>{"/music/b1.wav"});
    // What reached the files.
    const auto read = [&](const char* name) {
        QFile file(folder.path() + "/data/Orvane/Tenvo/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    const std::string a = read("DeckAPlayList.m3u"), b = read("DeckBPlayList.m3u");
    for (const char* path : {"/music/a1.wav", "/music/a2.wav", "/music/a3.wav"})
        EXPECT_NE(a.find(path), std::string::npos) << path << " not in deck A's list:\n" << a;
    EXPECT_NE(b.find("/music/b1.wav"), std::string::npos) << b;
    EXPECT_EQ(b.find("/music/a1.wav"), std::string::npos) << b;
}

TEST_F(ShutdownTest, TheMainMixersCloseBoxEndsTheLoopWithStatusZero)
{
    CTenvoDlg::SetStageSleep(1ms);
    CTenvoDlg dialog;
    // The close box sends WM_APP_SHUTDOWN from the main mixer's own handler:
    // the shutdown destroys that window beneath it.
    // Once start-up is done and the main mixer is on the screen (a timer
    // may otherwise fire inside start-up's own pumps, before the window is).
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (g_startupComplete.load() == 1 && dialog.MainMixer() && dialog.MainMixer()->View()) {
            closer.stop();
            dialog.MainMixer()->View()->close();
        }
    });
    closer.start(20);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { dialog.Widget()->close(); });
    watchdog.start(20000);
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(watchdog.isActive()) << "ended by the watchdog";
    EXPECT_TRUE(dialog.Closed());
    EXPECT_EQ(dialog.MainMixer(), nullptr);
}

TEST_F(ShutdownTest, ClosesWithTheGraphsThreadBusy)
{
    CTenvoDlg::SetStageSleep(1ms);
    for (int round = 0; round < 50; ++round) {
        CTenvoDlg dialog;
        ASSERT_TRUE(dialog.OnInitDialog());
        platform::SendMessage(dialog.Handle(), WM_APP_GRAPHS_THREAD, 1, 0);
        ASSERT_NE(g_graphsThread, nullptr);
        // Keeps the graphs thread sending until the decks' stage, when it
        // has long been told to stop and joined.
        std::atomic<bool> busy{true};
        platform::Event* event = g_updateGraphsAndMetersEvent.get();
        std::thread driver([&] {
            while (busy.load()) {
                event->Set();
                std::this_thread::sleep_for(200us);
            }
        });
        CTenvoDlg::SetDefaultListSaver([&](int, CDaxPlayList&) {
            busy = false;
            if (driver.joinable())
                driver.join();
        });
        platform::PumpUntil([] { return false; }, std::chrono::milliseconds(round % 5));
        if (round % 2 == 0)
            dialog.OnCancel();
        else
            platform::SendMessage(dialog.Handle(), WM_APP_SHUTDOWN, 0, 0);
        busy = false;
        if (driver.joinable())
            driver.join();
        ASSERT_TRUE(dialog.Closed()) << round;
        ASSERT_EQ(g_graphsThread, nullptr) << round;
        ASSERT_EQ(dialog.MainMixer(), nullptr) << round;
        CTenvoDlg::SetDefaultListSaver({});
    }
}

} // namespace
