#include "platform/thread/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// ---------------------------------------------------------------- Event

Event::Event(Reset kind, bool initiallySet) : m_kind(kind), m_set(initiallySet) {}

void Event::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    if (m_kind == Reset::Auto)
        m_cv.notify_one();
    else
        m_cv.notify_all();
}

void Event::ResetEvent()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

WaitResult Event::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    auto ready = [this] { return m_set; };
    if (timeout.count() < 0) {
        m_cv.wait(lock, ready);
    } else if (!m_cv.wait_for(lock, timeout, ready)) {
        return WaitResult::TimedOut;
    }
    if (m_kind == Reset::Auto)
        m_set = false;
    return WaitResult::Signalled;
}

bool Event::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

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
                std::lock_guard lock(shared->mutex);
                shared->tid = static_cast<pid_t>(syscall(SYS_gettid));
                ApplyPriority(shared->tid, shared->priority);
            }
            ThreadContext context;
            context.m_stop = token;
            context.m_shared = shared;
            body(context);
            std::lock_guard lock(shared->mutex);
            shared->finished = true;
            shared->cv.notify_all();
        });
    } catch (const std::system_error&) {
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
    m_thread.request_stop();
    if (m_shared) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->suspended = false;
        m_shared->cv.notify_all();
    }
}

bool Thread::Join(std::chrono::milliseconds timeout)
{
    if (!m_thread.joinable())
        return true;
    if (timeout.count() >= 0 && m_shared) {
        std::unique_lock lock(m_shared->mutex);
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
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    cv.wait_for(lock, token, duration, [] { return false; });
    return !token.stop_requested();
}

} // namespace platform
