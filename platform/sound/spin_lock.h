#pragma once
// A lock for state shared between the user-interface thread and the audio
// callback. Both sides hold it only for a few copies, never around an
// allocation or a system call. The callback only tries it (bounded), so it
// never waits behind a user-interface thread that was preempted.

#include "platform/thread/realtime_guard.h"

#include <atomic>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

class SpinLock {
public:
    void lock() noexcept
    {
        AssertNotRealtime("SpinLock::lock");  // the callback only tries
        for (int spins = 0; !try_lock(); ++spins) {
            if (spins < 64)
                Pause();
            else
                std::this_thread::yield();
        }
    }
    bool try_lock() noexcept
    {
        return !m_flag.load(std::memory_order_relaxed) &&
               !m_flag.exchange(true, std::memory_order_acquire);
    }
    // The audio side: a short bounded spin, then give up for this period.
    bool try_lock_bounded(int spins = 200) noexcept
    {
        for (int i = 0; i < spins; ++i) {
            if (try_lock())
                return true;
            Pause();
        }
        return false;
    }
    void unlock() noexcept { m_flag.store(false, std::memory_order_release); }

private:
    static void Pause() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
    std::atomic<bool> m_flag{false};
};

} // namespace platform
