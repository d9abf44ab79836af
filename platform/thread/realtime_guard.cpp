/*
 * Counts forbidden calls reported from a marked audio thread and hands each one to an exchangeable
 * handler. The counter and the handler pointer are atomics, so the reporting path itself takes no
 * mutex and another thread may swap the handler meanwhile.
 */
#include "platform/thread/realtime_guard.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<RealtimeViolationHandler> g_handler{nullptr};
std::atomic<std::uint64_t> g_violations{0};

} // namespace

namespace detail {

void ReportRealtimeViolation(const char* what) noexcept
{
    g_violations.fetch_add(1, std::memory_order_relaxed);
    if (RealtimeViolationHandler handler = g_handler.load(std::memory_order_acquire))
        handler(what);
}

} // namespace detail

RealtimeViolationHandler SetRealtimeViolationHandler(RealtimeViolationHandler handler) noexcept
{
    return g_handler.exchange(handler, std::memory_order_acq_rel);
}

void AbortOnRealtimeViolation(const char* what) noexcept
{
    // Assembled on the stack and written at once: no allocation, no stdio lock.
    char line[256];
    const char prefix[] = "real-time violation: ";
    std::size_t n = sizeof(prefix) - 1;
    std::memcpy(line, prefix, n);
    // One byte is kept for the newline: the prefix is 21 bytes, so room is 256 - 21 - 1 = 234, and
    // a longer text is cut there.
    const std::size_t room = sizeof(line) - n - 1;
    const std::size_t length = what ? std::min(std::strlen(what), room) : 0;
    if (length > 0)
        std::memcpy(line + n, what, length);
    n += length;
    line[n++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, n);
    std::abort();
}

std::uint64_t RealtimeViolationCount() noexcept { return g_violations.load(std::memory_order_relaxed); }

} // namespace platform
