/*
 * Gives each MessageTarget a handle and delivers sends, posts and timer ticks to it on the
 * user-interface thread. A send from another thread queues a pointer to a request on its own stack
 * and blocks until that is completed; a post is queued by value and returns at once; timers are
 * stored with their window. Events posted to the Dispatcher make a running Qt loop serve the
 * queues, and PumpMessages serves them by hand. One mutex guards the shared state and is released
 * before a handler runs, so handlers may send, post and set timers.
 */
#include "platform/window/window.h"

#include "platform/thread/realtime_guard.h"
#include "platform/window/dispatch_trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <typeinfo>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using Key = std::uintptr_t;

// A cross-thread send lives on the sender's stack until it is completed.
struct SendRequest {
    SendRequest(Key t, UINT m, WPARAM w, LPARAM l) : target(t), msg(m), wParam(w), lParam(l) {}
    Key target;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    // The sender waits for this flag and not for the bare notification, because a condition
    // variable can wake without one.
    bool done = false;
    Clock::time_point queued{};
    std::condition_variable cv;
};

struct PostedMessage {
    Key target;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<const MessageKeyState> keys;  // null for most posts
    Clock::time_point queued{};
};

struct Timer {
    Clock::duration period;
    Clock::time_point due;
};

struct Window {
    MessageTarget* target;
    std::map<UINT, Timer> timers;
};

class Dispatcher;

// Shared by all threads under its mutex. Functions whose names end in Locked expect the caller to
// hold it, and it is not recursive.
struct State {
    std::mutex mutex;
    std::condition_variable uiWake;  // PumpUntil sleeps on it
    std::map<Key, Window> windows;
    std::deque<SendRequest*> sends;
    std::deque<PostedMessage> posts;
    bool shutDown = false;
    // Set from the posting of a wake event until it is handled, so a burst of sends costs one
    // event.
    bool sendWakePending = false;
    bool postWakePending = false;
    std::optional<Clock::time_point> manualNow;
    Dispatcher* dispatcher = nullptr;
    // The application whose end has begun. No new dispatcher is made for it, though a different
    // application object can get one.
    QCoreApplication* goneApp = nullptr;
    bool postRoutineAdded = false;
};

// Never destroyed: a worker may still send while static objects go away.
State& S()
{
    static State* state = new State;
    return *state;
}

// Handles are counted up, not addresses, so the handle of a destroyed window finds nothing instead
// of a newer window.
std::atomic<Key> g_nextHandle{0x10000};
// Taken during static initialisation; IsUiThread compares with it while there is no application
// object.
const std::thread::id g_mainThread = std::this_thread::get_id();

Key KeyOf(HWND hWnd) { return reinterpret_cast<Key>(hWnd); }

// The key state of the message whose handler runs on this thread. Handlers
// nest (a handler that pumps), so each dispatch puts back what it found.
thread_local const MessageKeyState* t_messageKeys = nullptr;

class MessageKeysScope {
public:
    explicit MessageKeysScope(const MessageKeyState* keys) : m_outer(t_messageKeys) { t_messageKeys = keys; }
    ~MessageKeysScope() { t_messageKeys = m_outer; }
    MessageKeysScope(const MessageKeysScope&) = delete;
    MessageKeysScope& operator=(const MessageKeysScope&) = delete;

private:
    const MessageKeyState* m_outer;
};

// How long the message whose handler runs on this thread waited for it.
thread_local Clock::duration t_messageWait{};

class MessageWaitScope {
public:
    explicit MessageWaitScope(Clock::time_point queued)
        : m_outer(t_messageWait)
    {
        // A default time point means the message was never queued, so its wait is zero.
        t_messageWait = queued == Clock::time_point{} ? Clock::duration{} : Clock::now() - queued;
    }
    ~MessageWaitScope() { t_messageWait = m_outer; }
    MessageWaitScope(const MessageWaitScope&) = delete;
    MessageWaitScope& operator=(const MessageWaitScope&) = delete;

private:
    Clock::duration m_outer;
};

Clock::time_point NowLocked(const State& s) { return s.manualNow ? *s.manualNow : Clock::now(); }

// Notifies while the caller still holds the mutex. The request is on the sender's stack and may be
// gone once the mutex is free, so nothing may touch it after that.
void CompleteLocked(SendRequest* request, LRESULT result)
{
    request->result = result;
    request->done = true;
    request->cv.notify_one();
}

