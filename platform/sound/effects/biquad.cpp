#include "platform/sound/effects/biquad.h"

#include "platform/sound/effects/denormal_guard.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <numbers>

namespace platform {

namespace {

Biquad::Coefficients Normalized(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

} // namespace

Biquad::Coefficients Biquad::Peaking(double sampleRate, double centre, double octaves,
                                     double gainDb) noexcept
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centre / sampleRate;
    const double sn = std::sin(w0);
    const double cs = std::cos(w0);
    const double alpha = sn * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / sn);
    return Normalized(1.0 + alpha * a, -2.0 * cs, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cs,
                      1.0 - alpha / a);
}

Biquad::Coefficients Biquad::LowPass(double sampleRate, double cutoff, double q) noexcept
{
    const double w0 = 2.0 * std::numbers::pi * cutoff / sampleRate;
    const double cs = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    return Normalized((1.0 - cs) / 2.0, 1.0 - cs, (1.0 - cs) / 2.0, 1.0 + alpha, -2.0 * cs,
                      1.0 - alpha);
}

Biquad::Coefficients Biquad::BandPass(double sampleRate, double centre, double q) noexcept
{
    const double w0 = 2.0 * std::numbers::pi * centre / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    return Normalized(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * std::cos(w0), 1.0 - alpha);
}

void Biquad::Resize(int channels) { state_.assign(static_cast<std::size_t>(channels), State{}); }

void Biquad::Reset() noexcept
{
    for (State& s : state_) s = State{};
}

namespace {

// Left and right of one frame side by side; plain SSE2 arithmetic, evaluated
// in the same order as Step so the results match it bit for bit.
typedef double Pair __attribute__((vector_size(16)));
typedef float FloatPair __attribute__((vector_size(8)));

inline Pair LoadPair(const float* p) noexcept
{
    FloatPair f;
    __builtin_memcpy(&f, p, sizeof f);
    return __builtin_convertvector(f, Pair);
}

inline void StorePair(float* p, Pair v) noexcept
{
    const FloatPair f = __builtin_convertvector(v, FloatPair);
    __builtin_memcpy(p, &f, sizeof f);
}

} // namespace

void Biquad::Process(float* interleaved, int frames) noexcept
{
    const int channels = static_cast<int>(state_.size());
    if (channels == 2) {
        Biquad* self = this;
        CascadeGroup<1>(&self, interleaved, frames);
        return;
    }
    const Coefficients c = c_;
    for (int ch = 0; ch < channels; ++ch) {
        double z1 = state_[ch].z1, z2 = state_[ch].z2;
        float* p = interleaved + ch;
        for (int f = 0; f < frames; ++f, p += channels) {
            const double x = *p;
            const double y = c.b0 * x + z1;
            z1 = c.b1 * x - c.a1 * y + z2;
            z2 = c.b2 * x - c.a2 * y;
            *p = static_cast<float>(y);
        }
        state_[ch].z1 = z1;
        state_[ch].z2 = z2;
    }
    Settle();
}

template <int N>
void Biquad::CascadeGroup(Biquad* const* sections, float* interleaved, int frames) noexcept
{
    Pair b0[N], b1[N], b2[N], a1[N], a2[N], z1[N], z2[N];
    for (int k = 0; k < N; ++k) {
        const Coefficients& c = sections[k]->c_;
        b0[k] = Pair{c.b0, c.b0};
        b1[k] = Pair{c.b1, c.b1};
        b2[k] = Pair{c.b2, c.b2};
        a1[k] = Pair{c.a1, c.a1};
        a2[k] = Pair{c.a2, c.a2};
        const State* s = sections[k]->state_.data();
        z1[k] = Pair{s[0].z1, s[1].z1};
        z2[k] = Pair{s[0].z2, s[1].z2};
    }
    float* p = interleaved;
    for (int f = 0; f < frames; ++f, p += 2) {
        Pair x = LoadPair(p);
        for (int k = 0; k < N; ++k) {
            const Pair y = b0[k] * x + z1[k];
            z1[k] = b1[k] * x - a1[k] * y + z2[k];
            z2[k] = b2[k] * x - a2[k] * y;
            // Each section hands the next a float, as separate calls would.
            x = __builtin_convertvector(__builtin_convertvector(y, FloatPair), Pair);
        }
        StorePair(p, x);
    }
    for (int k = 0; k < N; ++k) {
        State* s = sections[k]->state_.data();
        s[0].z1 = z1[k][0];
        s[1].z1 = z1[k][1];
        s[0].z2 = z2[k][0];
        s[1].z2 = z2[k][1];
        sections[k]->Settle();
    }
}

