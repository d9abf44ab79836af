#pragma once
// Scoped manual timer clock for tests: while one exists, window timers run on
// a clock that stands still until Advance moves it, so ticks are delivered
// deterministically and without sleeping.

#include "platform/window/window.h"

#include <chrono>

namespace platform {

class ManualTimerClock {
public:
    ManualTimerClock() { UseManualTimerClock(true); }
    ~ManualTimerClock() { UseManualTimerClock(false); }
    ManualTimerClock(const ManualTimerClock&) = delete;
    ManualTimerClock& operator=(const ManualTimerClock&) = delete;

    // Moves the clock on and delivers every tick that fell due (at most one
    // per timer), on the user-interface thread.
    void Advance(std::chrono::milliseconds step) { AdvanceManualTimerClock(step); }
};

} // namespace platform