QEvent::Type EventType(int which)
{
    // Registered once, on first use; a static local is initialised by one thread while others
    // wait.
    static const QEvent::Type types[3] = {
        static_cast<QEvent::Type>(QEvent::registerEventType()),
        static_cast<QEvent::Type>(QEvent::registerEventType()),
        static_cast<QEvent::Type>(QEvent::registerEventType()),
    };
    return types[which];
}
QEvent::Type SendWake() { return EventType(0); }
QEvent::Type PostWake() { return EventType(1); }
QEvent::Type TimerWake() { return EventType(2); }

// The receiver's type for the dispatch trace, looked up only while it is on.
const char* TraceName(const MessageTarget* target) { return DispatchTraceOn() ? typeid(*target).name() : nullptr; }

void ServeSends();
void DeliverPosts();
void FireDueTimers();
void RescheduleTimer();

// Lives on the user-interface thread and turns wake-up events into service of
// the queues, so every Qt event loop (also nested, modal ones) serves them.
class Dispatcher : public QObject {
public:
    Dispatcher() : m_timer(new QTimer(this))
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, this, [] { FireDueTimers(); });
    }
    QTimer* TimerObject() const { return m_timer; }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == SendWake()) {
            {
                std::lock_guard lock(S().mutex);
                // Cleared before the queue is served: a send that arrives from here on posts a new
                // wake-up, also when a handler below runs a nested loop.
                S().sendWakePending = false;
            }
            ServeSends();
            return true;
        }
        if (e->type() == PostWake()) {
            {
                std::lock_guard lock(S().mutex);
                S().postWakePending = false;
            }
            DeliverPosts();
            return true;
        }
        // A QTimer has to be started and stopped on its own thread, so other threads ask for it
        // with this event.
        if (e->type() == TimerWake()) {
            RescheduleTimer();
            return true;
        }
        return QObject::event(e);
    }

private:
    QTimer* m_timer;
};

// Runs as a Qt post routine while the application is being destroyed. It releases the waiting
// senders with 0, refuses later ones through shutDown, and takes the dispatcher away.
void OnApplicationGone()
{
    Dispatcher* dispatcher;
    {
        std::lock_guard lock(S().mutex);
        State& s = S();
        s.shutDown = true;
        for (SendRequest* r : s.sends)
            CompleteLocked(r, 0);
        s.sends.clear();
        dispatcher = s.dispatcher;
        s.dispatcher = nullptr;
        s.goneApp = QCoreApplication::instance();
        // Lets the dispatcher of a later application register this routine again.
        s.postRoutineAdded = false;
        s.sendWakePending = s.postWakePending = false;
    }
    delete dispatcher;
}

void EnsureDispatcherLocked(State& s)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Windows may exist before the application does. Their messages stay queued, and the first
    // wake-up after it appears makes the dispatcher.
    if (s.dispatcher || !app || app == s.goneApp)
        return;
    s.dispatcher = new Dispatcher;
    // A worker may be the first to get here. The move makes events arrive on the application's
    // thread, and the QTimer goes along as a child.
    if (QThread::currentThread() != app->thread())
        s.dispatcher->moveToThread(app->thread());
    if (!s.postRoutineAdded) {
        qAddPostRoutine(&OnApplicationGone);
        s.postRoutineAdded = true;
    }
}

void WakeLocked(State& s, bool& pending, QEvent::Type type, Qt::EventPriority priority)
{
    EnsureDispatcherLocked(s);
    // Comes before the early return, because PumpUntil sleeps on this condition and must wake even
    // when an event is pending or there is no dispatcher.
    s.uiWake.notify_all();
    if (pending || !s.dispatcher)
        return;
    pending = true;
    QCoreApplication::postEvent(s.dispatcher, new QEvent(type), priority);
}

MessageTarget* LookupLocked(State& s, Key key)
{
    auto it = s.windows.find(key);
    return it == s.windows.end() ? nullptr : it->second.target;
}

