// Messages between threads and windows: sends, posts, pumps, modal loops.

#include "platform/window/dispatch_trace.h"
#include "platform/window/qt_dialogs.h"
#include "platform/window/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

using namespace std::chrono_literals;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

namespace {

// Tests add small offsets to this code to tell their messages apart in a log.
constexpr UINT kMsg = 0x8000 + 1;

// The defaulted comparison lets a test check a whole log, order included, against a literal
// vector.
struct Logged {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Logged&) const = default;
};

// A window that logs what reaches it and answers through an optional handler.
class Probe : public platform::MessageTarget {
public:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Once a message arrives on another thread the flag stays false, so a single check at the
        // end of a test covers all of them.
        onUiThread = onUiThread && platform::IsUiThread();
        {
            // The lock covers only the append. A handler may send to the same window and re-enter
            // OnMessage, which would deadlock on this non-recursive mutex if it were still held.
            std::lock_guard lock(mutex);
            log.push_back({msg, wParam, lParam});
        }
        // Without a handler the answer is wParam + lParam, so a message sent with 1 and 1 gives 2,
        // which differs from the 0 of a failed send.
        return handler ? handler(msg, wParam, lParam) : static_cast<LRESULT>(wParam) + lParam;
    }
    // Returns a copy made under the lock, so the caller can examine it while messages still
    // arrive.
    std::vector<Logged> Log()
    {
        std::lock_guard lock(mutex);
        return log;
    }
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
    std::atomic<bool> onUiThread{true};
    std::mutex mutex;
    std::vector<Logged> log;
};

