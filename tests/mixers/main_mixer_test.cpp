/*
 * Drives the main mixer through its window messages, with recording outputs and scripted decks in
 * place of the real ones. The fixture connects two outputs to one log, so a test can check both
 * what was called and in which order. Tests script a deck, send a message and compare the log, the
 * deck's counters and the global flags. Time-dependent tests replace the mixer's clock or the
 * timer clock, and must put back whatever refers to their local variables before they return.
 */
#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "engine/notification_waiters.h"
#include "mixers/graph_3d.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/window/manual_timer_clock.h"
#include "tests/mixers/hub_fakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Members are destroyed in reverse order, so the mixer goes first, while the headphones mixer, the
// decks, the outputs and the log it may point to still exist. Keep the mixer last and the log
// first.
class HubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        phones.SetUpWindow(mixer.Handle());
        mixer.Init(nullptr, nullptr, &phones);
        mixer.SetMainOutputForTest(&mainOut);
        phones.SetOutputForTest(&phonesOut);
        mixer.SetDeckForTest(0, &deck[0]);
        mixer.SetDeckForTest(1, &deck[1]);
        // Ten blocks is the level the refill cases are measured against: 11 ahead is enough, 10 or
        // 9 is not.
        g_actualEqLatencyBlocks[0] = 10;
        g_actualEqLatencyBlocks[1] = 10;
        g_deckPlaying[0] = 0;
        g_deckPlaying[1] = 0;
        g_deckSourceType[0] = 1;
        g_deckSourceType[1] = 1;
        g_updateGraphsAndMetersEvent->ResetEvent();
        // Cleared last, so calls made while the mixer is being connected do not count in a test.
        log.clear();
    }
    void TearDown() override
    {
        // The waiters are stopped while both outputs are still attached; the outputs are detached
        // only afterwards.
        EXPECT_TRUE(StopAllNotificationWaiters(std::chrono::milliseconds(2000)));
        mixer.SetMainOutputForTest(nullptr);
        phones.SetOutputForTest(nullptr);
    }
    // Handled before it returns, so results can be checked on the next line. A test that needs a
    // message to wait in the queue has to post it.
    platform::LRESULT Send(platform::UINT msg, platform::WPARAM w, platform::LPARAM l = 0)
    {
        return platform::SendMessage(mixer.Handle(), msg, w, l);
    }

    std::vector<std::string> log;
    RecordingOutput mainOut{"main", &log};
    RecordingOutput phonesOut{"phones", &log};
    ScriptedDeck deck[2];
    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;
};

TEST_F(HubTest, RefillFeedsByHowFarTheOutputIsAhead)
{
    // Against a latency of 10, a deck 11 ahead gets no block, 10 ahead gets one and 9 ahead gets
    // two. A moving cross fader cuts the two to one. A disabled feed or a nonzero result from the
    // deck gives none.
    struct Case {
        int ahead;
        bool faderMoving;
        bool feedEnabled;
        int nextBlock;
        int blocks;
    };
    const Case cases[] = {
        {11, false, true, 0, 0}, {10, false, true, 0, 1}, {9, false, true, 0, 2},
        {9, true, true, 0, 1},   {9, false, false, 0, 0}, {9, false, true, 1, 0},
        {9, false, true, 2, 0},
    };
    platform::ManualTimerClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ahead " << c.ahead << " moving " << c.faderMoving
                                        << " feed " << c.feedEnabled << " next " << c.nextBlock);
        // The fader counts as moving after a change of value, so it is switched between 0.0 and
        // 0.5. In the other cases 250 ms on the manual clock let an earlier movement run out.
        if (c.faderMoving)
            mixer.crossFader.SetValue(mixer.crossFader.Value() == 0.0 ? 0.5 : 0.0);
        else
            platform::AdvanceManualTimerClock(std::chrono::milliseconds(250));
        ASSERT_EQ(mixer.IsCrossFaderMoving(), c.faderMoving);
        deck[0].ahead = c.ahead;
        deck[0].feedEnabled = c.feedEnabled;
        deck[0].nextBlockResult = c.nextBlock;
        log.clear();
        Send(WM_APP_REFILL, 0);
        EXPECT_EQ(mainOut.Count("WriteForwardBlock"), c.blocks);
        EXPECT_EQ(phonesOut.Count("WriteForwardBlock"), c.blocks);
        EXPECT_EQ(mainOut.Count("WriteReverseBlock"), c.blocks);
        EXPECT_EQ(phonesOut.Count("WriteReverseBlock"), c.blocks);
    }
}

