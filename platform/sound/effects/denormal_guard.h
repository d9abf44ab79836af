#pragma once
// Flush-to-zero (and denormals-are-zero) for the span of a scope: a render, or
// one effect's Process() when it is called on its own. Decaying feedback loops
// (echo tails, reverb lines, filter states) would otherwise spend long
// stretches in denormal numbers, which are many times slower to compute on.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace platform {

class DenormalGuard {
public:
    DenormalGuard() noexcept
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
        saved_ = __builtin_aarch64_get_fpcr64();
        __builtin_aarch64_set_fpcr64(saved_ | (1ull << 24));
#endif
    }
    ~DenormalGuard()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(saved_);
#elif defined(__aarch64__)
        __builtin_aarch64_set_fpcr64(saved_);
#endif
    }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved_ = 0;
#elif defined(__aarch64__)
    unsigned long long saved_ = 0;
#endif
};

// For recursive states kept between calls, so a silent input really settles
// at zero whatever the floating-point mode of the caller.
inline double SettleToZero(double v) noexcept { return (v > -1e-30 && v < 1e-30) ? 0.0 : v; }
inline float SettleToZero(float v) noexcept { return (v > -1e-30f && v < 1e-30f) ? 0.0f : v; }

} // namespace platform
