#include "platform/sound/effects/biquad.h"

#include "platform/sound/effects/denormal_guard.h"

#include <cmath>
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

void Biquad::ProcessStereoCascade(Biquad* const* sections, int count, float* interleaved,
                                  int frames) noexcept
{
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
