// The notification waiter threads against a main mixer window of the test.
#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "engine/notification_waiters.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Stands in for the main mixer window the waiters send to. It keeps each message with its wParam,
// which carries the deck index in these tests, so a test can check kind, deck, order and count.
class FakeMainMixer : public MessageTarget {
public:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM) override
    {
        received.push_back({msg, static_cast<int>(wParam)});
        // The message is recorded before the hook runs, so a hook that stops or restarts a waiter
        // cannot change what was counted.
        if (onMessage)
            onMessage();
        return 0;
    }
    std::vector<std::pair<UINT, int>> received;
    std::function<void()> onMessage;
};

class Waiters : public ::testing::Test {
protected:
    // The events and play flags are globals that outlast a test, so a notification left set could
    // reach the next test's waiter. Every deck starts as not playing, and a test that needs play
    // raises the flag itself.
    void SetUp() override
    {
        for (int d = 0; d < 2; ++d) {
            RefillNotifyEvent[d]->ResetEvent();
            ReverseRefillNotifyEvent[d]->ResetEvent();
            SecondBufferNotifyEvent[d]->ResetEvent();
            g_deckPlaying[d] = 0;
        }
    }
    // Tests may leave waiters running. They are stopped here, while the mixer member still exists,
    // because each holds its handle.
    void TearDown() override { EXPECT_TRUE(StopAllNotificationWaiters(2000ms)); }
    // Returns whether the condition came true in time. With a condition that is always false it
    // pumps for the whole time, which is how the tests show that no further message comes.
    bool PumpFor(std::chrono::milliseconds t, std::function<bool()> done)
    {
        return PumpUntil(std::move(done), t);
    }
    FakeMainMixer mixer;
};

} // namespace

TEST_F(Waiters, NotificationsBecomeMessagesOnlyWhileTheDeckPlays)
{
    ASSERT_NE(StartNotificationWaiter(WaiterKind::Refill, 1, mixer.Handle()), nullptr);
    RefillNotifyEvent[1]->Set();
    PumpFor(200ms, [] { return false; });
    EXPECT_TRUE(mixer.received.empty());  // needle up
    g_deckPlaying[1] = 1;
    RefillNotifyEvent[1]->Set();
    ASSERT_TRUE(PumpFor(5000ms, [&] { return !mixer.received.empty(); }));
    EXPECT_EQ(mixer.received[0], std::make_pair(static_cast<UINT>(WM_APP_REFILL), 1));

    // The reverse waiter does not need the deck playing.
    g_deckPlaying[0] = 0;
    StartNotificationWaiter(WaiterKind::ReverseRefill, 0, mixer.Handle());
    ReverseRefillNotifyEvent[0]->Set();
    // The list keeps growing across the three waiters, so the exact size also shows that the
    // earlier ones sent nothing more.
    ASSERT_TRUE(PumpFor(5000ms, [&] { return mixer.received.size() == 2; }));
    EXPECT_EQ(mixer.received[1], std::make_pair(static_cast<UINT>(WM_APP_REVERSE_REFILL), 0));

    g_deckPlaying[0] = 1;
    StartNotificationWaiter(WaiterKind::EndOfDeck, 0, mixer.Handle());
    SecondBufferNotifyEvent[0]->Set();
    ASSERT_TRUE(PumpFor(5000ms, [&] { return mixer.received.size() == 3; }));
    EXPECT_EQ(mixer.received[2], std::make_pair(static_cast<UINT>(WM_APP_SECOND_BUFFER_NOTIFY), 0));
}

TEST_F(Waiters, AStopWhileWaitingEndsWithoutAMessage)
{
    // With the deck playing, a missing message can only be due to the stop, not to the play flag.
    g_deckPlaying[0] = 1;
    StartNotificationWaiter(WaiterKind::Refill, 0, mixer.Handle());
    std::this_thread::sleep_for(20ms);
    RequestNotificationWaiterStop(WaiterKind::Refill, 0);
    EXPECT_TRUE(PumpFor(5000ms, [] { return !NotificationWaiterRunning(WaiterKind::Refill, 0); }));
    EXPECT_TRUE(mixer.received.empty());
}

