/*
 * Runs events, threads, stop requests and scheduling levels with real threads. Bodies started
 * through Thread get a ThreadContext and have to poll it, since stopping and suspending are
 * cooperative. Results cross threads through atomics, or through plain variables read only after a
 * join or an atomic hand-over. Nearly all waits have a time-out, so a fault tends to show as a
 * failed expectation instead of a hang. Tests that change nice values do so on threads of their
 * own, because on Linux that value belongs to the single thread.
 */
#include "platform/thread/thread.h"

#include "platform/thread/realtime_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <iterator>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Event;
using platform::Thread;
using platform::ThreadPriority;
using platform::WaitResult;

// Two waits in a row tell the kinds apart: a successful wait uses up an auto-reset signal, while a
// manual one stays set for the second wait.
TEST(Event, ResetKinds)
{
    struct Case {
        Event::Reset kind;
        bool initiallySet;
        WaitResult first, second;
    };
    const Case cases[] = {
        {Event::Reset::Auto, false, WaitResult::TimedOut, WaitResult::TimedOut},
        {Event::Reset::Auto, true, WaitResult::Signalled, WaitResult::TimedOut},
        {Event::Reset::Manual, false, WaitResult::TimedOut, WaitResult::TimedOut},
        {Event::Reset::Manual, true, WaitResult::Signalled, WaitResult::Signalled},
    };
    for (const auto& c : cases) {
        Event e(c.kind, c.initiallySet);
        // A zero time-out only polls the state, so an event that starts set must still report
        // Signalled.
        EXPECT_EQ(e.Wait(0ms), c.first);
        EXPECT_EQ(e.Wait(1ms), c.second);
    }
}

TEST(Event, SetWithoutWaiterStaysSetAndAutoReleasesOne)
{
    Event autoEvent(Event::Reset::Auto);
    // Set before either thread exists, so the signal has to be remembered. Whichever thread gets
    // it consumes it, and the other runs into its 300 ms time-out.
    autoEvent.Set();
    EXPECT_TRUE(autoEvent.IsSet());
    std::atomic<int> released{0};
    std::thread a([&] { if (autoEvent.Wait(300ms) == WaitResult::Signalled) ++released; });
    std::thread b([&] { if (autoEvent.Wait(300ms) == WaitResult::Signalled) ++released; });
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 1);
    EXPECT_FALSE(autoEvent.IsSet());

    Event manual(Event::Reset::Manual);
    std::atomic<int> woken{0};
    std::thread c([&] { if (manual.Wait(2000ms) == WaitResult::Signalled) ++woken; });
    std::thread d([&] { if (manual.Wait(2000ms) == WaitResult::Signalled) ++woken; });
    // Makes it likely that both threads are already blocked when Set comes. The count doesn't
    // depend on it, as a late thread finds the manual event still set.
    std::this_thread::sleep_for(20ms);
    manual.Set();
    c.join();
    d.join();
    EXPECT_EQ(woken.load(), 2);
    manual.ResetEvent();
    EXPECT_EQ(manual.Wait(0ms), WaitResult::TimedOut);
}

TEST(Thread, StopRightAfterStartAlwaysStops)
{
    // Many short rounds, to hit the narrow window in which the new thread has hardly begun when
    // the stop arrives.
    for (int i = 0; i < 500; ++i) {
        // Declared before the Thread so that it is destroyed after it; the body reads the flag
        // through a reference.
        platform::Interlocked runFlag{0};
        Thread t;
        ASSERT_TRUE(t.Start([&](platform::ThreadContext& ctx) {
            while (!ctx.StopRequested() && runFlag.load() == 1)
                std::this_thread::yield();
        }, ThreadPriority::Normal, &runFlag));
        EXPECT_EQ(runFlag.load(), 1);  // set by the starter, before the body runs
        // Odd rounds stop through the shared flag, even rounds through the stop token; either one
        // alone must end the loop.
        if (i % 2)
            runFlag.store(0);
        else
            t.RequestStop();
        ASSERT_TRUE(t.Join(2000ms)) << "run " << i;
    }
}

