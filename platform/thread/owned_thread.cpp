/*
 * Runs one thread at a time for an owner and stops it within a bound, optionally pumping events
 * meanwhile. Start makes a Run current; RequestStop moves it to the retired list and signals it;
 * JoinRetired waits, and Reap drops what has returned. The bookkeeping lives in a shared State so
 * that a wait can finish even if a handler destroys the owner. State has no lock, so calls on one
 * owner must not overlap between threads.
 */
#include "platform/thread/owned_thread.h"

#include <algorithm>

namespace platform {

struct OwnedThread::Run {
    Thread thread;
    Interlocked* runFlag = nullptr;
    std::function<void()> wake;
    bool stopRequested = false;

    void RequestStop()
    {
        // The run flag is shared with later starts: it is cleared once, while
        // this is still the newest thread.
        if (!stopRequested) {
            stopRequested = true;
            if (runFlag)
                InterlockedExchange(*runFlag, 0);
            thread.RequestStop();
        }
        // Unlike the flag, the wake-up is repeated on each request, so it must tolerate several
        // calls, even after the body has returned.
        if (wake)
            wake();
    }
};

struct OwnedThread::State {
    // Cleared by the destructor; a Wait still on the stack reads it to learn that its owner is
    // gone.
    bool alive = true;
    // Once set it is never cleared, and Start refuses from then on.
    bool closed = false;
    // Counts successful starts, so that Wait can notice one made while it was pumping.
    std::uint64_t starts = 0;
    std::shared_ptr<Run> current;
    std::vector<std::shared_ptr<Run>> retired;

    // Joins and drops the retired threads that have returned.
    void Reap()
    {
        std::erase_if(retired, [](const std::shared_ptr<Run>& run) {
            if (run->thread.Running())
                return false;
            run->thread.Join();
            return true;
        });
    }
};

namespace {
// Depth of nested waits on this thread, across all owners.
thread_local int t_waits = 0;
} // namespace

OwnedThread::OwnedThread(std::chrono::milliseconds bound, Pump pump)
    : m_bound(bound), m_pump(pump), m_state(std::make_shared<State>())
{
}

OwnedThread::~OwnedThread()
{
    // Holding its own share keeps the state alive for the wait below, and alive goes false first
    // so that outer waits see it.
    const std::shared_ptr<State> state = m_state;
    state->alive = false;
    state->closed = true;
    if (state->current)
        state->retired.push_back(std::move(state->current));
    // A copy is walked because a handler run during the wait may reap the retired list.
    std::vector<std::shared_ptr<Run>> runs = state->retired;
    for (auto& run : runs)
        run->RequestStop();
    Wait(state, runs, m_bound, m_pump);
    // The bound limits only the pumped wait; these joins are made even for threads that outlasted
    // it.
    for (auto& run : runs)
        run->thread.Join();
    state->retired.clear();
}

bool OwnedThread::Start(Thread::Body body, ThreadPriority priority, Interlocked* runFlag,
                        std::function<void()> wake)
{
    State& s = *m_state;
    if (s.closed)
        return false;
    if (s.current && !s.current->thread.Running()) {
        // Ended by itself: nothing to stop.
        s.current->thread.Join();
        s.current.reset();
    }
    s.Reap();
    // A stopped thread that has not returned yet also blocks a new start, so two bodies never run
    // side by side under one owner.
    if (s.current || !s.retired.empty())
        return false;
    auto run = std::make_shared<Run>();
    run->runFlag = runFlag;
    run->wake = std::move(wake);
    // The run becomes current only after its thread has started; a failed start leaves no current
    // run and does not count.
    if (!run->thread.Start(std::move(body), priority, runFlag))
        return false;
    s.current = std::move(run);
    ++s.starts;
    return true;
}

void OwnedThread::RequestStop()
{
    State& s = *m_state;
    if (!s.current)
        return;
    // The run is retired before it is signalled, so a wake-up that calls back in already finds no
    // current thread.
    std::shared_ptr<Run> run = std::move(s.current);
    s.retired.push_back(run);
    run->RequestStop();
}

StopOutcome OwnedThread::Stop() { return Stop(m_bound); }

StopOutcome OwnedThread::Stop(std::chrono::milliseconds bound)
{
    RequestStop();
    return JoinRetired(bound);
}

StopOutcome OwnedThread::JoinRetired() { return JoinRetired(m_bound); }

StopOutcome OwnedThread::JoinRetired(std::chrono::milliseconds bound)
{
    const std::shared_ptr<State> state = m_state;
    state->Reap();
    std::vector<std::shared_ptr<Run>> runs = state->retired;
    // A wake-up may have been taken before the thread looked at its flags.
    for (auto& run : runs)
        run->RequestStop();
    return Wait(state, std::move(runs), bound, m_pump);
}

StopOutcome OwnedThread::Close()
{
    // Closing comes before stopping, or a handler run by the pump could start a new thread during
    // the wait.
    m_state->closed = true;
    return Stop();
}

bool OwnedThread::Closed() const { return m_state->closed; }

bool OwnedThread::Running() const
{
    return m_state->current && m_state->current->thread.Running();
}

bool OwnedThread::AnyAlive() const
{
    if (Running())
        return true;
    return std::any_of(m_state->retired.begin(), m_state->retired.end(),
                       [](const std::shared_ptr<Run>& run) { return run->thread.Running(); });
}

Thread* OwnedThread::Current() const
{
    // The pointer is borrowed: after a stop request the run may be reaped and the thread
    // destroyed.
    return m_state->current ? &m_state->current->thread : nullptr;
}

std::uint64_t OwnedThread::Starts() const { return m_state->starts; }

int OwnedThread::WaitsInProgress() { return t_waits; }

// Static, and working only on its own shares: a handler run by the pump may
// destroy the owner, restart it or wait for the same threads itself.
StopOutcome OwnedThread::Wait(const std::shared_ptr<State>& state, std::vector<std::shared_ptr<Run>> runs,
                              std::chrono::milliseconds bound, Pump pump)
{
    const std::shared_ptr<State> keep = state;
    const std::uint64_t starts = keep->starts;
    bool ended = true;
    if (!runs.empty()) {
        auto done = [&runs] {
            return std::none_of(runs.begin(), runs.end(),
                                [](const std::shared_ptr<Run>& run) { return run->thread.Running(); });
        };
        ++t_waits;
        if (pump) {
            ended = pump(done, bound);
        } else {
            // All runs share one deadline: with a bound of 500 ms, a first join that takes 300
            // leaves 200 for the second. Once it has passed, the rest are given a zero wait.
            const auto deadline = std::chrono::steady_clock::now() + bound;
            for (auto& run : runs) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (!run->thread.Join(std::max(left, std::chrono::milliseconds(0))))
                    ended = false;
            }
        }
        --t_waits;
        if (ended) {
            // Every body has returned: the joins are immediate.
            for (auto& run : runs)
                run->thread.Join();
        }
    }
    // The order of the answers matters: a vanished owner outranks a restart, and a restart
    // outranks whether the old threads ended. With nothing to wait for, the result is Ended.
    if (!keep->alive)
        return StopOutcome::OwnerGone;
    keep->Reap();
    if (keep->starts != starts)
        return StopOutcome::Restarted;
    return ended ? StopOutcome::Ended : StopOutcome::TimedOut;
}

} // namespace platform