#if defined(__x86_64__)
#define TENVO_WAVEFRONT 1
namespace {

// Read once at start-up, so the audio thread never meets a guarded static.
struct CpuFeatures {
    bool avx2, avx512;
};
const CpuFeatures kCpu = [] {
    __builtin_cpu_init();
    return CpuFeatures{__builtin_cpu_supports("avx2") != 0, __builtin_cpu_supports("avx512f") != 0};
}();

bool HasAvx2() noexcept { return kCpu.avx2; }
bool HasAvx512() noexcept { return kCpu.avx512; }

} // namespace

// 2K sections in K four-lane vectors: lanes 0-1 carry section 2p (left,
// right), lanes 2-3 section 2p + 1 one frame behind, so every section takes
// its input from the previous step and no lane waits on another within a
// step. Section j works on frame n - j at step n. Same operations in the
// same order as Step (no fused multiply-add), hence the same results.
// With `odd`, the last section is a pass-through (y = 1 x + -0 is x exactly)
// whose state is never updated.
template <int K>
__attribute__((target("avx2"))) void Biquad::CascadeWavefront(Biquad* const* sections, bool odd,
                                                              float* interleaved,
                                                              int frames) noexcept
{
    constexpr int kSections = 2 * K;
    const Coefficients passCoefficients;  // b0 = 1, the rest 0
    const State passState[2] = {{-0.0, -0.0}, {-0.0, -0.0}};
    __m256d b0[K], b1[K], b2[K], a1[K], a2[K], z1[K], z2[K], prev[K];
    for (int p = 0; p < K; ++p) {
        const Coefficients& c = sections[2 * p]->c_;
        const bool pass = odd && p == K - 1;
        const Coefficients& d = pass ? passCoefficients : sections[2 * p + 1]->c_;
        b0[p] = _mm256_setr_pd(c.b0, c.b0, d.b0, d.b0);
        b1[p] = _mm256_setr_pd(c.b1, c.b1, d.b1, d.b1);
        b2[p] = _mm256_setr_pd(c.b2, c.b2, d.b2, d.b2);
        a1[p] = _mm256_setr_pd(c.a1, c.a1, d.a1, d.a1);
        a2[p] = _mm256_setr_pd(c.a2, c.a2, d.a2, d.a2);
        const State* s = sections[2 * p]->state_.data();
        const State* t = pass ? passState : sections[2 * p + 1]->state_.data();
        z1[p] = _mm256_setr_pd(s[0].z1, s[1].z1, t[0].z1, t[1].z1);
        z2[p] = _mm256_setr_pd(s[0].z2, s[1].z2, t[0].z2, t[1].z2);
        prev[p] = _mm256_setzero_pd();
    }
    // Lanes that keep their state in the inner steps: the pass-through's.
    const __m256d keepLast = odd ? _mm256_castsi256_pd(_mm256_setr_epi64x(0, 0, -1, -1))
                                 : _mm256_setzero_pd();

    const int steps = frames + kSections - 1;
    for (int n = 0; n < steps; ++n) {
        // Steps before kSections - 1 and from `frames` on leave some lanes idle.
        const bool edge = n < kSections - 1 || n >= frames;
        __m128d in = _mm_setzero_pd();
        if (n < frames)
            in = _mm_cvtps_pd(_mm_castsi128_ps(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(interleaved + 2 * n))));
        __m256d x[K];
        x[0] = _mm256_insertf128_pd(_mm256_castpd128_pd256(in), _mm256_castpd256_pd128(prev[0]), 1);
        for (int p = 1; p < K; ++p) x[p] = _mm256_permute2f128_pd(prev[p - 1], prev[p], 0x21);
        for (int p = 0; p < K; ++p) {
            const __m256d y = _mm256_add_pd(_mm256_mul_pd(b0[p], x[p]), z1[p]);
            __m256d n1 = _mm256_add_pd(
                _mm256_sub_pd(_mm256_mul_pd(b1[p], x[p]), _mm256_mul_pd(a1[p], y)), z2[p]);
            __m256d n2 = _mm256_sub_pd(_mm256_mul_pd(b2[p], x[p]), _mm256_mul_pd(a2[p], y));
            __m256d keep = p == K - 1 ? keepLast : _mm256_setzero_pd();
            if (edge) {
                // At the ends of the block some lanes have no frame: they keep their state.
                const int f0 = n - 2 * p, f1 = f0 - 1;
                const long long off0 = (f0 >= 0 && f0 < frames) ? 0 : -1;
                const long long off1 = (f1 >= 0 && f1 < frames) ? 0 : -1;
                keep = _mm256_or_pd(keep, _mm256_castsi256_pd(_mm256_setr_epi64x(off0, off0, off1, off1)));
            }
            if (edge || (odd && p == K - 1)) {
                n1 = _mm256_blendv_pd(n1, z1[p], keep);
                n2 = _mm256_blendv_pd(n2, z2[p], keep);
            }
            z1[p] = n1;
            z2[p] = n2;
            // Each section hands the next a float, as separate calls would.
            prev[p] = _mm256_cvtps_pd(_mm256_cvtpd_ps(y));
        }
        const int out = n - (kSections - 1);
        if (out >= 0 && out < frames)
            _mm_storel_pi(reinterpret_cast<__m64*>(interleaved + 2 * out),
                          _mm_cvtpd_ps(_mm256_extractf128_pd(prev[K - 1], 1)));
    }

    for (int p = 0; p < K; ++p) {
        alignas(32) double v1[4], v2[4];
        _mm256_store_pd(v1, z1[p]);
        _mm256_store_pd(v2, z2[p]);
        State* s = sections[2 * p]->state_.data();
        s[0] = {v1[0], v2[0]};
        s[1] = {v1[1], v2[1]};
        sections[2 * p]->Settle();
        if (odd && p == K - 1) break;
        State* t = sections[2 * p + 1]->state_.data();
        t[0] = {v1[2], v2[2]};
        t[1] = {v1[3], v2[3]};
        sections[2 * p + 1]->Settle();
    }
}
// The same wavefront four sections to a vector: lanes 2j, 2j + 1 of group g
// carry section 4g + j, which works on frame n - (4g + j) at step n. Slots
// past `count` are pass-throughs that never change their state.
template <int G>
__attribute__((target("avx512f"))) void Biquad::CascadeWavefront512(Biquad* const* sections,
                                                                    int count, float* interleaved,
                                                                    int frames) noexcept
{
    constexpr int kSlots = 4 * G;
    const Coefficients passCoefficients;  // b0 = 1, the rest 0
    const State passState[2] = {{-0.0, -0.0}, {-0.0, -0.0}};
    __m512d b0[G], b1[G], b2[G], a1[G], a2[G], z1[G], z2[G], prev[G];
    for (int g = 0; g < G; ++g) {
        alignas(64) double c0[8], c1[8], c2[8], d1[8], d2[8], s1[8], s2[8];
        for (int j = 0; j < 4; ++j) {
            const int i = 4 * g + j;
            const Coefficients& c = i < count ? sections[i]->c_ : passCoefficients;
            const State* st = i < count ? sections[i]->state_.data() : passState;
            for (int ch = 0; ch < 2; ++ch) {
                c0[2 * j + ch] = c.b0;
                c1[2 * j + ch] = c.b1;
                c2[2 * j + ch] = c.b2;
                d1[2 * j + ch] = c.a1;
                d2[2 * j + ch] = c.a2;
                s1[2 * j + ch] = st[ch].z1;
                s2[2 * j + ch] = st[ch].z2;
            }
        }
        b0[g] = _mm512_load_pd(c0);
        b1[g] = _mm512_load_pd(c1);
        b2[g] = _mm512_load_pd(c2);
        a1[g] = _mm512_load_pd(d1);
        a2[g] = _mm512_load_pd(d2);
        z1[g] = _mm512_load_pd(s1);
        z2[g] = _mm512_load_pd(s2);
        prev[g] = _mm512_setzero_pd();
    }
    // Lane pairs of slots that hold a real section.
    __mmask8 real[G];
    for (int g = 0; g < G; ++g) {
        unsigned m = 0;
        for (int j = 0; j < 4; ++j)
            if (4 * g + j < count) m |= 3u << (2 * j);
        real[g] = static_cast<__mmask8>(m);
    }
    const __m512i fromInput = _mm512_setr_epi64(8, 9, 0, 1, 2, 3, 4, 5);
    const int steps = frames + kSlots - 1;
    for (int n = 0; n < steps; ++n) {
        __m128d in = _mm_setzero_pd();
        if (n < frames)
            in = _mm_cvtps_pd(_mm_castsi128_ps(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(interleaved + 2 * n))));
        __m512d x[G];
        x[0] = _mm512_permutex2var_pd(prev[0], fromInput, _mm512_zextpd128_pd512(in));
        for (int g = 1; g < G; ++g)
            x[g] = _mm512_castsi512_pd(_mm512_maskz_alignr_epi64(
                0xFF, _mm512_castpd_si512(prev[g]), _mm512_castpd_si512(prev[g - 1]), 6));
        const bool edge = n < kSlots - 1 || n >= frames;
        for (int g = 0; g < G; ++g) {
            const __m512d y = _mm512_add_pd(_mm512_mul_pd(b0[g], x[g]), z1[g]);
            const __m512d n1 = _mm512_add_pd(
                _mm512_sub_pd(_mm512_mul_pd(b1[g], x[g]), _mm512_mul_pd(a1[g], y)), z2[g]);
            const __m512d n2 = _mm512_sub_pd(_mm512_mul_pd(b2[g], x[g]), _mm512_mul_pd(a2[g], y));
            __mmask8 on = real[g];
            if (edge) {
                unsigned m = 0;
                for (int j = 0; j < 4; ++j) {
                    const int f = n - (4 * g + j);
                    if (f >= 0 && f < frames) m |= 3u << (2 * j);
                }
                on &= static_cast<__mmask8>(m);
            }
            z1[g] = _mm512_mask_mov_pd(z1[g], on, n1);
            z2[g] = _mm512_mask_mov_pd(z2[g], on, n2);
            // Each section hands the next a float, as separate calls would.
            prev[g] = _mm512_maskz_cvtps_pd(0xFF, _mm512_maskz_cvtpd_ps(0xFF, y));
        }
        const int out = n - (kSlots - 1);
        if (out >= 0 && out < frames)
            _mm_storel_pi(reinterpret_cast<__m64*>(interleaved + 2 * out),
                          _mm_cvtpd_ps(_mm256_extractf128_pd(_mm512_maskz_extractf64x4_pd(0xF, prev[G - 1], 1), 1)));
    }
    for (int g = 0; g < G; ++g) {
        alignas(64) double v1[8], v2[8];
        _mm512_store_pd(v1, z1[g]);
        _mm512_store_pd(v2, z2[g]);
        for (int j = 0; j < 4 && 4 * g + j < count; ++j) {
            Biquad* b = sections[4 * g + j];
            b->state_[0] = {v1[2 * j], v2[2 * j]};
            b->state_[1] = {v1[2 * j + 1], v2[2 * j + 1]};
            b->Settle();
        }
    }
}

