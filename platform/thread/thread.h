#pragma once
// Threads with a start parameter and five priority levels, auto- and
// manual-reset events, cooperative suspend/resume and 32-bit interlocked
// operations.
//
// A Thread is started with its run flag already set by the starter, and each
// start gets its own stop token, so a stop issued right after a start can
// never be lost or reach a later run.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

namespace platform {

enum class ThreadPriority {
    Lowest,
    BelowNormal,
    Normal,
    AboveNormal,
    TimeCritical,
};

// Interlocked operations on shared 32-bit flags and counters. Each returns
// what the Win32 call of the same name returns.
using Interlocked = std::atomic<std::int32_t>;
inline std::int32_t InterlockedExchange(Interlocked& target, std::int32_t value)
{
    return target.exchange(value);
}
inline std::int32_t InterlockedIncrement(Interlocked& target) { return target.fetch_add(1) + 1; }
inline std::int32_t InterlockedDecrement(Interlocked& target) { return target.fetch_sub(1) - 1; }

enum class WaitResult { Signalled, TimedOut };

// An event as Win32 has it. A set with no waiter stays set; an auto-reset event
// releases one waiter and resets; a manual-reset event releases every waiter
// and stays set until Reset. Set and ResetEvent take no lock and never block:
// the state is one atomic word that waiters sleep on (a futex), and Set wakes
// the kernel only when someone waits, so the audio callback may signal.
class Event {
public:
    enum class Reset { Auto, Manual };
    explicit Event(Reset kind = Reset::Auto, bool initiallySet = false);

    void Set() noexcept;
    void ResetEvent() noexcept;
    // Waits until set or until the time-out; a negative time-out waits for ever.
    WaitResult Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    bool IsSet() const noexcept;

private:
    // Takes the signal when there is one (an auto-reset event resets).
    bool TryTake() noexcept;

    const Reset m_kind;
    std::atomic<std::uint32_t> m_set;       // 1 while set; the futex word
    std::atomic<std::uint32_t> m_waiters{0}; // threads in or entering a wait
};

// What a running thread sees of itself: its stop token, its cooperative
// suspension point and its requested priority.
class ThreadContext {
public:
    std::stop_token StopToken() const { return m_stop; }
    bool StopRequested() const { return m_stop.stop_requested(); }
    // The thread's safe point: returns at once unless suspended, else waits
    // until resumed or stopped.
    void CheckSuspend();

private:
    friend class Thread;
    std::stop_token m_stop;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

class Thread {
public:
    using Body = std::function<void(ThreadContext&)>;

    Thread() = default;
    ~Thread();  // requests a stop and joins
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts body on a new thread. runFlag, when given, is set to 1 before the
    // thread exists. Never fails because a priority cannot be applied.
    bool Start(Body body, ThreadPriority priority = ThreadPriority::Normal,
               Interlocked* runFlag = nullptr);

    // Asks the thread to stop (its stop token fires and a suspension ends).
    void RequestStop();
    // Waits for the thread to end; false when the time-out passed first.
    bool Join(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    bool Joinable() const;
    // True from Start until the body has returned.
    bool Running() const;

    void SetPriority(ThreadPriority priority);
    ThreadPriority RequestedPriority() const;

    void Suspend();
    void Resume();
    bool Suspended() const;

private:
    std::shared_ptr<ThreadContext::Shared> m_shared;
    std::jthread m_thread;
};

// Sleeps for the given time, waking early when the token asks for a stop.
// Returns false when woken by the stop.
bool SleepFor(std::chrono::milliseconds duration, const std::stop_token& token);

// The user-interface thread refills the decks' outputs, so on a loaded
// machine a plain thread can be kept off the processor for longer than the
// outputs' lead. Like the boost a desktop gives the window in front, it runs
// a step above normal (directly where the process may, else through rtkit);
// threads it starts begin at normal again. Returns the calling thread's nice
// value afterwards.
constexpr int kInterfaceThreadNice = -5;
int RaiseInterfaceThread();

// Brings this process's threads whose name begins with `prefix` up to the
// calling thread's level (never down). A library's helper threads that the
// calling thread waits for (a software renderer's) would otherwise run at
// normal and keep it waiting on a loaded machine. Returns how many of them
// are at that level afterwards.
int RaiseThreadsNamed(std::string_view prefix);

} // namespace platform
