#pragma once
// The lock over one buffer's play state, between the user-interface thread
// and the audio callback. The user-interface side holds it only for a few
// copies, never around an allocation; the callback for one buffer's share of
// a period. The callback does not give up on it: a buffer left out of a
// period is a gap the listener hears, and it moves that buffer's play
// cursor behind every other output playing the same deck. So when the lock
// is busy the callback waits for it, with priority inheritance: a
// user-interface thread preempted while holding it runs at the callback's
// real-time priority until it lets go, a few copies later. The sound
// server's buffer is far longer than that wait.

#include "platform/thread/realtime_guard.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

class RenderLock {
public:
    RenderLock() noexcept
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
        // Without priority inheritance (a kernel that lacks it) it is still a lock.
        if (pthread_mutex_init(&m_mutex, &attr) != 0)
            pthread_mutex_init(&m_mutex, nullptr);
        pthread_mutexattr_destroy(&attr);
    }
    ~RenderLock() { pthread_mutex_destroy(&m_mutex); }
    RenderLock(const RenderLock&) = delete;
    RenderLock& operator=(const RenderLock&) = delete;

    // The user-interface side.
    void lock() noexcept
    {
        AssertNotRealtime("RenderLock::lock");  // the callback takes LockForRender
        pthread_mutex_lock(&m_mutex);
    }
    bool try_lock() noexcept { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() noexcept { pthread_mutex_unlock(&m_mutex); }

    // The callback's side: a short spin first, as the holder is nearly
    // always running and about to let go; then the wait that lends it the
    // callback's priority. Returns how long that wait took (0 without one).
    std::chrono::nanoseconds LockForRender() noexcept
    {
        for (int i = 0; i < 200; ++i) {
            if (try_lock())
                return std::chrono::nanoseconds::zero();
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#endif
        }
        const auto start = std::chrono::steady_clock::now();
        pthread_mutex_lock(&m_mutex);
        return std::max(std::chrono::nanoseconds(1), std::chrono::steady_clock::now() - start);
    }

private:
    pthread_mutex_t m_mutex;
};

} // namespace platform