// Restarts one Thread object after a stop request and checks that the old request does not reach
// the new body.
TEST(Thread, EachStartHasItsOwnStopToken)
{
    Thread t;
    std::atomic<int> firstEnded{0};
    t.Start([&](platform::ThreadContext& ctx) {
        while (!ctx.StopRequested()) std::this_thread::yield();
        firstEnded = 1;
    });
    t.RequestStop();
    // Starts as true, so the check below can pass only if the second body really ran and stored
    // false.
    std::atomic<bool> secondSawStop{true};
    Event started;
    t.Start([&](platform::ThreadContext& ctx) {
        secondSawStop = ctx.StopRequested();
        // Signals after the store, so once the wait returns the value is ready to be read.
        started.Set();
        while (!ctx.StopRequested()) std::this_thread::yield();
    });
    ASSERT_EQ(started.Wait(2000ms), WaitResult::Signalled);
    // Already 1 while the second body runs, so the restart has to see the first body out before
    // launching the next.
    EXPECT_EQ(firstEnded.load(), 1);
    EXPECT_FALSE(secondSawStop.load());
    t.RequestStop();
    EXPECT_TRUE(t.Join(2000ms));
}

TEST(Thread, PriorityIsRecordedAndNeverFailsTheStart)
{
    const ThreadPriority levels[] = {ThreadPriority::TimeCritical, ThreadPriority::AboveNormal,
                                     ThreadPriority::Normal, ThreadPriority::BelowNormal,
                                     ThreadPriority::Lowest};
    for (auto level : levels) {
        Thread t;
        ASSERT_TRUE(t.Start([](platform::ThreadContext&) {}, level));
        EXPECT_EQ(t.RequestedPriority(), level);
        // The empty body may have finished by now; the requested level must be recorded all the
        // same.
        t.SetPriority(ThreadPriority::Lowest);
        EXPECT_EQ(t.RequestedPriority(), ThreadPriority::Lowest);
        EXPECT_TRUE(t.Join(2000ms));
    }
}

