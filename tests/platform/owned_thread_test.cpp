// The thread owner, and re-entry through the pump of its own waits: each
// worker here, once stopped, posts to a test window and stays alive until
// the handler has begun, so the handler runs inside the owner's wait.

#include "platform/thread/owned_thread.h"
#include "platform/window/window.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using platform::OwnedThread;
using platform::StopOutcome;

namespace {

constexpr platform::UINT kLast = 0x8000 + 1;

struct Fixture {
    std::function<void()> onLast;
    std::atomic<bool> release{true};  // false: a stopped worker ignores its stop
    std::atomic<int> live{0};
    std::atomic<int> maxLive{0};
    std::atomic<bool> handlerEntered{false};
    TestWindow window{[this](platform::UINT msg, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
        if (msg == kLast)
            handlerEntered = true;
        if (msg == kLast && onLast) {
            auto handler = std::move(onLast);
            onLast = nullptr;
            handler();
        }
        return 0;
    }};

    // Runs until stopped (and released), then tells the window it is ending
    // and waits (boundedly) until its handler has begun.
    platform::Thread::Body Body()
    {
        return [this](platform::ThreadContext& context) {
            const int now = ++live;
            int seen = maxLive.load();
            while (now > seen && !maxLive.compare_exchange_weak(seen, now)) {
            }
            while (!context.StopRequested() || !release.load())
                std::this_thread::sleep_for(1ms);
            platform::PostMessage(window.Handle(), kLast, 0, 0);
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (!handlerEntered.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            --live;
        };
    }
};

TEST(OwnedThread, RunFlagStopBoundAndRetiredThreads)
{
    Fixture f;
    platform::Interlocked runFlag{0};
    std::atomic<int> flagSeenByBody{-1};
    int wakes = 0;
    OwnedThread owner(300ms, &platform::PumpUntil);
    ASSERT_TRUE(owner.Start(
        [&](platform::ThreadContext& context) {
            flagSeenByBody = runFlag.load();
            f.Body()(context);
        },
        platform::ThreadPriority::Normal, &runFlag, [&] { ++wakes; }));
    EXPECT_EQ(runFlag.load(), 1);
    EXPECT_TRUE(owner.Running());
    ASSERT_TRUE(platform::PumpUntil([&] { return flagSeenByBody.load() != -1; }, 5s));
    EXPECT_EQ(flagSeenByBody.load(), 1);
    // A start while one runs is refused: callers stop first.
    EXPECT_FALSE(owner.Start(f.Body()));

    EXPECT_EQ(owner.Stop(), StopOutcome::Ended);
    EXPECT_EQ(runFlag.load(), 0);
    EXPECT_GE(wakes, 1);
    EXPECT_FALSE(owner.AnyAlive());

    // A thread that will not end in the bound stays retired, and no start is
    // taken until it has ended: never two threads sharing one run flag.
    f.release = false;
    ASSERT_TRUE(owner.Start(f.Body(), platform::ThreadPriority::Normal, &runFlag));
    EXPECT_EQ(owner.Stop(), StopOutcome::TimedOut);
    EXPECT_TRUE(owner.AnyAlive());
    EXPECT_FALSE(owner.Running());
    EXPECT_FALSE(owner.Start(f.Body(), platform::ThreadPriority::Normal, &runFlag));
    EXPECT_EQ(runFlag.load(), 0);
    f.release = true;
    EXPECT_EQ(owner.JoinRetired(), StopOutcome::Ended);
    EXPECT_TRUE(owner.Start(f.Body()));
    EXPECT_EQ(f.maxLive.load(), 1);

    // Closed: stopped, and no later start.
    EXPECT_EQ(owner.Close(), StopOutcome::Ended);
    EXPECT_FALSE(owner.Start(f.Body()));
    EXPECT_EQ(owner.Starts(), 3u);
}

// What a handler run by the stop's own pump does to the same owner, and what
// the outer stop must then report.
TEST(OwnedThread, ReentryThroughItsOwnPump)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<OwnedThread>&, Fixture&)> handler;
        StopOutcome outer;
        bool runningAfter;
    };
    const Case cases[] = {
        {"nested stop", [](auto& owner, Fixture&) { EXPECT_EQ(owner->Stop(), StopOutcome::Ended); },
         StopOutcome::Ended, false},
        {"nested stop and start",
         [](auto& owner, Fixture& f) {
             EXPECT_EQ(owner->Stop(), StopOutcome::Ended);
             EXPECT_TRUE(owner->Start(f.Body()));
         },
         StopOutcome::Restarted, true},
        {"nested start without a stop",
         [](auto& owner, Fixture& f) { EXPECT_FALSE(owner->Start(f.Body())); },
         StopOutcome::Ended, false},
        {"owner destroyed", [](auto& owner, Fixture&) { owner.reset(); }, StopOutcome::OwnerGone, false},
        {"owner closed", [](auto& owner, Fixture&) { owner->Close(); }, StopOutcome::Ended, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto owner = std::make_unique<OwnedThread>(5000ms, &platform::PumpUntil);
        ASSERT_TRUE(owner->Start(f.Body()));
        bool ran = false;
        f.onLast = [&] {
            ran = true;
            c.handler(owner, f);
        };
        // The outer stop keeps no reference into the owner across its wait.
        OwnedThread* raw = owner.get();
        EXPECT_EQ(raw->Stop(), c.outer);
        EXPECT_TRUE(ran);
        EXPECT_EQ(f.maxLive.load(), 1);
        if (owner) {
            EXPECT_EQ(owner->Running(), c.runningAfter);
            owner.reset();
        }
        EXPECT_EQ(f.live.load(), 0);
    }
}

TEST(OwnedThread, WaitsInProgressCountsNestedWaits)
{
    Fixture f;
    OwnedThread owner(5000ms, &platform::PumpUntil);
    ASSERT_TRUE(owner.Start(f.Body()));
    int seen = -1;
    f.onLast = [&] { seen = OwnedThread::WaitsInProgress(); };
    EXPECT_EQ(OwnedThread::WaitsInProgress(), 0);
    owner.Stop();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(OwnedThread::WaitsInProgress(), 0);
}

} // namespace
