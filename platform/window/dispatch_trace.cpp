/*
 * Times dispatches on the user-interface thread and keeps the latest ones in a fixed ring. A scope
 * object fills its record when built, parks a pointer to it in a stack of open scopes, and copies
 * the record into the ring when destroyed. A query walks the ring back from the newest record,
 * then adds copies of the scopes still open. No lock guards the ring, so these calls belong on
 * that one thread.
 */
#include "platform/window/dispatch_trace.h"

#include "platform/window/window.h"

#include <algorithm>

namespace platform {
namespace dispatch_trace_detail {
std::atomic<bool> g_on{false};
}

namespace {

using Clock = DispatchRecord::Clock;

// Deeper scopes are still timed and recorded, but cannot be listed while open.
constexpr int kMaxOpen = 64;

struct Ring {
    std::vector<DispatchRecord> records;
    std::size_t next = 0;   // where the next record goes
    std::size_t count = 0;  // how many are held
    int depth = 0;
    const DispatchRecord* open[kMaxOpen] = {};
};

Ring& R()
{
    static Ring ring;
    return ring;
}

} // namespace

void EnableDispatchTrace(std::size_t capacity)
{
    Ring& r = R();
    dispatch_trace_detail::g_on.store(false, std::memory_order_relaxed);
    r.records.assign(capacity, DispatchRecord{});
    // A smaller capacity alone would keep the old allocation.
    r.records.shrink_to_fit();
    r.next = r.count = 0;
    // Scopes opened before the switch keep their depth; they are not recorded.
    if (capacity > 0)
        dispatch_trace_detail::g_on.store(true, std::memory_order_relaxed);
}

DispatchScope::DispatchScope(DispatchKind kind, std::uint32_t code, const char* what, Clock::time_point queued)
    : m_on(DispatchTraceOn() && IsUiThread())  // the ring is the interface thread's alone
{
    if (!m_on)
        return;
    Ring& r = R();
    m_record.start = Clock::now();
    m_record.queued = queued == Clock::time_point{} ? m_record.start : queued;
    m_record.kind = kind;
    m_record.code = code;
    m_record.what = what ? what : "";
    m_record.depth = static_cast<std::uint8_t>(std::min(r.depth, 255));
    if (r.depth < kMaxOpen)
        r.open[r.depth] = &m_record;
    // Counts past kMaxOpen too, so that the destructor's decrement matches.
    ++r.depth;
}

DispatchScope::~DispatchScope()
{
    // Fixed at construction, so depth stays balanced if the trace is switched in between.
    if (!m_on)
        return;
    Ring& r = R();
    --r.depth;
    if (r.depth < kMaxOpen)
        r.open[r.depth] = nullptr;
    if (r.records.empty())
        return;  // switched off meanwhile
    m_record.end = Clock::now();
    r.records[r.next] = m_record;
    r.next = (r.next + 1) % r.records.size();
    r.count = std::min(r.count + 1, r.records.size());
}

std::vector<DispatchRecord> DispatchRecordsSince(Clock::time_point from)
{
    Ring& r = R();
    std::vector<DispatchRecord> out;
    if (r.records.empty())
        return out;
    // Records are written as their scopes end, so the ring is in end order.
    std::size_t n = 0;
    while (n < r.count) {
        // With 4 slots and next = 1, n = 0 reads slot 0 (the newest) and n = 1 reads slot 3.
        const std::size_t i = (r.next + r.records.size() - 1 - n) % r.records.size();
        if (r.records[i].end < from)
            break;
        ++n;
    }
    out.reserve(n + static_cast<std::size_t>(std::min(r.depth, kMaxOpen)));
    for (std::size_t k = n; k > 0; --k)
        out.push_back(r.records[(r.next + r.records.size() - k) % r.records.size()]);
    const Clock::time_point now = Clock::now();
    for (int d = 0; d < std::min(r.depth, kMaxOpen); ++d)
        if (const DispatchRecord* open = r.open[d]) {
            DispatchRecord rec = *open;
            rec.end = now;
            out.push_back(rec);
        }
    return out;
}

} // namespace platform
