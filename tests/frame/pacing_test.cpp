// The graphs-and-meters thread's start and stop (a stop before the thread
// runs is kept, a stop then a start leaves one thread, the meters rule) and
// the overload rule against a user-interface thread that falls behind.

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "frame/root_dialog.h"
#include "frame/startup_threads.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/thread/owned_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Stands in for the main mixer: counts the graphs updates and who sent them.
class GraphsUpdates : public platform::MessageTarget {
public:
    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM, platform::LPARAM) override
    {
        if (msg == WM_APP_UPDATE_GRAPHS_AND_METERS) {
            std::lock_guard lock(mutex);
            ++count;
            senders.insert(std::this_thread::get_id());
        }
        return 0;
    }
    int Count()
    {
        std::lock_guard lock(mutex);
        return count;
    }
    std::size_t Senders()
    {
        std::lock_guard lock(mutex);
        return senders.size();
    }
    void Reset()
    {
        std::lock_guard lock(mutex);
        count = 0;
        senders.clear();
    }
    std::mutex mutex;
    int count = 0;
    std::set<std::thread::id> senders;
};

void Serve(std::chrono::milliseconds time)
{
    platform::PumpUntil([] { return false; }, time);
}

class GraphsThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hMainMixer = updates.Handle();
        g_updateGraphsAndMetersEvent = std::make_unique<platform::Event>(platform::Event::Reset::Auto, true);
        g_deckMetersOff[0] = 0;
        g_deckMetersOff[1] = 0;
    }
    void TearDown() override
    {
        dialog.reset();
        g_hMainMixer = nullptr;
        g_deckMetersOff[0] = 0;
        g_deckMetersOff[1] = 0;
    }
    void Request(int on) { dialog->OnGraphsThreadRequest(static_cast<platform::WPARAM>(on), 0); }
    void MetersOff(bool a, bool b)
    {
        g_deckMetersOff[0] = a ? 1 : 0;
        g_deckMetersOff[1] = b ? 1 : 0;
    }
    // The graphs event set every 20 ms for a while, serving the sends.
    void Drive(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            g_updateGraphsAndMetersEvent->Set();
            Serve(20ms);
        }
    }

    GraphsUpdates updates;
    std::unique_ptr<CTenvoDlg> dialog = std::make_unique<CTenvoDlg>();
};

TEST_F(GraphsThreadTest, StopBeforeRunAndStopThenStartLeaveOneThread)
{
    for (int round = 0; round < 50; ++round) {
        Request(1);
        ASSERT_NE(g_graphsThread, nullptr) << round;
        EXPECT_EQ(g_graphsThread, dialog->GraphsThread());
        EXPECT_EQ(g_graphsThreadRunFlag.load(), 1);
        // Stopped before it may have run a line, and started again at once.
        MetersOff(true, true);
        Request(0);
        EXPECT_EQ(g_graphsThread, nullptr);
        MetersOff(false, false);
        if (round % 2 == 0)
            Request(1);
    }
    // Even rounds ended with a start: the last one runs alone.
    Request(1);
    updates.Reset();
    Drive(600ms);
    EXPECT_GT(updates.Count(), 3);
    EXPECT_EQ(updates.Senders(), 1u);

    // Stopped, nothing sends any more, not even once a second.
    MetersOff(true, true);
    Request(0);
    Serve(300ms);
    updates.Reset();
    Serve(2500ms);
    EXPECT_EQ(updates.Count(), 0);
}

TEST_F(GraphsThreadTest, StopsOnlyWhenBothDecksMetersAreOff)
{
    Request(1);
    platform::Thread* first = g_graphsThread;
    ASSERT_NE(first, nullptr);
    MetersOff(true, false);
    Request(0);
    EXPECT_EQ(g_graphsThread, first);
    // A second start request while it runs changes nothing.
    Request(1);
    EXPECT_EQ(g_graphsThread, first);
    MetersOff(true, true);
    Request(0);
    EXPECT_EQ(g_graphsThread, nullptr);
    MetersOff(false, true);
    Request(1);
    EXPECT_NE(g_graphsThread, nullptr);
    updates.Reset();
    Drive(300ms);
    EXPECT_EQ(updates.Senders(), 1u);
}