// Runs work on a thread. Finish pumps until it ends; if it does not end in
// time, messages are shut down to release it, so no test can hang.
class Worker {
public:
    explicit Worker(std::function<void()> work)
        : m_thread([this, work = std::move(work)] {
              work();
              // Set as the last step, so Done() means the work has returned, including any send it
              // was blocked in.
              m_done = true;
          })
    {
    }
    // Destroying a joinable std::thread ends the program, so the destructor joins if the test did
    // not. Objects the work refers to must be declared before the Worker, so that they outlive it.
    ~Worker() { Finish(10s); }
    bool Done() const { return m_done; }
    // Call this on the user-interface thread. It returns false if the work had to be released by
    // shutting messages down. After the join a further call does nothing and returns true, so the
    // destructor can follow an explicit Finish.
    bool Finish(std::chrono::milliseconds timeout)
    {
        if (!m_thread.joinable())
            return true;
        // A plain join could deadlock: the worker may be waiting in SendMessage for this very
        // thread to serve it.
        const bool ok = platform::PumpUntil([this] { return Done(); }, timeout);
        if (!ok)
            platform::ShutDownMessages(true);
        m_thread.join();
        // Messages are turned on again whatever the outcome, so a caller that had shut them down
        // itself loses that state here.
        platform::ShutDownMessages(false);
        return ok;
    }

private:
    // Must stay declared before m_thread: members are initialized in this order, and the thread
    // may set the flag as soon as it starts.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Polls for at least 5 s without pumping, so the sends it counts are still unserved when it
// returns true.
bool WaitForPendingSends(std::size_t count)
{
    for (int i = 0; i < 5000; ++i) {
        if (platform::PendingSendCount() >= count)
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(WindowMessages, WorkerSendBlocksUntilHandledAndReturnsTheResult)
{
    Probe probe;
    std::atomic<bool> handled{false};
    // The values 4 and -58 give 4 * 100 - 58 = 342, which also shows that a negative lParam keeps
    // its sign.
    probe.handler = [&](UINT, WPARAM w, LPARAM l) {
        handled = true;
        return static_cast<LRESULT>(w) * 100 + l;
    };
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> handledWhenReturned{false};
    Worker worker([&] {
        result = platform::SendMessage(probe.Handle(), kMsg, 4, -58);
        // Read right after the send returns, to show that the handler had already run by then.
        handledWhenReturned = handled.load();
    });
    ASSERT_TRUE(WaitForPendingSends(1));
    // Gives a send that wrongly returns early the time to show itself before the checks.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(worker.Done()) << "the sender must wait for the user-interface thread";
    EXPECT_FALSE(handled);
    ASSERT_TRUE(worker.Finish(10s));  // PumpUntil serves it
    EXPECT_EQ(result, 342);
    EXPECT_TRUE(handledWhenReturned);
    EXPECT_TRUE(probe.onUiThread);
}

TEST(WindowMessages, WorkerSendIsServedWhileAModalMessageBoxRuns)
{
    Probe probe;
    Worker worker([&] {
        ASSERT_TRUE(platform::SendMessage(probe.Handle(), kMsg, 1, 0) == 1);
        EXPECT_EQ(platform::SendMessage(probe.Handle(), kMsg, 2, 0), 2);
    });
    // The first send is queued before the box exists and nothing pumps in between, so the box's
    // own loop has to serve it. Setting the handler now is fine, since it is only called on this
    // thread.
    ASSERT_TRUE(WaitForPendingSends(1));
    // The second send arrives only while the box is up; its handler answers the box.
    probe.handler = [&](UINT, WPARAM w, LPARAM) {
        if (w == 2) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        }
        return static_cast<LRESULT>(w);
    };
    QTimer guard;  // closes a box nobody answered, so the test cannot hang
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(10000);
    platform::QtDialogs dialogs;
    EXPECT_EQ(dialogs.MessageBox(probe.Handle(), "Go on?", "Tenvo", platform::MB_YESNO), platform::IDYES);
    EXPECT_TRUE(guard.isActive()) << "the box was not answered by the served send";
    ASSERT_TRUE(worker.Finish(10s));
    EXPECT_EQ(probe.Log().size(), 2u);
}

// Every pump serves pending sends before posts that were queued earlier.
TEST(WindowMessages, SendsAreServedBeforePostsByEveryPump)
{
    // The condition given to PumpUntil is never true, so it pumps for its full 30 ms and can be
    // compared with the other two.
    const std::vector<std::pair<const char*, std::function<void()>>> pumps = {
        {"PumpMessages", [] { platform::PumpMessages(); }},
        {"PumpUntil", [] { platform::PumpUntil([] { return false; }, 30ms); }},
        {"Qt event loop", [] { QCoreApplication::processEvents(); }},
    };
    for (const auto& [name, pump] : pumps) {
        SCOPED_TRACE(name);
        Probe probe;
        ASSERT_TRUE(platform::PostMessage(probe.Handle(), kMsg, 1, 0));
        Worker poster([&] { platform::PostMessage(probe.Handle(), kMsg, 2, 0); });
        // Waits without pumping; Finish would deliver the posts before the send is even queued.
        while (!poster.Done())
            std::this_thread::yield();
        Worker sender([&] { platform::SendMessage(probe.Handle(), kMsg + 1, 3, 0); });
        ASSERT_TRUE(WaitForPendingSends(1));
        pump();
        // The send was queued last but comes first, and the two posts keep their order although
        // they came from different threads.
        EXPECT_EQ(probe.Log(), (std::vector<Logged>{{kMsg + 1, 3, 0}, {kMsg, 1, 0}, {kMsg, 2, 0}}));
        EXPECT_TRUE(sender.Finish(5s));
    }
}

TEST(WindowMessages, SameThreadSendIsADirectReentrantCall)
{
    Probe probe;
    int depth = 0;
    probe.handler = [&](UINT, WPARAM w, LPARAM) -> LRESULT {
        ++depth;
        // Each level calls the next before it returns: 0 gives 1, 1 gives 11, 2 gives 111 and 3
        // gives 1111. Queuing these sends would hang, as this thread would wait for itself.
        const LRESULT r = w == 0 ? 1 : 10 * platform::SendMessage(probe.Handle(), kMsg, w - 1, 0) + 1;
        --depth;
        return r;
    };
    // This post has to stay queued through the nested sends: the log holds the four direct calls
    // first, and a fifth entry only after the pump.
    ASSERT_TRUE(platform::PostMessage(probe.Handle(), kMsg + 5, 0, 0));
    EXPECT_EQ(platform::SendMessage(probe.Handle(), kMsg, 3, 0), 1111);
    EXPECT_EQ(depth, 0);
    // The direct call did not serve the queued post.
    EXPECT_EQ(probe.Log().size(), 4u);
    platform::PumpMessages();
    EXPECT_EQ(probe.Log().size(), 5u);
}

TEST(WindowMessages, DeadHandlesAreUnknownAndNeverReused)
{
    HWND dead;
    {
        Probe probe;
        dead = probe.Handle();
        EXPECT_TRUE(platform::IsWindow(dead));
    }
    // The new window may get the memory of the one just destroyed, so a handle made from the
    // address could repeat.
    Probe newer;
    EXPECT_NE(newer.Handle(), dead);
    for (HWND h : {dead, static_cast<HWND>(nullptr)}) {
        EXPECT_FALSE(platform::IsWindow(h));
        EXPECT_EQ(platform::SendMessage(h, kMsg, 1, 1), 0);
        EXPECT_FALSE(platform::PostMessage(h, kMsg, 1, 1));
        // Both start at values the calls must not return, so a call that never ran cannot pass for
        // one that failed properly.
        std::atomic<LRESULT> fromWorker{-1};
        std::atomic<bool> posted{true};
        // Returns at once, without any pumping.
        std::thread t([&] {
            fromWorker = platform::SendMessage(h, kMsg, 1, 1);
            posted = platform::PostMessage(h, kMsg, 1, 1);
        });
        // Joined without pumping: a send that waited for this thread would hang here.
        t.join();
        EXPECT_EQ(fromWorker, 0);
        EXPECT_FALSE(posted);
    }
    // Shows that nothing sent to the old handle was queued and handed to the newer window.
    platform::PumpMessages();
    EXPECT_TRUE(newer.Log().empty());
}

TEST(WindowMessages, PostsArriveInOrderAndPostsToDestroyedWindowsAreDropped)
{
    Probe probe;
    auto doomed = std::make_unique<Probe>();
    Worker worker([&] {
        for (WPARAM i = 0; i < 500; ++i) {
            ASSERT_TRUE(platform::PostMessage(probe.Handle(), kMsg, i, 1));
            ASSERT_TRUE(platform::PostMessage(doomed->Handle(), kMsg, i, 1));
        }
    });
    // No pumping here, so all 1000 posts are still queued when doomed is destroyed. The wait also
    // keeps doomed alive while the worker asks for its handle.
    while (!worker.Done())
        std::this_thread::yield();
    // These follow the worker's 500 posts, so the values 500 to 504 continue its sequence across
    // threads.
    for (WPARAM i = 0; i < 5; ++i)
        ASSERT_TRUE(platform::PostMessage(probe.Handle(), kMsg, 500 + i, 2));
    doomed.reset();
    ASSERT_TRUE(platform::PumpUntil([&] { return probe.Log().size() >= 505; }, 10s));
    // One more pump after the expected 505 would bring out any surplus message.
    platform::PumpMessages();
    const auto log = probe.Log();
    ASSERT_EQ(log.size(), 505u);
    for (WPARAM i = 0; i < log.size(); ++i)
        ASSERT_EQ(log[i].wParam, i);
}

TEST(WindowMessages, DestroyingTheTargetReleasesAWaitingSender)
{
    auto probe = std::make_unique<Probe>();
    std::atomic<LRESULT> result{-1};
    // The handle is copied before the thread starts, because probe is reset while the worker may
    // still be running.
    Worker worker([&, h = probe->Handle()] { result = platform::SendMessage(h, kMsg, 7, 7); });
    ASSERT_TRUE(WaitForPendingSends(1));
    probe.reset();  // no pumping: the destruction alone must release the sender
    for (int i = 0; i < 5000 && !worker.Done(); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(worker.Done());
    // A served send would have given 7 + 7 = 14, so 0 shows that it was abandoned.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(platform::PendingSendCount(), 0u);
}

TEST(WindowMessages, ShutDownFailsPendingAndNewCrossThreadSends)
{
    Probe probe;
    std::atomic<LRESULT> pending{-1}, later{-1};
    std::atomic<bool> released{false};
    // A plain thread is used because Worker::Finish would pump and serve the pending send, and
    // would turn messages on again.
    std::thread t([&] {
        pending = platform::SendMessage(probe.Handle(), kMsg, 5, 0);
        released = true;
        // The second send waits for the shutdown, so it tests a new send and not another pending
        // one.
        while (!platform::MessagesShutDown())
            std::this_thread::yield();
        later = platform::SendMessage(probe.Handle(), kMsg, 6, 0);
    });
    ASSERT_TRUE(WaitForPendingSends(1));
    platform::ShutDownMessages();
    for (int i = 0; i < 5000 && !released; ++i)
        std::this_thread::sleep_for(1ms);
    t.join();
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(later, 0);
    // The user-interface thread still talks to its own windows.
    EXPECT_EQ(platform::SendMessage(probe.Handle(), kMsg, 5, 0), 5);
    // A post made here is still accepted during the shutdown and is delivered by the pump after
    // messages are turned on again.
    EXPECT_TRUE(platform::PostMessage(probe.Handle(), kMsg, 9, 0));
    platform::ShutDownMessages(false);
    platform::PumpMessages();
    // A single entry with 5 means that only the direct call arrived; neither of the worker's sends
    // reached the window.
    EXPECT_EQ(probe.Log(), (std::vector<Logged>{{kMsg, 5, 0}, {kMsg, 9, 0}}));
}

// Many senders (and posters) against windows that come and go, served by the
// Qt loop and by PumpUntil. Every send returns its handler's answer (or 0
// when its window was destroyed), and nobody is left waiting.
TEST(WindowMessages, ManyThreadsSendingConcurrentlyLoseNoWakeUps)
{
    constexpr int kSends = 1500;
    // A lone sender finds any lost wake-up at once: nobody else would wake
    // the user-interface thread for it.
    const std::pair<int, bool> runs[] = {{1, true}, {8, true}, {8, false}};
    for (const auto& [kThreads, qtLoop] : runs) {
        SCOPED_TRACE(testing::Message() << kThreads << (qtLoop ? " sender(s), Qt event loop" : " senders, PumpUntil"));
        Probe stable;
        stable.handler = [](UINT, WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) * 3 + l; };
        std::vector<std::unique_ptr<Probe>> victims(4);
        for (auto& v : victims)
            v = std::make_unique<Probe>();
        // The senders read this handle while the churn timer replaces it on the user-interface
        // thread, hence the atomic.
        std::atomic<HWND> victim{victims[0]->Handle()};
        std::atomic<int> finished{0}, wrong{0}, victimAnswers{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kSends; ++i) {
                    // Every send of a run gets its own number, t * 1500 + i, so an answer handed
                    // to the wrong sender shows up as wrong.
                    const WPARAM w = static_cast<WPARAM>(t * kSends + i);
                    if (platform::SendMessage(stable.Handle(), kMsg, w, t) != static_cast<LRESULT>(w) * 3 + t)
                        ++wrong;
                    // Posts only under PumpUntil: in the Qt loop the sends alone
                    // must wake the user-interface thread.
                    if (!qtLoop && i % 8 == 0)
                        platform::PostMessage(stable.Handle(), kMsg + 1, w, t);
                    if (i % 4 == 0) {
                        // The handle may already be dead, or its window may die while the send
                        // waits. So 0 is allowed beside the normal answer 1 + 1 = 2, and anything
                        // else is an error.
                        const LRESULT r = platform::SendMessage(victim.load(), kMsg, 1, 1);
                        if (r != 0 && r != 2)
                            ++wrong;
                        victimAnswers += r == 2;
                    }
                }
                ++finished;
            });
        // Windows die and are born while the senders run.
        QTimer churn;
        std::size_t next = 0;
        QObject::connect(&churn, &QTimer::timeout, [&] {
            // The handle published is the one replaced on the next tick: the first tick replaces
            // window 0 and publishes 1, the second destroys 1. Senders therefore keep hitting
            // windows about to go.
            victims[next] = std::make_unique<Probe>();
            next = (next + 1) % victims.size();
            victim = victims[next]->Handle();
        });
        churn.start(1);
        const auto allDone = [&] { return finished == kThreads; };
        bool done;
        if (qtLoop) {
            QEventLoop loop;
            QTimer check, limit;
            QObject::connect(&check, &QTimer::timeout, [&] {
                if (allDone())
                    loop.quit();
            });
            QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            check.start(2);
            limit.start(30000);
            loop.exec();
            // Either timer may have ended the loop, so the result is worked out again instead of
            // assuming success.
            done = allDone();
        } else {
            done = platform::PumpUntil(allDone, 30s);
        }
        churn.stop();
        // Order matters: stuck senders must be released before the joins, and the joins must come
        // before the assertion, which leaves the function and would destroy joinable threads.
        if (!done)
            platform::ShutDownMessages(true);
        for (auto& th : threads)
            th.join();
        platform::ShutDownMessages(false);
        ASSERT_TRUE(done);
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(victimAnswers, 0);
        EXPECT_EQ(platform::PendingSendCount(), 0u);
        // Posts do not hold up their senders, so some may still be queued when the last thread
        // ends; they are delivered before the count.
        platform::PumpMessages();
        const auto log = stable.Log();
        const auto posts = std::count_if(log.begin(), log.end(), [](const Logged& l) { return l.msg == kMsg + 1; });
        // Each sender posts when i is a multiple of 8, which is (1500 + 7) / 8 = 188 times, or
        // 1504 for eight senders.
        EXPECT_EQ(posts, qtLoop ? 0 : kThreads * ((kSends + 7) / 8));
        EXPECT_TRUE(stable.onUiThread);
    }
}