TEST_F(Waiters, AStopBeforeTheThreadRunsIsKept)
{
    g_deckPlaying[0] = 1;
    // Whether the new thread has run before the stop is up to the scheduler, so the race is tried
    // fifty times. A lost stop would leave the waiter running and fail that round.
    for (int i = 0; i < 50; ++i) {
        StartNotificationWaiter(WaiterKind::Refill, 0, mixer.Handle());
        RequestNotificationWaiterStop(WaiterKind::Refill, 0);
        ASSERT_TRUE(PumpFor(5000ms, [] { return !NotificationWaiterRunning(WaiterKind::Refill, 0); })) << i;
    }
}

TEST_F(Waiters, AStopDuringTheSendEndsAfterIt)
{
    g_deckPlaying[0] = 1;
    StartNotificationWaiter(WaiterKind::Refill, 0, mixer.Handle());
    // The hook runs inside the mixer's handler, so the stop arrives while the waiter is still in
    // its send.
    mixer.onMessage = [] { RequestNotificationWaiterStop(WaiterKind::Refill, 0); };
    RefillNotifyEvent[0]->Set();
    EXPECT_TRUE(PumpFor(5000ms, [] { return !NotificationWaiterRunning(WaiterKind::Refill, 0); }));
    EXPECT_EQ(mixer.received.size(), 1u);
}

TEST_F(Waiters, LiftThenDropLeavesOneWaiter)
{
    g_deckPlaying[0] = 1;
    StartNotificationWaiter(WaiterKind::Refill, 0, mixer.Handle());
    RequestNotificationWaiterStop(WaiterKind::Refill, 0);  // needle lifted
    StartNotificationWaiter(WaiterKind::Refill, 0, mixer.Handle());  // dropped again
    EXPECT_TRUE(NotificationWaiterRunning(WaiterKind::Refill, 0));
    RefillNotifyEvent[0]->Set();
    ASSERT_TRUE(PumpFor(5000ms, [&] { return !mixer.received.empty(); }));
    // A second waiter left over from before the lift could add its message late, so pumping goes
    // on before the count.
    PumpFor(200ms, [] { return false; });
    EXPECT_EQ(mixer.received.size(), 1u);
    // A second notification shows that the surviving waiter goes back to waiting after a message.
    RefillNotifyEvent[0]->Set();
    ASSERT_TRUE(PumpFor(5000ms, [&] { return mixer.received.size() == 2; }));
}

// A handler run by the pump of a start's wait starts the same waiter again
// (a second needle drop posted right after lift and reconfigure). The later
// start stands; the outer start neither touches the waiter it replaced nor
// ends the new one, and the slot is left with exactly one live waiter.
TEST_F(Waiters, ARestartFromAHandlerOfItsOwnPumpLeavesOneWaiter)
{
    g_deckPlaying[0] = 1;
    constexpr UINT kDropAgain = 0x8000 + 7;
    Thread* nested = nullptr;
    int nestedStarts = 0;
    TestWindow deck([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kDropAgain) {
            ++nestedStarts;
            nested = StartNotificationWaiter(WaiterKind::Refill, 0, mixer.Handle());
        }
        return 0;
    });
    ASSERT_NE(StartNotificationWaiter(WaiterKind::Refill, 0, mixer.Handle()), nullptr);
    // The waiter is blocked in its send when the next start begins.
    mixer.onMessage = [&] {
        mixer.onMessage = nullptr;
        PostMessage(deck.Handle(), kDropAgain, 0, 0);
    };
    RefillNotifyEvent[0]->Set();
    const auto until = std::chrono::steady_clock::now() + 5s;
    // This loop sleeps and does not pump: pumping would deliver the refill here, and the next
    // start would no longer meet a waiter blocked in its send.
    while (PendingSendCount() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(PendingSendCount(), 0u);

    Thread* outer = StartNotificationWaiter(WaiterKind::Refill, 0, mixer.Handle());
    // The test has not pumped since the refill was set, so the nested start can only have run
    // inside the outer call.
    EXPECT_EQ(nestedStarts, 1);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(outer, nested);
    EXPECT_TRUE(NotificationWaiterRunning(WaiterKind::Refill, 0));

    // One waiter: each notification becomes exactly one message.
    mixer.received.clear();
    RefillNotifyEvent[0]->Set();
    ASSERT_TRUE(PumpFor(5000ms, [&] { return !mixer.received.empty(); }));
    PumpFor(200ms, [] { return false; });
    EXPECT_EQ(mixer.received.size(), 1u);
}