TEST_F(GraphsThreadTest, WithNoMusicTheUpdateComesOnceASecond)
{
    Request(1);
    Serve(200ms);  // the event starts signalled: one update at once
    updates.Reset();
    Serve(3300ms);
    // Three or so ticks of the 1000 ms wait; a busy machine may be late.
    EXPECT_GE(updates.Count(), 1);
    EXPECT_LE(updates.Count(), 4);
}

// ---- overload rule ----

class OverloadRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        phones.SetUpWindow(mixer.Handle());
        mixer.Init(nullptr, nullptr, &phones);
        OverloadMonitorEvent = std::make_unique<platform::Event>();
        g_pendingHeartbeats = 0;
        g_uiOverloaded = 0;
        g_startupComplete = 1;
        // Each handled heartbeat: the count it left and the light's colour.
        mixer.overloadLight.ValueChanged.Connect([this](bool) {
            shown.push_back({mixer.overloadLight.StateTextA(), mixer.overloadLight.OnColor()});
        });
    }
    void TearDown() override
    {
        monitor.Stop();
        g_deckPlaying[0] = 0;
        g_deckPlaying[1] = 0;
        g_startupComplete = 0;
        g_pendingHeartbeats = 0;
        g_uiOverloaded = 0;
        g_hMainMixer = nullptr;
    }
    // The user-interface thread stalls: it serves nothing until done().
    static bool Stall(const std::function<bool()>& done, std::chrono::seconds bound)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;
    platform::OwnedThread monitor{2000ms, &platform::PumpUntil};
    struct Shown {
        std::string count;
        CNiColor on;
    };
    std::vector<Shown> shown;
};

const CNiColor kGreen(40, 255, 60), kRed(255, 50, 40);

TEST_F(OverloadRuleTest, ASlowInterfaceRaisesTheMarkUntilItCatchesUp)
{
    g_deckPlaying[0] = 1;
    ASSERT_TRUE(StartOverloadMonitorThread(monitor));
    // Keeping up: every heartbeat is handled before the next, the light green.
    Serve(1200ms);
    EXPECT_EQ(g_uiOverloaded.load(), 0);
    EXPECT_LE(g_pendingHeartbeats.load(), 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().count, "0");
    EXPECT_EQ(shown.back().on, kGreen);

    // Falling a full heartbeat behind raises the mark (graph and meter work
    // is skipped while it stands).
    shown.clear();
    ASSERT_TRUE(Stall([] { return g_uiOverloaded.load() == 1; }, 20s));
    EXPECT_GE(g_pendingHeartbeats.load(), 2);
    EXPECT_TRUE(shown.empty());

    // Catching up: the backlog counts down in red to green, and the mark
    // falls in the first cycle with at most one heartbeat waiting.
    ASSERT_TRUE(platform::PumpUntil([] { return g_uiOverloaded.load() == 0; }, 20s));
    ASSERT_GE(shown.size(), 2u);
    EXPECT_NE(shown.front().count, "0");
    EXPECT_EQ(shown.front().on, kRed);
    EXPECT_EQ(shown.back().count, "0");
    EXPECT_EQ(shown.back().on, kGreen);
}

TEST_F(OverloadRuleTest, WithBothDecksStoppedTheMarkNeverRises)
{
    ASSERT_TRUE(StartOverloadMonitorThread(monitor));
    ASSERT_TRUE(Stall([] { return g_pendingHeartbeats.load() >= 3; }, 20s));
    EXPECT_EQ(g_uiOverloaded.load(), 0);
    Serve(100ms);
}

TEST_F(OverloadRuleTest, UserClicksOnTheLightAreNoHeartbeats)
{
    g_pendingHeartbeats = 2;
    const bool before = mixer.overloadLight.Value();
    mixer.overloadLight.UserMouseDown(1, 0, 1, 1);
    mixer.overloadLight.UserMouseUp(1, 0, 1, 1);
    mixer.overloadLight.UserDblClick(1, 0, 1, 1);
    mixer.overloadLight.UserMouseUp(1, 0, 1, 1);
    EXPECT_EQ(mixer.overloadLight.Value(), before);
    EXPECT_EQ(g_pendingHeartbeats.load(), 2);
}

} // namespace
