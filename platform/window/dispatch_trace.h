#pragma once
// A trace of what the user-interface thread dispatched and for how long: the
// sends, posts and timer ticks served by the message pump, and whatever a
// caller adds (a benchmark's own Qt event hook). Off by default, and then its
// only cost is one relaxed load per dispatch. Written and read on the
// user-interface thread alone, into a fixed ring allocated when it is
// switched on, so nothing on another thread ever touches it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

enum class DispatchKind : std::uint8_t {
    Send,     // a message sent from another thread (code = message)
    Direct,   // a message sent on the user-interface thread itself
    Post,     // a posted message (code = message)
    Timer,    // a numbered timer's tick (code = timer id)
    QtEvent,  // a Qt event (code = QEvent::Type)
    Other,    // a caller's own stretch of work
};

struct DispatchRecord {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    Clock::time_point end;
    // When a send or post was queued (its sender's time); else start.
    Clock::time_point queued;
    const char* what = "";  // the receiver's type name; static storage
    std::uint32_t code = 0;
    DispatchKind kind = DispatchKind::Other;
    std::uint8_t depth = 0;  // 0 for the outermost dispatch
};

namespace dispatch_trace_detail {
extern std::atomic<bool> g_on;
}

inline bool DispatchTraceOn() { return dispatch_trace_detail::g_on.load(std::memory_order_relaxed); }

// Switches the trace on with room for the last `capacity` records (0 switches
// it off and frees the ring). Call on the user-interface thread.
void EnableDispatchTrace(std::size_t capacity);

// Times one dispatch on the user-interface thread while the trace is on (on
// another thread it does nothing); the record is written when the scope
// ends, with the depth it was opened at.
class DispatchScope {
public:
    DispatchScope(DispatchKind kind, std::uint32_t code, const char* what,
                  DispatchRecord::Clock::time_point queued = {});
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    bool m_on;
    DispatchRecord m_record;
};

// The records that ended at or after `from`, oldest first (what the ring
// still holds), and the scopes still open now, whose end reads as now.
std::vector<DispatchRecord> DispatchRecordsSince(DispatchRecord::Clock::time_point from);

} // namespace platform