TEST_F(HubTest, EachBlockGoesToTheMainOutputFirst)
{
    // One below the latency of 10, so a single refill feeds two blocks and the four writes must
    // appear twice in the same order.
    deck[0].ahead = 9;
    Send(WM_APP_REFILL, 0);
    const std::vector<std::string> writes = {
        "main:WriteForwardBlock", "phones:WriteForwardBlock", "main:WriteReverseBlock", "phones:WriteReverseBlock",
    };
    std::vector<std::string> seen;
    for (const std::string& entry : log)
        if (entry.find("Write") != std::string::npos)
            seen.push_back(entry);
    std::vector<std::string> expected = writes;
    expected.insert(expected.end(), writes.begin(), writes.end());
    EXPECT_EQ(seen, expected);
}

TEST_F(HubTest, RefillAfterTheMainOutputStoppedDoesNothing)
{
    phones.volume.SetEnabled(true);
    // An empty buffer and a chained track would give the refill plenty to do, so the untouched
    // counters show that it left early because the output had stopped.
    deck[0].ahead = 0;
    deck[0].chained = true;
    mainOut.forwardPlaying = false;
    Send(WM_APP_REFILL, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(deck[0].positionUpdates, 0);
    EXPECT_EQ(deck[0].blocksTaken, 0);
    EXPECT_EQ(deck[0].chainEndCount, 0);
    EXPECT_FALSE(g_updateGraphsAndMetersEvent->IsSet());

    // Playing, the headphones output is re-timed before anything is fed.
    mainOut.forwardPlaying = true;
    Send(WM_APP_REFILL, 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "phones:CorrectDrift");
    EXPECT_EQ(deck[0].chainEndCount, -1);
}

TEST_F(HubTest, TwoDecksPlayingSetTheGraphsEventEveryFourthRefill)
{
    // Well above the latency of 10, so no blocks are fed and only the counting of refills matters.
    deck[0].ahead = deck[1].ahead = 20;
    g_deckPlaying[0] = 1;
    g_deckPlaying[1] = 1;
    std::vector<int> signalled;
    for (int i = 1; i <= 8; ++i) {
        Send(WM_APP_REFILL, i % 2);
        if (g_updateGraphsAndMetersEvent->IsSet())
            signalled.push_back(i);
        // Reset after each refill, or the event set by the fourth would also be seen at the fifth
        // to the eighth.
        g_updateGraphsAndMetersEvent->ResetEvent();
    }
    EXPECT_EQ(signalled, (std::vector<int>{4, 8}));
    // Both platters move once per round of four.
    EXPECT_EQ(deck[0].pointerUpdates, 2);
    EXPECT_EQ(deck[1].pointerUpdates, 2);

    // With one deck left playing, a single refill is enough to set the event.
    g_deckPlaying[1] = 0;
    Send(WM_APP_REFILL, 0);
    EXPECT_TRUE(g_updateGraphsAndMetersEvent->IsSet());
    g_deckPlaying[0] = 0;
}

// The slack the 3D graph's draws wait for: until the playing deck that was
// refilled longest ago comes late (two blocks after its last refill); a deck
// not refilled for half a second waits for nothing.
TEST_F(HubTest, RefillSlackIsTheTimeUntilTheOldestRefillComesLate)
{
    const double late = 1000.0 * CDaxMainMixer::kLateRefillSeconds;
    double now = 10.0;
    mixer.SetClock([&] { return now; });
    CDax3DGraph graph;
    mixer.Set3DGraph(&graph);
    EXPECT_EQ(mixer.RefillSlackMs(), std::numeric_limits<double>::infinity());
    deck[0].ahead = deck[1].ahead = 20;
    Send(WM_APP_REFILL, 0);
    now = 10.005;
    Send(WM_APP_REFILL, 1);
    struct Case {
        double now;
        double slackMs;
    };
    // Deck A is refilled at 10.000 and deck B at 10.005. At 10.010 A has waited 10 ms, which
    // leaves late - 10. At 10.503 A's 503 ms are past the half second, so B's 498 ms count. At
    // 10.600 B is past it too.
    const Case cases[] = {
        {10.010, late - 10.0},   // deck A's refill is the older one
        {10.060, late - 60.0},   // deck A is late already
        {10.503, late - 498.0},  // deck A has stopped, deck B not yet
        {10.600, std::numeric_limits<double>::infinity()},
    };
    // The equality test comes first because infinity minus infinity is not a number and would fail
    // the comparison with the tolerance.
    auto same = [](double a, double b) { return a == b || std::fabs(a - b) < 1e-6; };
    for (const Case& c : cases) {
        now = c.now;
        EXPECT_PRED2(same, mixer.RefillSlackMs(), c.slackMs) << c.now;
        // The 3D graph asks the mixer while it is set.
        EXPECT_PRED2(same, graph.graph.DrawSlackMs(), c.slackMs) << c.now;
    }
    // Back to a time at which the mixer's own slack is finite, so infinity from the graph shows
    // that it no longer asks the mixer.
    now = 10.010;
    mixer.Set3DGraph(nullptr);
    EXPECT_EQ(graph.graph.DrawSlackMs(), std::numeric_limits<double>::infinity());
    // The fixture's mixer outlives this test body, so its clock must stop referring to the local
    // now.
    mixer.SetClock([] { return 0.0; });
}

// A refill late because its notification waited for the interface thread
// puts the graphs off for a while; one late because the notification itself
// came late (a sound server that asked for nothing meanwhile) does not.
TEST_F(HubTest, GraphsWaitOnlyForRefillsTheInterfaceThreadHeldUp)
{
    double now = 10.0;
    mixer.SetClock([&] { return now; });
    deck[0].ahead = 20;
    g_deckPlaying[0] = 1;
    Send(WM_APP_REFILL, 0);
    struct Case {
        const char* what;
        double refillAt;
        int waitMs;  // the notification's wait in the queue
        bool deferred;
    };
    // The third refill sat 60 ms in the queue and puts the graphs off. They are still held back 20
    // ms later, at 10.300, and free again 260 ms later, at 10.540. The second is just as late by
    // the clock but did not wait in the queue.
    const Case cases[] = {
        {"in time", 10.020, 0, false},
        {"notified 180 ms late", 10.200, 0, false},
        {"notified in time, taken up 60 ms later", 10.280, 60, true},
        {"in time after the late one", 10.300, 0, true},
        {"the wait is over", 10.540, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = c.refillAt;
        if (c.waitMs == 0) {
            Send(WM_APP_REFILL, 0);
        } else {
            // Posted and left unpumped for a real 60 ms, since the replaced clock stands still
            // during the sleep.
            ASSERT_TRUE(platform::PostMessage(mixer.Handle(), WM_APP_REFILL, 0, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(c.waitMs));
            platform::PumpMessages();
        }
        // The counter runs on through all the cases, so the difference is compared.
        const long dropped = mixer.GraphUpdatesDropped();
        Send(WM_APP_UPDATE_GRAPHS_AND_METERS, 0);
        EXPECT_EQ(mixer.GraphUpdatesDropped() - dropped, c.deferred ? 1 : 0);
    }
    g_deckPlaying[0] = 0;
    mixer.SetClock([] { return 0.0; });
}

TEST_F(HubTest, CdDriveHeldByEitherDeckOnlyRefreshesTheLists)
{
    g_deckSourceType[0] = 0;
    g_deckSourceType[1] = 0;
    mixer.SetCdDriveNames({"Drive 0", "Drive 1"});
    Send(WM_APP_SELECT_CD_DRIVE, 0, 0);
    EXPECT_EQ(deck[0].drivesSelected, 1);
    EXPECT_EQ(mixer.CurrentDrive(0), 0);
    // Drive 0 is missing from deck B's list because deck A holds it; -1 is the entry for no drive.
    EXPECT_EQ(deck[1].driveItems, (std::vector<int>{-1, 1}));

    // Deck A asks again for the drive it has, then deck B asks for the same one. Both times the
    // lists are rebuilt, but neither deck is told to select.
    for (int asker : {0, 1}) {
        const int refills = deck[0].listRefills;
        Send(WM_APP_SELECT_CD_DRIVE, static_cast<platform::WPARAM>(asker), 0);
        EXPECT_EQ(deck[0].drivesSelected, 1);
        EXPECT_EQ(deck[1].drivesSelected, 0);
        EXPECT_EQ(deck[0].listRefills, refills + 1);
        EXPECT_EQ(mixer.CurrentDrive(0), 0);
        EXPECT_EQ(mixer.CurrentDrive(1), -1);
    }

    // Releasing the drive frees it for the other deck.
    Send(WM_APP_SELECT_CD_DRIVE, 0, -1);
    EXPECT_EQ(deck[0].lastDrive, -1);
    EXPECT_EQ(deck[1].driveItems, (std::vector<int>{-1, 0, 1}));
    Send(WM_APP_SELECT_CD_DRIVE, 1, 0);
    EXPECT_EQ(mixer.CurrentDrive(1), 0);
    // A negative index other than -1 releases as -1 does.
    Send(WM_APP_SELECT_CD_DRIVE, 1, -7);
    // The deck receives -1 and not -7, so code behind it has a single value for release to deal
    // with.
    EXPECT_EQ(deck[1].lastDrive, -1);
    EXPECT_EQ(mixer.CurrentDrive(1), -1);
    EXPECT_EQ(deck[0].driveItems, (std::vector<int>{-1, 0, 1}));
}

TEST_F(HubTest, LoopEndWhileTheLoopIsHeldChangesNothing)
{
    Send(WM_APP_OPEN_SECOND_BUFFER, 0, 4704 * 10 + 2);
    EXPECT_EQ(mainOut.Count("CreateLoopBuffer"), 1);
    EXPECT_EQ(phonesOut.Count("CreateLoopBuffer"), 1);
    g_loopStopFlag[0] = 0;
    deck[0].loopHeld = true;
    // Drops the calls made while opening the loop, so the empty log below speaks for the
    // notification alone.
    log.clear();
    Send(WM_APP_SECOND_BUFFER_NOTIFY, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(g_loopStopFlag[0], 0);
    EXPECT_EQ(deck[0].directionEnabled, 0);
    EXPECT_TRUE(NotificationWaiterRunning(WaiterKind::EndOfDeck, 0));

    deck[0].loopHeld = false;
    Send(WM_APP_SECOND_BUFFER_NOTIFY, 0);
    EXPECT_EQ(mainOut.Count("CloseLoopBuffer"), 1);
    EXPECT_EQ(phonesOut.Count("CloseLoopBuffer"), 1);
    EXPECT_EQ(deck[0].directionEnabled, 1);
}

TEST_F(HubTest, LoopOfNoLengthIsAPlainRelease)
{
    // A length of 3 is too short to make a loop buffer. The seek that follows then finds no loop
    // to start, and the deck's direction control is enabled once over the two messages.
    Send(WM_APP_OPEN_SECOND_BUFFER, 0, 3);
    Send(WM_APP_SECOND_BUFFER_SEEK, 0);
    EXPECT_EQ(mainOut.Count("CreateLoopBuffer"), 0);
    EXPECT_EQ(mainOut.Count("StartLoopAt"), 0);
    EXPECT_FALSE(NotificationWaiterRunning(WaiterKind::EndOfDeck, 0));
    EXPECT_EQ(deck[0].directionEnabled, 1);
}

TEST_F(HubTest, PositionsAtAFullTurnWrapToTheStart)
{
    Send(WM_APP_OPEN_SECOND_BUFFER, 0, 4704 * 4);
    for (double phase : {0.5, 1.0}) {
        deck[0].startPhase = phase;
        Send(WM_APP_SECOND_BUFFER_SEEK, 0);
    }
    // Half a turn is 60 blocks of 4704, or 282240. A phase of 1.0 would be 120 blocks, the same
    // place as the start, so it must come out as 0.
    EXPECT_EQ(mainOut.loopOffsets, (std::vector<int>{282240, 0}));
    EXPECT_EQ(phonesOut.loopOffsets, mainOut.loopOffsets);

    Send(WM_APP_TURNTABLE_SPEED, 0, 119);
    Send(WM_APP_TURNTABLE_SPEED, 0, 120);
    // The same wrap counted in blocks: 119 is the last position of a turn and 120 becomes 0.
    EXPECT_EQ(mainOut.forwardPositions, (std::vector<int>{119, 0}));
}

} // namespace