// Takes one request at a time and unlocks around its handler, so a handler that pumps can serve
// the rest of the queue from a nested call.
void ServeSends()
{
    State& s = S();
    for (;;) {
        SendRequest* request;
        MessageTarget* target;
        {
            std::lock_guard lock(s.mutex);
            if (s.sends.empty())
                return;
            request = s.sends.front();
            s.sends.pop_front();
            target = LookupLocked(s, request->target);
            // A request for an unknown window is answered with 0 instead of leaving its sender
            // blocked.
            if (!target) {
                CompleteLocked(request, 0);
                continue;
            }
        }
        // Completes the request even when the handler throws, so no sender hangs.
        struct Completion {
            SendRequest* request;
            LRESULT result = 0;
            ~Completion()
            {
                std::lock_guard lock(S().mutex);
                CompleteLocked(request, result);
            }
        } completion{request};
        // Sent from another thread: not a key message, the live state holds.
        MessageKeysScope keys(nullptr);
        MessageWaitScope wait(request->queued);
        // Declared after completion and so destroyed before it: the trace record is written while
        // the sender still waits.
        DispatchScope scope(DispatchKind::Send, request->msg, TraceName(target), request->queued);
        completion.result = target->OnMessage(request->msg, request->wParam, request->lParam);
    }
}

void DeliverPosts()
{
    State& s = S();
    std::size_t round;
    {
        std::lock_guard lock(s.mutex);
        round = s.posts.size();
    }
    // Only what was queued when the round began, so a handler that posts
    // again cannot starve the rest of the event loop.
    for (; round > 0; --round) {
        // Sends overtake posts: those waiting are served before each post and once more after the
        // last.
        ServeSends();
        PostedMessage post;
        MessageTarget* target;
        {
            std::lock_guard lock(s.mutex);
            // A handler that pumped may have emptied the queue, so the count taken at the start is
            // only an upper limit.
            if (s.posts.empty())
                break;
            post = std::move(s.posts.front());
            s.posts.pop_front();
            // Looked up at delivery, since an earlier handler may have destroyed the window.
            target = LookupLocked(s, post.target);
        }
        if (target) {
            MessageKeysScope keys(post.keys.get());
            MessageWaitScope wait(post.queued);
            DispatchScope scope(DispatchKind::Post, post.msg, TraceName(target), post.queued);
            target->OnMessage(post.msg, post.wParam, post.lParam);
        }
    }
    ServeSends();
    std::lock_guard lock(s.mutex);
    // Posts that came in during the round get a new event, which lets Qt handle other events
    // first.
    if (!s.posts.empty())
        WakeLocked(s, s.postWakePending, PostWake(), Qt::NormalEventPriority);
}

// Earliest due time of all timers.
std::optional<Clock::time_point> EarliestDueLocked(const State& s)
{
    std::optional<Clock::time_point> earliest;
    for (const auto& [key, window] : s.windows)
        for (const auto& [id, timer] : window.timers)
            if (!earliest || timer.due < *earliest)
                earliest = timer.due;
    return earliest;
}

void RescheduleTimer()
{
    if (!IsUiThread())
        return;
    State& s = S();
    QTimer* timer;
    std::optional<Clock::time_point> earliest;
    Clock::time_point now;
    {
        std::lock_guard lock(s.mutex);
        if (!s.dispatcher)
            return;
        timer = s.dispatcher->TimerObject();
        // On the manual clock nothing is looked up, so the Qt timer is stopped below and real time
        // brings no ticks.
        if (!s.manualNow)
            earliest = EarliestDueLocked(s);
        now = Clock::now();
    }
    if (!earliest) {
        timer->stop();
        return;
    }
    // Rounded up so that the timer does not fire just short of the due time: 0.4 ms left becomes 1
    // ms. An overdue timer gives 0, and the upper limit keeps the value within int; a wake-up that
    // comes too early just reschedules.
    auto delay = std::chrono::ceil<std::chrono::milliseconds>(*earliest - now).count();
    timer->start(static_cast<int>(std::clamp<long long>(delay, 0, 1 << 30)));
}

void RequestRescheduleLocked(State& s)
{
    // Called under the mutex, which RescheduleTimer takes itself, so on the user-interface thread
    // the work is left until after the unlock.
    if (IsUiThread() || !s.dispatcher)
        return;  // the caller reschedules after unlocking
    QCoreApplication::postEvent(s.dispatcher, new QEvent(TimerWake()), Qt::NormalEventPriority);
}

