#pragma once
// The audio callback's thread is marked while it renders. Code that must never
// run there (waits, locks the user-interface thread may hold for long,
// cross-thread messages, allocation-prone paths, logging, Qt) starts with
// AssertNotRealtime("what"). With the guard compiled in (TENVO_REALTIME_GUARD,
// a CMake option, on by default) such a call on a marked thread goes to the
// violation handler: by default it is only counted, so the program plays on;
// the test programs install AbortOnRealtimeViolation, so a test that drives a
// render into forbidden code fails at the call.

#include <cstdint>

namespace platform {

namespace detail {
inline thread_local constinit bool t_realtimeThread = false;
void ReportRealtimeViolation(const char* what) noexcept;
} // namespace detail

// Marks the calling thread as the audio callback's for its lifetime (nests).
class RealtimeScope {
public:
    RealtimeScope() noexcept : m_outer(detail::t_realtimeThread) { detail::t_realtimeThread = true; }
    ~RealtimeScope() { detail::t_realtimeThread = m_outer; }
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;

private:
    const bool m_outer;
};

inline bool OnRealtimeThread() noexcept { return detail::t_realtimeThread; }

// `what` names the forbidden function; it must be a string literal.
inline void AssertNotRealtime([[maybe_unused]] const char* what) noexcept
{
#if defined(TENVO_REALTIME_GUARD) && TENVO_REALTIME_GUARD
    if (detail::t_realtimeThread) [[unlikely]]
        detail::ReportRealtimeViolation(what);
#endif
}

constexpr bool RealtimeGuardCompiledIn()
{
#if defined(TENVO_REALTIME_GUARD) && TENVO_REALTIME_GUARD
    return true;
#else
    return false;
#endif
}

// Runs on the audio thread: must not allocate, lock or log through anything
// that does.
using RealtimeViolationHandler = void (*)(const char* what) noexcept;
// Installs handler (nullptr: count only) and returns the one before.
RealtimeViolationHandler SetRealtimeViolationHandler(RealtimeViolationHandler handler) noexcept;
// Writes "real-time violation: <what>" to the standard error with one write
// and aborts.
[[noreturn]] void AbortOnRealtimeViolation(const char* what) noexcept;
// Violations seen so far (every one is counted, whatever the handler).
std::uint64_t RealtimeViolationCount() noexcept;

} // namespace platform
