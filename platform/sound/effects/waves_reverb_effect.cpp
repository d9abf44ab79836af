/*
 * Averages the channels into one signal, smears it through the diffusers in series and circulates
 * it through the delay lines, whose outputs are damped, mixed with each other and written back.
 * Two differently signed sums of the lines are added to the scaled input. Allocate() has to run
 * before Configure(), since the loop gains derive from the line sizes. Rendering then carries its
 * state in the rings and the shelves.
 */
#include "platform/sound/effects/waves_reverb_effect.h"

#include "platform/sound/effects/denormal_guard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// Line and diffuser lengths at 44100 Hz, mutually prime so their echoes
// don't pile up; scaled to the sample rate.
constexpr std::array<int, 8> kLineLengths{1433, 1601, 1867, 2053, 2251, 2399, 2617, 2797};
constexpr std::array<int, 4> kDiffuserLengths{142, 107, 379, 277};
// Must stay below 1 in magnitude, as each diffuser feeds its own output back by this factor.
constexpr double kDiffusion = 0.6;
// Where the loops turn from the low- to the high-frequency decay.
constexpr double kShelfHz = 4000.0;
// Keeps a full-scale impulse's tail near the level of the dry signal.
constexpr double kWetScale = 0.35;
// Signs that give the two output sides uncorrelated sums of the lines.
constexpr std::array<double, 8> kLeftTaps{1, -1, 1, -1, 1, -1, 1, -1};
// The products with kLeftTaps sum to 0, which makes the two sums orthogonal.
constexpr std::array<double, 8> kRightTaps{1, 1, -1, -1, 1, 1, -1, -1};
constexpr std::array<double, 8> kInputSigns{1, -1, 1, 1, -1, 1, -1, -1};

std::size_t Scaled(int length44k, int sampleRate)
{
    // At 48000 Hz, 1433 becomes 1560. The minimum of 1 keeps a ring from being empty, where even
    // its first read would be out of bounds.
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(length44k * (sampleRate / 44100.0))));
}

} // namespace

WavesReverbEffect::WavesReverbEffect() noexcept
    : BasicSoundEffect(kDefaultWavesReverb, kWavesReverbRanges)
{
}

void WavesReverbEffect::Allocate()
{
    // The total comes first because the rings keep raw pointers into storage_; growing it
    // afterwards could move the buffer and leave them dangling.
    std::size_t total = 0;
    for (int n : kLineLengths) total += Scaled(n, sampleRate_);
    for (int n : kDiffuserLengths) total += Scaled(n, sampleRate_);
    storage_.assign(total, 0.0f);
    float* p = storage_.data();
    for (int i = 0; i < kLines; ++i) {
        lines_[i] = {p, Scaled(kLineLengths[i], sampleRate_), 0};
        p += lines_[i].size;
    }
    for (int i = 0; i < kDiffusers; ++i) {
        diffusers_[i] = {p, Scaled(kDiffuserLengths[i], sampleRate_), 0};
        p += diffusers_[i].size;
    }
}

void WavesReverbEffect::Configure(const DSFXWavesReverb& params) noexcept
{
    inGain_ = std::pow(10.0, params.fInGain / 20.0);
    mix_ = std::pow(10.0, params.fReverbMix / 20.0);
    const double lowSeconds = params.fReverbTime / 1000.0;
    const double highSeconds = lowSeconds * params.fHighFreqRTRatio;
    // The 0.4 cap keeps the tangent's argument below pi/2 at low rates: at 8000 Hz the shelf sits
    // at 3200 Hz.
    const double k = std::tan(std::numbers::pi * std::min(kShelfHz, 0.4 * sampleRate_) / sampleRate_);
    for (int i = 0; i < kLines; ++i) {
        const double seconds = static_cast<double>(lines_[i].size) / sampleRate_;
        // -60 dB is a factor of 0.001, spread over the passes through the line. 1433 samples at
        // 44100 Hz last 0.0325 s, so a reverb time of 1 s gives about 0.80 per pass.
        const double gLow = std::pow(10.0, -3.0 * seconds / lowSeconds);
        const double gHigh = std::pow(10.0, -3.0 * seconds / highSeconds);
        // Bilinear first-order shelf: gLow at DC, gHigh at Nyquist.
        Shelf& s = shelves_[i];
        s.b0 = (gHigh + gLow * k) / (1.0 + k);
        s.b1 = (gLow * k - gHigh) / (1.0 + k);
        s.a1 = (k - 1.0) / (1.0 + k);
    }
}