TEST(Thread, SuspendPausesAtSafePointAndStopEndsTheSuspension)
{
    std::atomic<int> count{0};
    Thread t;
    t.Start([&](platform::ThreadContext& ctx) {
        while (!ctx.StopRequested()) {
            // The only place where the body can pause. Suspend doesn't stop it anywhere else, so a
            // body that never calls this would run on.
            ctx.CheckSuspend();
            ++count;
            std::this_thread::sleep_for(1ms);
        }
    });
    std::this_thread::sleep_for(20ms);
    t.Suspend();
    std::this_thread::sleep_for(20ms);
    const int paused = count.load();
    std::this_thread::sleep_for(50ms);
    // One extra count is allowed, because the body may have passed its check just before the
    // suspension and still finish that round.
    EXPECT_LE(count.load(), paused + 1);
    t.Resume();
    // Polls for up to about a second (200 times 5 ms) instead of relying on one fixed sleep, which
    // a busy machine could overrun.
    for (int i = 0; i < 200 && count.load() <= paused + 1; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_GT(count.load(), paused + 1);
    t.Suspend();
    // The stop comes while the body is suspended, with no Resume. CheckSuspend must return on it,
    // or the join would time out.
    t.RequestStop();
    EXPECT_TRUE(t.Join(2000ms));
}

TEST(Interlocked, ReturnsWhatWin32Returns)
{
    platform::Interlocked v{5};
    // Exchange returns the value from before the change, while increment and decrement return the
    // one after it: 5, then 10, then 9.
    EXPECT_EQ(platform::InterlockedExchange(v, 9), 5);
    EXPECT_EQ(platform::InterlockedIncrement(v), 10);
    EXPECT_EQ(platform::InterlockedDecrement(v), 9);
    EXPECT_EQ(v.load(), 9);
}

TEST(SleepFor, WakesOnStop)
{
    std::stop_source source;
    std::thread stopper([&] { std::this_thread::sleep_for(10ms); source.request_stop(); });
    const auto start = std::chrono::steady_clock::now();
    // False means the stop cut the sleep short, true that the full time passed. The 5 s limit
    // leaves a slow machine ample room and still rules out the full 10 s.
    EXPECT_FALSE(platform::SleepFor(10s, source.get_token()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    stopper.join();
    EXPECT_TRUE(platform::SleepFor(1ms, std::stop_source().get_token()));
}

TEST(Event, PingPongLosesNoWakeUp)
{
    // Two auto-reset events handed back and forth: a lost wake-up stalls the
    // exchange until the generous time-out and shows as a missed round.
    for (const bool timed : {false, true}) {
        Event ping(Event::Reset::Auto), pong(Event::Reset::Auto);
        constexpr int kRounds = 20000;
        std::atomic<int> missed{0};
        std::thread other([&] {
            for (int i = 0; i < kRounds; ++i) {
                // Covers both forms of Wait, with and without a time-out, as the outer loop runs
                // the exchange once for each.
                if (timed ? ping.Wait(10s) != WaitResult::Signalled : ping.Wait() != WaitResult::Signalled)
                    ++missed;
                pong.Set();
            }
        });
        for (int i = 0; i < kRounds; ++i) {
            // Each side sets its event only after the other has answered, so no signal is set
            // twice before being consumed. A second Set on an event still set would merge with the
            // first and lose a round.
            ping.Set();
            if (pong.Wait(10s) != WaitResult::Signalled)
                ++missed;
        }
        other.join();
        EXPECT_EQ(missed.load(), 0) << (timed ? "timed waits" : "waits without time-out");
        // Every Set was matched by one wait, so an auto-reset event left set would mean a wait
        // that failed to consume its signal.
        EXPECT_FALSE(ping.IsSet());
        EXPECT_FALSE(pong.IsSet());
    }
}

TEST(Event, TimedWaitLastsItsTimeAndSetFromAMarkedThreadReleasesAll)
{
    Event never(Event::Reset::Auto);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(never.Wait(30ms), WaitResult::TimedOut);
    // Only the lower bound is checked; how late a thread wakes is up to the scheduler.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

    // Set is what the audio callback calls: allowed on its thread.
    Event manual(Event::Reset::Manual);
    std::atomic<int> released{0};
    std::thread waiters[4];
    for (auto& w : waiters)
        w = std::thread([&] { if (manual.Wait(10s) == WaitResult::Signalled) ++released; });
    // The scope marks just this short-lived thread as realtime, so the waiters and the test runner
    // stay unmarked.
    std::thread([&] {
        const platform::RealtimeScope realtime;
        manual.Set();
    }).join();
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(released.load(), 4);
    EXPECT_TRUE(manual.IsSet());
}

// Compares nice values, where a lower number means more processor time. Linux threads normally
// inherit the level of their creator, so a child back at the old level needs explicit handling
// once the raise has succeeded.
TEST(Thread, RaisedInterfaceThreadStartsItsThreadsAtTheLevelItHadBefore)
{
    // On a thread of its own so the test runner keeps its scheduling.
    int before = 0, got = 0, child = 0;
    // The results are plain ints written on other threads; the joins make them visible before they
    // are compared.
    std::thread([&] {
        errno = 0;
        before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        got = platform::RaiseInterfaceThread();
        std::thread([&] { child = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }).join();
    }).join();
    EXPECT_LE(got, before);  // a refused raise keeps what it had
    // Only root is sure to be granted the raise, so the exact level is checked for it alone.
    if (geteuid() == 0) {
        EXPECT_EQ(got, platform::kInterfaceThreadNice);
    }
    EXPECT_EQ(child, before);
}

TEST(Thread, ThreadsNamedOnPurposeAreBroughtUpToTheCallersLevelNeverDown)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "setting a thread above normal needs the privilege";
    struct Case {
        const char* name;
        int nice;      // the thread's own level
        int expected;  // after the caller at 0 raised "tenvo-probe"
    } cases[] = {
        {"tenvo-probe-1", 10, 0},   // below the caller: raised
        {"tenvo-probe-2", -3, -3},  // above it already: left alone
        {"tenvo-other", 10, 10},    // another name: left alone
    };
    constexpr int n = std::size(cases);
    // Counts the threads that have set their name and level, so the raise can't run before they
    // can be found by name.
    std::atomic<int> ready{0};
    // Keeps the threads alive until their levels have been read; the ids of ended threads would no
    // longer name them.
    std::atomic<bool> done{false};
    pid_t tids[n] = {};
    int after[n] = {};
    int raised = -1;
    std::thread([&] {
        // On a thread of its own at normal, so the test runner keeps its scheduling.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                pthread_setname_np(pthread_self(), cases[i].name);
                setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), cases[i].nice);
                // Stored before the counter goes up, so the reader may use the plain array once it
                // has seen the full count.
                tids[i] = gettid();
                ++ready;
                while (!done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        while (ready < n)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Matches by the start of the name: the text given is shorter than either probe's full
        // name.
        raised = platform::RaiseThreadsNamed("tenvo-probe");
        for (int i = 0; i < n; ++i)
            after[i] = getpriority(PRIO_PROCESS, static_cast<id_t>(tids[i]));
        done = true;
        for (auto& t : threads)
            t.join();
    }).join();
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(after[i], cases[i].expected) << cases[i].name;
    // The probe at -3 counts although nothing was changed for it, so the result is not the number
    // of threads moved.
    EXPECT_EQ(raised, 2);  // both probes are at the caller's level or above
}
