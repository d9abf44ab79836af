#include "platform/sound/effects/modulated_delay.h"

#include "platform/sound/effects/denormal_guard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace platform {

void ModulatedDelay::Prepare(int sampleRate, int channels, double maxDelayMs)
{
    sampleRate_ = sampleRate;
    channels_ = channels;
    const auto longest = static_cast<std::size_t>(std::ceil(2.0 * maxDelayMs * sampleRate / 1000.0)) + 4;
    std::size_t size = 1;
    while (size < longest) size <<= 1;
    mask_ = size - 1;
    lines_.assign(size * static_cast<std::size_t>(channels), 0.0f);
    Reset();
}

void ModulatedDelay::Configure(const Settings& s) noexcept
{
    wet_ = s.wet;
    depth_ = s.depth;
    feedback_ = s.feedback;
    phaseStep_ = s.frequencyHz / sampleRate_;
    sine_ = s.sine;
    centreSamples_ = s.delayMs * sampleRate_ / 1000.0;
    phaseOffset_ = s.phaseTurns - std::floor(s.phaseTurns);
    stepSin_ = std::sin(2.0 * std::numbers::pi * phaseStep_);
    stepCos_ = std::cos(2.0 * std::numbers::pi * phaseStep_);
    untilAnchor_ = 0;
}

void ModulatedDelay::Reset() noexcept
{
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    write_ = 0;
    phase_ = 0.0;
    untilAnchor_ = 0;
}

double ModulatedDelay::Oscillator(double turns) const noexcept
{
    if (turns >= 1.0) turns -= 1.0;
    if (sine_) return std::sin(2.0 * std::numbers::pi * turns);
    // Triangle in step with the sine: 0 at 0, +1 at a quarter, -1 at three quarters.
    if (turns < 0.25) return 4.0 * turns;
    if (turns < 0.75) return 2.0 - 4.0 * turns;
    return 4.0 * turns - 4.0;
}

void ModulatedDelay::Process(float* interleaved, int frames) noexcept
{
    if (channels_ == 2)
        Run<2>(interleaved, frames);
    else
        Run<0>(interleaved, frames);
}

template <int kChannels>
void ModulatedDelay::Run(float* interleaved, int frames) noexcept
{
    const std::size_t size = mask_ + 1;
    const std::size_t mask = mask_;
    // The read may not overtake the write: at least one sample, at most the ring.
    const double maxDelay = static_cast<double>(size - 2);
    const int channels = kChannels > 0 ? kChannels : channels_;
    const double centre = centreSamples_, depth = depth_, wet = wet_, dry = 1.0 - wet_;
    const double feedback = feedback_, step = phaseStep_, offset = phaseOffset_;
    const double stepSin = stepSin_, stepCos = stepCos_;
    const bool sine = sine_;
    float* const lines = lines_.data();
    std::size_t write = write_;
    double phase = phase_;
    double sn0 = sin_[0], sn1 = sin_[1], cs0 = cos_[0], cs1 = cos_[1];
    int untilAnchor = untilAnchor_;
    float* frame = interleaved;
    for (int f = 0; f < frames; ++f, frame += channels) {
        double lfo[2];
        if (sine) {
            if (untilAnchor <= 0) {
                sn0 = std::sin(2.0 * std::numbers::pi * phase);
                cs0 = std::cos(2.0 * std::numbers::pi * phase);
                sn1 = std::sin(2.0 * std::numbers::pi * (phase + offset));
                cs1 = std::cos(2.0 * std::numbers::pi * (phase + offset));
                untilAnchor = kAnchorFrames;
            }
            --untilAnchor;
            lfo[0] = sn0;
            lfo[1] = sn1;
            const double s0 = sn0 * stepCos + cs0 * stepSin;
            cs0 = cs0 * stepCos - sn0 * stepSin;
            sn0 = s0;
            const double s1 = sn1 * stepCos + cs1 * stepSin;
            cs1 = cs1 * stepCos - sn1 * stepSin;
            sn1 = s1;
        } else {
            lfo[0] = Oscillator(phase);
            lfo[1] = Oscillator(phase + offset);
        }
#if defined(__x86_64__)
        if constexpr (kChannels == 2) {
            // Both channels side by side; the same operations as below.
            const __m128d wanted = _mm_mul_pd(
                _mm_set1_pd(centre),
                _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(depth), _mm_setr_pd(lfo[0], lfo[1]))));
            const __m128d delay = _mm_min_pd(_mm_max_pd(wanted, _mm_set1_pd(1.0)), _mm_set1_pd(maxDelay));
            // delay >= 1, so truncation is the floor.
            const __m128i whole = _mm_cvttpd_epi32(delay);
            const __m128d frac = _mm_sub_pd(delay, _mm_cvtepi32_pd(whole));
            const auto wholeL = static_cast<std::size_t>(_mm_cvtsi128_si32(whole));
            const auto wholeR = static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
            float* const lineL = lines;
            float* const lineR = lines + size;
            const std::size_t i0L = (write - wholeL) & mask, i1L = (i0L - 1) & mask;
            const std::size_t i0R = (write - wholeR) & mask, i1R = (i0R - 1) & mask;
            // The difference of the two taps is taken in float, as below.
            const __m128 y0 = _mm_setr_ps(lineL[i0L], lineR[i0R], 0.0f, 0.0f);
            const __m128 y1 = _mm_setr_ps(lineL[i1L], lineR[i1R], 0.0f, 0.0f);
            const __m128d delayed =
                _mm_add_pd(_mm_cvtps_pd(y0), _mm_mul_pd(frac, _mm_cvtps_pd(_mm_sub_ps(y1, y0))));
            const __m128d x = _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(frame))));
            const __m128 fed = _mm_cvtpd_ps(_mm_add_pd(x, _mm_mul_pd(_mm_set1_pd(feedback), delayed)));
            _mm_store_ss(lineL + write, fed);
            _mm_store_ss(lineR + write, _mm_shuffle_ps(fed, fed, 1));
            const __m128 mixed = _mm_cvtpd_ps(
                _mm_add_pd(_mm_mul_pd(_mm_set1_pd(dry), x), _mm_mul_pd(_mm_set1_pd(wet), delayed)));
            _mm_storel_pi(reinterpret_cast<__m64*>(frame), mixed);
            write = (write + 1) & mask;
            phase += step;
            if (phase >= 1.0) phase -= 1.0;
            continue;
        }
#endif
        float* line = lines;
        for (int c = 0; c < channels; ++c, line += size) {
            const double delay = std::clamp(centre * (1.0 + depth * lfo[c & 1]), 1.0, maxDelay);
            // delay >= 1, so truncation is the floor.
            const auto whole = static_cast<std::size_t>(static_cast<std::int64_t>(delay));
            const double frac = delay - static_cast<double>(whole);
            const std::size_t i0 = (write - whole) & mask;
            const std::size_t i1 = (i0 - 1) & mask;
            const double delayed = line[i0] + frac * (line[i1] - line[i0]);
            float& x = frame[c];
            line[write] = static_cast<float>(x + feedback * delayed);
            x = static_cast<float>(dry * x + wet * delayed);
        }
        write = (write + 1) & mask;
        phase += step;
        if (phase >= 1.0) phase -= 1.0;
    }
    write_ = write;
    phase_ = phase;
    sin_[0] = sn0;
    sin_[1] = sn1;
    cos_[0] = cs0;
    cos_[1] = cs1;
    untilAnchor_ = untilAnchor;
}

} // namespace platform
