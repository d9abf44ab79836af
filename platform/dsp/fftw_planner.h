#pragma once
// The FFTW planner is one process-wide object and not thread-safe: every
// plan is made under this lock (execution needs none).

#include <mutex>

namespace platform {
std::mutex& FftwPlannerLock();
}  // namespace platform
