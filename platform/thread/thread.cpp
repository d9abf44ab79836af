/*
 * Builds events on a futex word and worker threads on std::jthread, and adjusts the nice levels of
 * threads in this process. Thread::Start makes one Shared block per run, held by the Thread and by
 * the new thread's lambda; its mutex guards the fields through which the two sides talk. Stop
 * requests travel through the jthread's stop token, while the block's condition variable wakes a
 * suspended body or a timed Join. A suspension takes effect only where the body calls
 * CheckSuspend.
 */
#include "platform/thread/thread.h"

#include "platform/thread/realtime_guard.h"

#include <SDL2/SDL_system.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// ---------------------------------------------------------------- Event

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the event's state must be usable as a futex word");

std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word)
{
    return reinterpret_cast<std::uint32_t*>(&word);
}

// Sleeps while the word holds `expected`, at most `timeout` when one is given.
// Returns on a wake, a change of the word, a signal or the time-out alike: the
// caller looks again.
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, const timespec* timeout)
{
    // The kernel compares the word with expected before it sleeps, so a Set that lands between the
    // caller's check and this call makes it return at once instead of being missed. The timeout is
    // relative, not a point in time.
    syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word, int count)
{
    syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

} // namespace

Event::Event(Reset kind, bool initiallySet) : m_kind(kind), m_set(initiallySet ? 1u : 0u) {}

void Event::Set() noexcept
{
    m_set.store(1, std::memory_order_seq_cst);
    // A waiter counts itself before it looks at the flag, so either it sees
    // the flag or this sees the waiter (both sequentially consistent).
    if (m_waiters.load(std::memory_order_seq_cst) != 0)
        FutexWake(m_set, m_kind == Reset::Auto ? 1 : std::numeric_limits<int>::max());
}

void Event::ResetEvent() noexcept { m_set.store(0, std::memory_order_seq_cst); }

bool Event::TryTake() noexcept
{
    if (m_kind == Reset::Manual)
        return m_set.load(std::memory_order_acquire) != 0;
    // The exchange lets just one of several competing waiters turn 1 into 0; the others find 0 and
    // go on waiting.
    std::uint32_t expected = 1;
    return m_set.compare_exchange_strong(expected, 0, std::memory_order_acquire,
                                         std::memory_order_relaxed);
}

WaitResult Event::Wait(std::chrono::milliseconds timeout)
{
    AssertNotRealtime("Event::Wait");
    using Clock = std::chrono::steady_clock;
    // A century is for ever too (and keeps the deadline from overflowing).
    const bool forever = timeout.count() < 0 || timeout > std::chrono::hours(24 * 365 * 100);
    const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so a zero time-out polls: a set event gives Signalled, a
        // clear one TimedOut without sleeping.
        if (TryTake())
            return WaitResult::Signalled;
        timespec remaining{};
        if (!forever) {
            // Worked out again on each round, so a wake that brought no signal does not lengthen
            // the whole wait. With 1500 ms left, tv_sec is 1 and tv_nsec is 500,000,000.
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return WaitResult::TimedOut;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            remaining.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            remaining.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }
        m_waiters.fetch_add(1, std::memory_order_seq_cst);
        // Sleeps only while the flag is still clear: a Set in between is seen.
        if (m_set.load(std::memory_order_seq_cst) == 0)
            FutexWait(m_set, 0, forever ? nullptr : &remaining);
        m_waiters.fetch_sub(1, std::memory_order_seq_cst);
    }
}

bool Event::IsSet() const noexcept { return m_set.load(std::memory_order_acquire) != 0; }

// ---------------------------------------------------------------- Thread

struct ThreadContext::Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool suspended = false;
    bool finished = false;
    ThreadPriority priority = ThreadPriority::Normal;
    pid_t tid = 0;
};