// A window that notes, for each message and timer tick, the Control byte of
// the key state the stand-in reports while it runs (-1: none).
class KeyStateProbe : public platform::MessageTarget {
public:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Noted before the handler runs, so a message pumped from inside the handler is listed
        // after the one that caused it.
        seen.push_back({msg, Control()});
        return handler ? handler(msg, wParam, lParam) : 0;
    }
    void OnTimer(UINT) override
    {
        // Ticks are listed with code 0, and the timer is stopped at its first tick so that exactly
        // one entry appears.
        seen.push_back({0, Control()});
        KillTimer(1);
    }
    static int Control()
    {
        const platform::MessageKeyState* keys = platform::CurrentMessageKeyState();
        return keys ? keys->keys[0x1D] : -1;
    }
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
    std::vector<std::pair<UINT, int>> seen;
};

TEST(WindowMessages, APostsKeyStateHoldsWhileItsHandlerRunsAndNoLonger)
{
    KeyStateProbe probe, other;
    platform::MessageKeyState ctrl;
    ctrl.readable = true;
    ctrl.keys[0x1D] = 0x80;
    // The key message's handler calls another window directly, then pumps
    // a plain post, a worker's send and a timer tick: each of those has no
    // key state of its own, and the handler finds its own again afterwards.
    probe.handler = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        // Only the key message starts the sequence; the messages it pumps for itself return here,
        // or they would repeat it.
        if (msg != kMsg)
            return 0;
        platform::SendMessage(other.Handle(), kMsg + 10, 0, 0);
        platform::PostMessage(probe.Handle(), kMsg + 1, 0, 0);
        Worker worker([&] { platform::SendMessage(probe.Handle(), kMsg + 2, 0, 0); });
        probe.SetTimer(1, 10);
        // Four entries are the key message itself, the post, the worker's send and the tick.
        platform::PumpUntil([&] { return worker.Done() && probe.seen.size() >= 4; }, 10s);
        worker.Finish(10s);
        // Added by hand after the nested pump, to show that the handler's own key state is back.
        probe.seen.push_back({kMsg + 3, KeyStateProbe::Control()});
        return 0;
    };
    ASSERT_TRUE(platform::PostMessage(probe.Handle(), kMsg, 0, 0, ctrl));
    EXPECT_FALSE(platform::PostMessage(nullptr, kMsg, 0, 0, ctrl));
    // Queuing a post with a key state must not expose that state before the post is served.
    EXPECT_EQ(KeyStateProbe::Control(), -1);
    platform::PumpUntil([&] { return probe.seen.size() >= 5; }, 10s);
    // A plain post after it has none either.
    ASSERT_TRUE(platform::PostMessage(probe.Handle(), kMsg + 4, 0, 0));
    platform::PumpUntil([&] { return probe.seen.size() >= 6; }, 10s);

    std::vector<std::pair<UINT, int>> expected = {{kMsg, 0x80}, {kMsg + 1, -1}, {kMsg + 2, -1}, {0, -1},
                                                  {kMsg + 3, 0x80}, {kMsg + 4, -1}};
    // The pump serves the send, the post and the tick in its own order.
    auto seen = probe.seen;
    ASSERT_EQ(seen.size(), expected.size());
    // Only entries 1 to 3 may vary in order, so only they are sorted; the key message, the note
    // after the pump and the last post must stay in place.
    std::sort(seen.begin() + 1, seen.begin() + 4);
    std::sort(expected.begin() + 1, expected.begin() + 4);
    EXPECT_EQ(seen, expected);
    // The direct call runs inside the key message's handler, so it sees that message's state,
    // unlike the messages that were pumped.
    EXPECT_EQ(other.seen, (std::vector<std::pair<UINT, int>>{{kMsg + 10, 0x80}}));
    EXPECT_EQ(KeyStateProbe::Control(), -1);
}

} // namespace