void FireDueTimers()
{
    if (!IsUiThread())
        return;
    State& s = S();
    Clock::time_point scanNow;
    {
        std::lock_guard lock(s.mutex);
        // One reading serves the whole scan. A timer that ticks moves past it, so the loop ends
        // even when handlers are slow or set new timers.
        scanNow = NowLocked(s);
    }
    // One tick per due timer per scan, earliest first. A timer that fell
    // behind keeps its phase: its next tick is the first one after now.
    for (;;) {
        // The search starts afresh for each tick, because the handler before may have destroyed
        // windows or killed timers.
        MessageTarget* target = nullptr;
        UINT id = 0;
        {
            std::lock_guard lock(s.mutex);
            Timer* due = nullptr;
            for (auto& [key, window] : s.windows)
                for (auto& [timerId, timer] : window.timers)
                    if (timer.due <= scanNow && (!due || timer.due < due->due)) {
                        due = &timer;
                        target = window.target;
                        id = timerId;
                    }
            if (!due)
                break;
            // With a period of 10, due at 100 and a scan at 125, this adds 10 * (25 / 10 + 1) =
            // 30, so the next tick is at 130 and the missed ones are skipped. It is done before
            // the handler runs, which may then kill or reset the timer.
            due->due += due->period * ((scanNow - due->due) / due->period + 1);
        }
        MessageKeysScope keys(nullptr);
        MessageWaitScope wait({});
        DispatchScope scope(DispatchKind::Timer, id, TraceName(target));
        target->OnTimer(id);
    }
    RescheduleTimer();
}

} // namespace

// ---------------------------------------------------------------- MessageTarget

MessageTarget::MessageTarget() : m_handle(reinterpret_cast<HWND>(g_nextHandle.fetch_add(1)))
{
    AssertNotRealtime("MessageTarget");
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.windows.emplace(KeyOf(m_handle), Window{this, {}});
    // Covers an application that already exists; without one, a later wake-up tries again.
    EnsureDispatcherLocked(s);
}

MessageTarget::~MessageTarget()
{
    AssertNotRealtime("~MessageTarget");
    State& s = S();
    std::lock_guard lock(s.mutex);
    const Key key = KeyOf(m_handle);
    // Erasing the window and clearing its queues happen under one lock, so no message can slip in
    // between.
    s.windows.erase(key);
    // Senders waiting for this window are released at once.
    std::erase_if(s.sends, [key](SendRequest* r) {
        if (r->target != key)
            return false;
        CompleteLocked(r, 0);
        return true;
    });
    // Posts still queued for the window are dropped without being delivered.
    std::erase_if(s.posts, [key](const PostedMessage& p) { return p.target == key; });
}

LRESULT MessageTarget::OnMessage(UINT, WPARAM, LPARAM) { return 0; }

void MessageTarget::OnTimer(UINT) {}

bool MessageTarget::SetTimer(UINT id, UINT milliseconds)
{
    AssertNotRealtime("SetTimer");
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        auto it = s.windows.find(KeyOf(m_handle));
        if (it == s.windows.end())
            return false;
        // Periods under 10 ms are raised to 10. This also keeps the period above zero, which
        // FireDueTimers divides by.
        const Clock::duration period = std::chrono::milliseconds(std::max(milliseconds, 10u));
        // An id already in use gets the new period and starts again from now.
        it->second.timers[id] = Timer{period, NowLocked(s) + period};
        RequestRescheduleLocked(s);
    }
    // Does nothing off the user-interface thread, where the event posted above does the job.
    RescheduleTimer();
    return true;
}

bool MessageTarget::KillTimer(UINT id)
{
    AssertNotRealtime("KillTimer");
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(KeyOf(m_handle));
    // The Qt timer may still wake once for nothing; that is harmless.
    return it != s.windows.end() && it->second.timers.erase(id) > 0;
}

// ---------------------------------------------------------------- messages

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AssertNotRealtime("SendMessage");
    State& s = S();
    const Key key = KeyOf(hWnd);
    // The handler is called directly here, since waiting for the queue would block the very thread
    // that serves it. The key state and wait of the message being handled stay in force.
    if (IsUiThread()) {
        MessageTarget* target;
        {
            std::lock_guard lock(s.mutex);
            target = LookupLocked(s, key);
        }
        if (!target)
            return 0;
        DispatchScope scope(DispatchKind::Direct, msg, TraceName(target));
        return target->OnMessage(msg, wParam, lParam);
    }
    SendRequest request(key, msg, wParam, lParam);
    request.queued = Clock::now();
    std::unique_lock lock(s.mutex);
    // Checked under the same lock as the push, so a shutdown or a dying window either finds this
    // request in the queue or has already turned it away.
    if (s.shutDown || !s.windows.contains(key))
        return 0;
    s.sends.push_back(&request);
    // High priority puts the wake-up ahead of those for posts in Qt's event queue.
    WakeLocked(s, s.sendWakePending, SendWake(), Qt::HighEventPriority);
    // There is no timeout: the wait ends when the handler has returned or thrown, the window is
    // destroyed or messages are shut down. The wait releases the mutex meanwhile.
    request.cv.wait(lock, [&] { return request.done; });
    return request.result;
}