// Clears signal only; the shelf coefficients stay valid, so no new Configure() is needed.
void WavesReverbEffect::ClearState() noexcept
{
    std::fill(storage_.begin(), storage_.end(), 0.0f);
    for (Ring& r : lines_) r.pos = 0;
    for (Ring& r : diffusers_) r.pos = 0;
    for (Shelf& s : shelves_) s.z = 0.0;
}

void WavesReverbEffect::Render(float* interleaved, int frames) noexcept
{
    const int channels = channels_;
    const double inScale = inGain_ / channels;
    const double wetScale = mix_ * kWetScale / std::sqrt(static_cast<double>(kLines));
    for (int f = 0; f < frames; ++f) {
        float* frame = interleaved + static_cast<std::size_t>(f) * channels;
        double in = 0.0;
        for (int c = 0; c < channels; ++c) in += frame[c];
        in *= inScale;

        for (Ring& d : diffusers_) {
            // The cell at pos is the oldest, written size frames ago, so it must be read before it
            // is overwritten. An impulse of 1 leaves a diffuser as -0.6 at once and 0.64 one ring
            // length later.
            const double delayed = d.data[d.pos];
            const double v = in + kDiffusion * delayed;
            d.data[d.pos] = static_cast<float>(v);
            in = delayed - kDiffusion * v;
            if (++d.pos == d.size) d.pos = 0;
        }

        std::array<double, kLines> out;
        double left = 0.0;
        double right = 0.0;
        for (int i = 0; i < kLines; ++i) {
            const double o = lines_[i].data[lines_[i].pos];
            Shelf& s = shelves_[i];
            const double y = s.b0 * o + s.z;
            s.z = s.b1 * o - s.a1 * y;
            out[i] = y;
            // The outputs tap the line before its shelf, while the loop continues with the damped
            // y.
            left += kLeftTaps[i] * o;
            right += kRightTaps[i] * o;
        }
        // Orthogonal mixing: Hadamard butterflies scaled by 1/sqrt(8).
        for (int span = 1; span < kLines; span <<= 1)
            for (int i = 0; i < kLines; i += 2 * span)
                for (int j = i; j < i + span; ++j) {
                    const double a = out[j];
                    const double b = out[j + span];
                    out[j] = a + b;
                    out[j + span] = a - b;
                }
        // The three butterfly stages each double the energy; without this factor the loops would
        // grow instead of decaying.
        const double norm = 1.0 / std::sqrt(static_cast<double>(kLines));
        for (int i = 0; i < kLines; ++i) {
            Ring& r = lines_[i];
            // Written only after all lines were read and mixed, so each line receives this frame's
            // outputs of all eight.
            r.data[r.pos] = static_cast<float>(out[i] * norm + kInputSigns[i] * in);
            if (++r.pos == r.size) r.pos = 0;
        }

        left *= wetScale;
        right *= wetScale;
        for (int c = 0; c < channels; ++c) {
            // Mono gets the mean of both sides; with more than two channels, even ones get left
            // and odd ones right.
            const double wet = channels == 1 ? 0.5 * (left + right) : ((c & 1) ? right : left);
            frame[c] = static_cast<float>(inGain_ * frame[c] + wet);
        }
    }
    for (Shelf& s : shelves_) s.z = SettleToZero(s.z);
}

} // namespace platform