// The pump's trace: what ran, for how long, how deep, and how long a send
// waited; nothing at all while it is off.
TEST(WindowMessages, DispatchTraceTimesWhatThePumpServes)
{
    using platform::DispatchKind;
    Probe probe;
    // One post gives two records, its own and that of the direct send nested in it. A wParam of 7
    // makes a message last at least 15 ms.
    probe.handler = [&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == kMsg + 1)  // a post that sends to itself on this thread
            platform::SendMessage(probe.Handle(), kMsg + 2, 0, 0);
        if (w == 7)
            std::this_thread::sleep_for(15ms);
        return 0;
    };
    const auto since = platform::DispatchRecord::Clock::now();
    ASSERT_TRUE(platform::PostMessage(probe.Handle(), kMsg + 1, 0, 0));
    platform::PumpMessages();
    EXPECT_TRUE(platform::DispatchRecordsSince(since).empty()) << "the trace is off";

    platform::EnableDispatchTrace(64);
    const auto from = platform::DispatchRecord::Clock::now();
    ASSERT_TRUE(platform::PostMessage(probe.Handle(), kMsg + 1, 0, 0));
    Worker sender([&] { platform::SendMessage(probe.Handle(), kMsg, 7, 0); });
    ASSERT_TRUE(WaitForPendingSends(1));
    std::this_thread::sleep_for(10ms);  // the send waits to be served
    ASSERT_TRUE(sender.Finish(5s));
    platform::PumpMessages();
    const std::vector<platform::DispatchRecord> records = platform::DispatchRecordsSince(from);
    // Turned off only after the records were copied, and before any assertion can leave the test,
    // so tracing does not stay on for others.
    platform::EnableDispatchTrace(0);

    // Compares the receiver's type name as well, since the trace may hold records for other
    // receivers. The pointers returned point into records, which must stay unchanged while they
    // are used.
    auto find = [&](DispatchKind kind, UINT code) -> const platform::DispatchRecord* {
        for (const auto& r : records)
            if (r.kind == kind && r.code == code && std::string(r.what) == typeid(Probe).name())
                return &r;
        return nullptr;
    };
    const platform::DispatchRecord* send = find(DispatchKind::Send, kMsg);
    const platform::DispatchRecord* post = find(DispatchKind::Post, kMsg + 1);
    const platform::DispatchRecord* direct = find(DispatchKind::Direct, kMsg + 2);
    ASSERT_TRUE(send && post && direct);
    EXPECT_GE(send->end - send->start, 15ms);
    EXPECT_GE(send->start - send->queued, 10ms) << "the wait to be served";
    // The nested send is one level deeper than the post, and its time must lie within the post's.
    EXPECT_EQ(direct->depth, post->depth + 1);
    EXPECT_GE(direct->start, post->start);
    EXPECT_LE(direct->end, post->end);
    // Records are ordered by when they ended, not when they started, so the nested send comes
    // before the post that contains it.
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_LE(records[i - 1].end, records[i].end) << "oldest first";
}
