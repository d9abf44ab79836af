/*
 * Follows the loudest sample of each frame with one envelope, derives a single gain from it and
 * applies that gain to audio read from a delay ring. Allocate has to run before Configure, which
 * limits the pre-delay by the ring length. The envelope and the write position carry over from one
 * Render to the next.
 */
#include "platform/sound/effects/compressor_effect.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Share of the distance to the target that remains after one frame; after `ms` milliseconds 1/e is
// left. 10 ms at 48000 Hz gives exp(-1/480), about 0.998.
double Smoothing(double ms, int sampleRate)
{
    return std::exp(-1000.0 / (ms * sampleRate));
}

} // namespace

CompressorEffect::CompressorEffect() noexcept
    : BasicSoundEffect(kDefaultCompressor, kCompressorRanges)
{
}

void CompressorEffect::Allocate()
{
    delayFrames_ =
        static_cast<std::size_t>(std::ceil(DSFXCOMPRESSOR_PREDELAY_MAX * sampleRate_ / 1000.0)) + 1;
    delay_.assign(delayFrames_ * static_cast<std::size_t>(channels_), 0.0f);
}

void CompressorEffect::Configure(const DSFXCompressor& params) noexcept
{
    attack_ = Smoothing(params.fAttack, sampleRate_);
    release_ = Smoothing(params.fRelease, sampleRate_);
    thresholdDb_ = params.fThreshold;
    slope_ = 1.0 - 1.0 / params.fRatio;
    makeupDb_ = params.fGain;
    predelay_ = std::min(delayFrames_ - 1,
                         static_cast<std::size_t>(std::lround(params.fPredelay * sampleRate_ / 1000.0)));
}

void CompressorEffect::ClearState() noexcept
{
    std::fill(delay_.begin(), delay_.end(), 0.0f);
    write_ = 0;
    envelope_ = 0.0;
}

void CompressorEffect::Render(float* interleaved, int frames) noexcept
{
    const std::size_t channels = static_cast<std::size_t>(channels_);
    for (int f = 0; f < frames; ++f) {
        float* frame = interleaved + static_cast<std::size_t>(f) * channels;
        double peak = 0.0;
        for (std::size_t c = 0; c < channels; ++c)
            peak = std::max(peak, static_cast<double>(std::fabs(frame[c])));
        const double k = peak > envelope_ ? attack_ : release_;
        envelope_ = peak + k * (envelope_ - peak);

        double gainDb = makeupDb_;
        // Avoids the logarithm of zero; a level this low is under the whole threshold range, so
        // only the make-up gain applies.
        if (envelope_ > 1e-9) {
            const double over = 20.0 * std::log10(envelope_) - thresholdDb_;
            // An envelope at 0 dB with threshold -20 and ratio 3 is 20 dB over; the slope of 2/3
            // takes off 13.3 dB.
            if (over > 0.0) gainDb -= over * slope_;
        }
        const float gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));

        // Adding the ring length first keeps the unsigned difference from wrapping below zero.
        std::size_t read = write_ + delayFrames_ - predelay_;
        if (read >= delayFrames_) read -= delayFrames_;
        float* in = delay_.data() + write_ * channels;
        const float* out = delay_.data() + read * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            in[c] = frame[c];           // written first: a zero pre-delay reads it back
            frame[c] = out[c] * gain;
        }
        if (++write_ == delayFrames_) write_ = 0;
    }
    envelope_ = SettleToZero(envelope_);
}

} // namespace platform