#endif

void Biquad::ProcessStereoCascade(Biquad* const* sections, int count, float* interleaved,
                                  int frames) noexcept
{
    ProcessStereoCascade(Kernel::Best, sections, count, interleaved, frames);
}

void Biquad::ProcessStereoCascade(Kernel kernel, Biquad* const* sections, int count,
                                  float* interleaved, int frames) noexcept
{
#ifdef TENVO_WAVEFRONT
    if ((kernel == Kernel::Best || kernel == Kernel::Avx512) && HasAvx512()) {
        while (count > 0) {
            const int taken = count < 12 ? count : 12;
            switch ((taken + 3) / 4) {
            case 1: CascadeWavefront512<1>(sections, taken, interleaved, frames); break;
            case 2: CascadeWavefront512<2>(sections, taken, interleaved, frames); break;
            default: CascadeWavefront512<3>(sections, taken, interleaved, frames); break;
            }
            sections += taken;
            count -= taken;
        }
        return;
    }
    if (kernel != Kernel::Portable && HasAvx2()) {
        while (count > 0) {
            const int taken = count < 12 ? count : 12;
            const bool odd = (taken & 1) != 0;
            switch ((taken + 1) / 2) {
            case 1: CascadeWavefront<1>(sections, odd, interleaved, frames); break;
            case 2: CascadeWavefront<2>(sections, odd, interleaved, frames); break;
            case 3: CascadeWavefront<3>(sections, odd, interleaved, frames); break;
            case 4: CascadeWavefront<4>(sections, odd, interleaved, frames); break;
            case 5: CascadeWavefront<5>(sections, odd, interleaved, frames); break;
            default: CascadeWavefront<6>(sections, odd, interleaved, frames); break;
            }
            sections += taken;
            count -= taken;
        }
        return;
    }
#endif
    // Four sections at a time keep their states in registers.
    while (count > 0) {
        switch (count) {
        case 1: CascadeGroup<1>(sections, interleaved, frames); break;
        case 2: CascadeGroup<2>(sections, interleaved, frames); break;
        case 3: CascadeGroup<3>(sections, interleaved, frames); break;
        default: CascadeGroup<4>(sections, interleaved, frames); break;
        }
        const int done = count < 4 ? count : 4;
        sections += done;
        count -= done;
    }
}

void Biquad::Settle() noexcept
{
    for (State& s : state_) {
        s.z1 = SettleToZero(s.z1);
        s.z2 = SettleToZero(s.z2);
    }
}

} // namespace platform