namespace {
bool Post(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<const MessageKeyState> keys)
{
    State& s = S();
    std::lock_guard lock(s.mutex);
    const Key key = KeyOf(hWnd);
    // A false return means an unknown window; true says the message was queued, not that it will
    // be handled.
    if (!s.windows.contains(key))
        return false;
    s.posts.push_back(
        PostedMessage{key, msg, wParam, lParam, std::move(keys), Clock::now()});
    WakeLocked(s, s.postWakePending, PostWake(), Qt::NormalEventPriority);
    return true;
}
} // namespace

bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AssertNotRealtime("PostMessage");
    return Post(hWnd, msg, wParam, lParam, nullptr);
}

bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, const MessageKeyState& keys)
{
    AssertNotRealtime("PostMessage");
    // Copies the key state, so the caller's may change or go away before delivery.
    return Post(hWnd, msg, wParam, lParam, std::make_shared<const MessageKeyState>(keys));
}

const MessageKeyState* CurrentMessageKeyState() { return t_messageKeys; }

std::chrono::steady_clock::duration CurrentMessageWait() { return t_messageWait; }

bool IsWindow(HWND hWnd)
{
    AssertNotRealtime("IsWindow");
    std::lock_guard lock(S().mutex);
    // Only a snapshot: a window owned by another thread may go as soon as the lock is released.
    return S().windows.contains(KeyOf(hWnd));
}

void PumpMessages()
{
    AssertNotRealtime("PumpMessages");
    if (!IsUiThread())
        return;
    DeliverPosts();  // serves the sends first and between posts
    // The queues and timers are served by hand first, so this works without an application object
    // too.
    FireDueTimers();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Picks up sends that arrived while Qt handled its events.
    ServeSends();
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    AssertNotRealtime("PumpUntil");
    State& s = S();
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Pumps before the first test, so even a zero timeout serves what is waiting once.
        PumpMessages();
        if (done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // Short naps keep Qt's own events and timers flowing; a send or a post
        // wakes the pump at once.
        // Off the user-interface thread there is nothing to serve: just nap.
        const bool ui = IsUiThread();
        std::unique_lock lock(s.mutex);
        // Sleeps for 5 ms or what is left of the timeout, whichever is shorter: with 3 ms left, at
        // most about 3. The condition is polled, so a change made by another thread is noticed
        // after the nap.
        s.uiWake.wait_for(lock, std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(5)),
                          [&] { return ui && (!s.sends.empty() || !s.posts.empty()); });
    }
}

bool IsUiThread()
{
    // With an application object, its thread decides, whichever thread that is.
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == g_mainThread;
}

// Passing true releases the queued senders with 0 and makes later sends from other threads return
// 0 at once; passing false lets them through again. Direct sends on the user-interface thread do
// not look at the flag.
void ShutDownMessages(bool shutDown)
{
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.shutDown = shutDown;
    if (!shutDown)
        return;
    for (SendRequest* r : s.sends)
        CompleteLocked(r, 0);
    s.sends.clear();
}

bool MessagesShutDown()
{
    std::lock_guard lock(S().mutex);
    return S().shutDown;
}

std::size_t PendingSendCount()
{
    std::lock_guard lock(S().mutex);
    // A request leaves the queue before its handler runs, so one being handled is not counted.
    return S().sends.size();
}

void UseManualTimerClock(bool manual)
{
    {
        std::lock_guard lock(S().mutex);
        // A second call with true keeps the time already reached instead of jumping to the
        // present.
        if (manual && !S().manualNow)
            S().manualNow = Clock::now();
        else if (!manual)
            S().manualNow.reset();
    }
    // Stops the Qt timer when the manual clock takes over and starts it for the earliest due time
    // when real time returns.
    RescheduleTimer();
}

void AdvanceManualTimerClock(std::chrono::milliseconds step)
{
    {
        std::lock_guard lock(S().mutex);
        // Without the manual clock there is nothing to advance, and no timers are fired.
        if (!S().manualNow)
            return;
        *S().manualNow += step;
    }
    // A step of 50 ms over a 20 ms timer set at 0 gives one tick, and the timer is next due at 60.
    FireDueTimers();
}

} // namespace platform
