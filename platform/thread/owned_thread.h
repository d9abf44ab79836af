#pragma once
// One owner for a worker thread that the user-interface thread starts and
// stops: start with the run flag set by the starter, stop, wait with a bound
// while serving messages, and keep a thread that would not end in time
// retired (still owned, joined later) instead of losing it.
//
// An owner is used from one thread (the user-interface thread). A wait
// serves messages through the pump the owner is given, so a handler
// run by it may reach the same owner again. That is safe:
//  - a nested stop waits for the same thread;
//  - a nested start is taken only once every earlier thread has ended, so
//    an owner never has two live threads, and the outer wait then reports
//    Restarted instead of waiting for (or stopping) the newer thread;
//  - the owner may even be destroyed: the wait holds its own share of what it
//    waits for and reports OwnerGone, after which the caller must not touch
//    the object that held the owner.

#include "platform/thread/thread.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

enum class StopOutcome {
    Ended,      // every thread of the earlier starts has returned and is joined
    TimedOut,   // one still runs after the bound: it stays retired, no start is taken
    Restarted,  // a handler run by the wait started a new thread, which runs on
    OwnerGone,  // a handler run by the wait destroyed the owner
};

class OwnedThread {
public:
    // The message pump that a wait runs: platform::PumpUntil on the
    // user-interface side. Without one a wait just blocks.
    using Pump = bool (*)(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    explicit OwnedThread(std::chrono::milliseconds bound, Pump pump = nullptr);
    // Stops and waits within the bound; a thread that is still running then is
    // joined without one: no thread outlives its owner.
    ~OwnedThread();
    OwnedThread(const OwnedThread&) = delete;
    OwnedThread& operator=(const OwnedThread&) = delete;

    // Sets *runFlag to 1 (when given), then starts body. Refused (false)
    // while a thread of an earlier start has not returned (stop first), after
    // Close, or when the system cannot make a thread. wake is called by every
    // stop of this thread after its stop token fired, to wake it from a wait
    // on an event.
    bool Start(Thread::Body body, ThreadPriority priority = ThreadPriority::Normal,
               Interlocked* runFlag = nullptr, std::function<void()> wake = {});

    // Without waiting: clears the current thread's run flag, fires its stop
    // token, calls its wake and retires it.
    void RequestStop();
    // RequestStop, then waits for every thread of the earlier starts (within
    // the owner's bound, or the one given).
    StopOutcome Stop();
    StopOutcome Stop(std::chrono::milliseconds bound);
    // Waits for the threads already retired, stopping none.
    StopOutcome JoinRetired();
    StopOutcome JoinRetired(std::chrono::milliseconds bound);
    // Stop, and take no start from now on.
    StopOutcome Close();
    bool Closed() const;

    // The current start's thread has not returned.
    bool Running() const;
    // Some thread of this owner, current or retired, has not returned.
    bool AnyAlive() const;
    // The current start's thread, for priority and suspension; null when none
    // (a thread stopped or reported ended is retired, no longer current).
    Thread* Current() const;
    // The owner reads as a pointer to that thread: if (reader) reader->Resume().
    explicit operator bool() const { return Current() != nullptr; }
    Thread* operator->() const { return Current(); }
    // How many starts were taken.
    std::uint64_t Starts() const;

    // Waits of any owner under way on the calling thread: nonzero while a
    // handler runs inside one (an owner's object must not be destroyed then).
    static int WaitsInProgress();

private:
    struct Run;
    struct State;
    static StopOutcome Wait(const std::shared_ptr<State>& state, std::vector<std::shared_ptr<Run>> runs,
                            std::chrono::milliseconds bound, Pump pump);

    const std::chrono::milliseconds m_bound;
    const Pump m_pump;
    std::shared_ptr<State> m_state;
};

} // namespace platform