namespace {

// Best effort: real-time scheduling for time-critical threads where the
// process may use it, else nice values; a refusal never fails anything.
void ApplyPriority(pid_t tid, ThreadPriority priority)
{
    // Still zero until the new thread has recorded its id. A SetPriority that comes earlier just
    // stores the level, and the thread applies it on starting.
    if (tid == 0)
        return;
    if (priority == ThreadPriority::TimeCritical) {
        sched_param param{};
        param.sched_priority = 10;
        if (sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0)
            return;
    } else {
        sched_param param{};
        sched_setscheduler(tid, SCHED_OTHER, &param);
    }
    // A time-critical thread that was refused SCHED_FIFO also gets here and falls back to nice
    // -15.
    int nice = 0;
    switch (priority) {
    case ThreadPriority::Lowest: nice = 10; break;
    case ThreadPriority::BelowNormal: nice = 5; break;
    case ThreadPriority::Normal: nice = 0; break;
    case ThreadPriority::AboveNormal: nice = -5; break;
    case ThreadPriority::TimeCritical: nice = -15; break;
    }
    // Raising needs privileges; when refused, keep whatever the thread has.
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

} // namespace

void ThreadContext::CheckSuspend()
{
    if (!m_shared)
        return;
    std::unique_lock lock(m_shared->mutex);
    // The token is tested as well as the flag, so a Suspend that comes after RequestStop cannot
    // hold a stopping thread here. The 20 ms limit makes the loop look at both again even without
    // a notification.
    while (m_shared->suspended && !m_stop.stop_requested()) {
        m_shared->cv.wait_for(lock, std::chrono::milliseconds(20));
    }
}

Thread::~Thread()
{
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
}

bool Thread::Start(Body body, ThreadPriority priority, Interlocked* runFlag)
{
    AssertNotRealtime("Thread::Start");
    // A restart first ends the earlier run, however long that takes. It must happen before
    // m_shared is replaced, because RequestStop needs the old block to lift a suspension of the
    // old run.
    if (m_thread.joinable()) {
        RequestStop();
        m_thread.join();
    }
    auto shared = std::make_shared<ThreadContext::Shared>();
    shared->priority = priority;
    m_shared = shared;
    if (runFlag)
        runFlag->store(1);
    try {
        m_thread = std::jthread([shared, body = std::move(body)](std::stop_token token) {
            {
                // The id is recorded and the level applied under the lock SetPriority takes, so a
                // change made during start-up is not lost: either this reads the new level, or
                // SetPriority finds the id and applies it itself.
                std::lock_guard lock(shared->mutex);
                shared->tid = static_cast<pid_t>(syscall(SYS_gettid));
                ApplyPriority(shared->tid, shared->priority);
            }
            ThreadContext context;
            context.m_stop = token;
            context.m_shared = shared;
            body(context);
            std::lock_guard lock(shared->mutex);
            // Set after the body has returned but while the thread still exists; Join and Running
            // go by this flag.
            shared->finished = true;
            shared->cv.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread was made, so the run flag is taken back and the block dropped; Running then
        // reports false.
        if (runFlag)
            runFlag->store(0);
        m_shared.reset();
        return false;
    }
    return true;
}

void Thread::RequestStop()
{
    if (!m_thread.joinable())
        return;
    // The token fires before the suspension is lifted, so a body released from CheckSuspend
    // already sees the stop when it asks StopRequested.
    m_thread.request_stop();
    if (m_shared) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->suspended = false;
        m_shared->cv.notify_all();
    }
}

bool Thread::Join(std::chrono::milliseconds timeout)
{
    AssertNotRealtime("Thread::Join");
    if (!m_thread.joinable())
        return true;
    if (timeout.count() >= 0 && m_shared) {
        std::unique_lock lock(m_shared->mutex);
        // Only the body's run is bounded by the time-out; the join below then waits for the short
        // rest of the thread's exit. After false the thread is still joinable, so Join may be
        // called again. A negative time-out skips this step.
        if (!m_shared->cv.wait_for(lock, timeout, [this] { return m_shared->finished; }))
            return false;
    }
    m_thread.join();
    return true;
}

bool Thread::Joinable() const { return m_thread.joinable(); }

bool Thread::Running() const
{
    if (!m_shared || !m_thread.joinable())
        return false;
    std::lock_guard lock(m_shared->mutex);
    return !m_shared->finished;
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (!m_shared)
        return;
    std::lock_guard lock(m_shared->mutex);
    m_shared->priority = priority;
    // Once a thread has ended, the kernel may give its id to another one, so the level is applied
    // only while finished is false. Holding the lock keeps the thread from finishing in between.
    if (!m_shared->finished)
        ApplyPriority(m_shared->tid, priority);
}

ThreadPriority Thread::RequestedPriority() const
{
    if (!m_shared)
        return ThreadPriority::Normal;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->priority;
}

void Thread::Suspend()
{
    if (!m_shared)
        return;
    std::lock_guard lock(m_shared->mutex);
    m_shared->suspended = true;
}

void Thread::Resume()
{
    if (!m_shared)
        return;
    std::lock_guard lock(m_shared->mutex);
    m_shared->suspended = false;
    m_shared->cv.notify_all();
}

bool Thread::Suspended() const
{
    if (!m_shared)
        return false;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->suspended;
}

bool SleepFor(std::chrono::milliseconds duration, const std::stop_token& token)
{
    AssertNotRealtime("SleepFor");
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    // The predicate is never true, so spurious wakes go back to sleep and only the elapsed time or
    // a stop ends the wait.
    cv.wait_for(lock, token, duration, [] { return false; });
    return !token.stop_requested();
}

int RaiseInterfaceThread()
{
    const pid_t tid = gettid();
    // Threads started from here must not inherit the raised level.
    sched_param param{};
    sched_setscheduler(tid, SCHED_OTHER | SCHED_RESET_ON_FORK, &param);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kInterfaceThreadNice) != 0)
        SDL_LinuxSetThreadPriority(tid, kInterfaceThreadNice);  // rtkit; a refusal is fine
    // getpriority may rightly return -1 as a nice value, so an error shows only in errno, which
    // must be cleared first.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return errno == 0 ? nice : 0;
}

namespace {

// A thread's name (its comm), "" when it has ended.
std::string ThreadName(const std::filesystem::path& task)
{
    const int fd = open((task / "comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char name[64];
    const ssize_t n = read(fd, name, sizeof name - 1);
    close(fd);
    if (n <= 0)
        return {};
    std::string s(name, static_cast<std::size_t>(n));
    // The kernel ends the comm text with a newline, which is not part of the name.
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

} // namespace

int RaiseThreadsNamed(std::string_view prefix)
{
    errno = 0;
    const int target = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno != 0)
        return 0;
    int atLevel = 0;
    // Threads come and go while the folder is read: every step may fail.
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = ThreadName(it->path());
        if (name.empty() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string entry = it->path().filename().string();
        char* rest = nullptr;
        const long tid = std::strtol(entry.c_str(), &rest, 10);
        if (rest == entry.c_str() || *rest != 0 || tid <= 0)
            continue;
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (errno != 0)
            continue;
        // Lower nice means more processor time. With a target of -5, a thread at 0 is moved to -5,
        // while one at -10 is left alone.
        if (nice > target && setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target) != 0)
            SDL_LinuxSetThreadPriority(tid, target);  // rtkit; a refusal is fine
        errno = 0;
        // The level is read back rather than assumed, since both attempts may be refused; threads
        // already above the target count too.
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (errno == 0 && nice <= target)
            ++atLevel;
    }
    return atLevel;
}

} // namespace platform
