#pragma once
// Counts the C++ heap allocations made on threads that asked to be counted.
// Include it in one source per test executable only: it replaces the global
// operator new.

#include <atomic>
#include <cstdlib>
#include <new>

// Under AddressSanitizer the sanitizer owns operator new: nothing is counted
// and Available() says so.
namespace AllocCounter {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Available() { return false; }
#else
constexpr bool Available() { return true; }
#endif
inline std::atomic<long> g_count{0};
inline thread_local bool t_counted = false;
inline void CountThisThread(bool on = true) { t_counted = on; }
inline void Reset() { g_count = 0; }
inline long Count() { return g_count.load(); }
} // namespace AllocCounter

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size)
{
    if (AllocCounter::t_counted)
        ++AllocCounter::g_count;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
