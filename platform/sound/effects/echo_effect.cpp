/*
 * Mixes each channel with a delayed copy of itself and feeds that copy back into a ring. The rings
 * lie one after another in a single block and share one write position, which moves once per
 * frame. Configure needs the ring size from Allocate to limit the delays, and it leaves the stored
 * audio alone, so echoes continue through a parameter change.
 */
#include "platform/sound/effects/echo_effect.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::size_t DelaySamples(float ms, int sampleRate, std::size_t size)
{
    const auto n = static_cast<std::size_t>(std::lround(ms * static_cast<double>(sampleRate) / 1000.0));
    // A delay of 0 would read the slot about to be overwritten, which holds the oldest sample;
    // size - 1 is the longest distance that avoids it.
    return std::clamp<std::size_t>(n, 1, size - 1);
}

} // namespace

EchoEffect::EchoEffect() noexcept : BasicSoundEffect(kDefaultEcho, kEchoRanges) {}

void EchoEffect::Allocate()
{
    size_ = static_cast<std::size_t>(std::ceil(DSFXECHO_LEFTDELAY_MAX * sampleRate_ / 1000.0)) + 2;
    lines_.assign(size_ * static_cast<std::size_t>(channels_), 0.0f);
}

void EchoEffect::Configure(const DSFXEcho& params) noexcept
{
    wet_ = params.fWetDryMix / 100.0f;
    feedback_ = params.fFeedback / 100.0f;
    leftDelay_ = DelaySamples(params.fLeftDelay, sampleRate_, size_);
    rightDelay_ = DelaySamples(params.fRightDelay, sampleRate_, size_);
    crossFeed_ = params.lPanDelay != 0;
}

void EchoEffect::ClearState() noexcept
{
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    write_ = 0;
}

void EchoEffect::Render(float* interleaved, int frames) noexcept
{
    const int channels = channels_;
    // Cross-feeding pairs each even channel with the odd one after it.
    const bool cross = crossFeed_ && channels >= 2;
    for (int f = 0; f < frames; ++f) {
        float* frame = interleaved + static_cast<std::size_t>(f) * channels;
        for (int c = 0; c < channels; ++c) {
            // With three channels, 0 and 1 cross while channel 2 has no partner and takes the
            // plain path below.
            if (cross && (c & 1) == 0 && c + 1 < channels) {
                float* left = lines_.data() + static_cast<std::size_t>(c) * size_;
                float* right = left + size_;
                const float l = left[(write_ + size_ - leftDelay_) % size_];
                const float r = right[(write_ + size_ - rightDelay_) % size_];
                // Both lines take the dry input before the mix overwrites the frame. With equal
                // 500 ms delays and feedback 0.5, a click on the left returns left at 500 ms,
                // right at 1000 ms with half the level, then left at 1500 ms with a quarter.
                left[write_] = frame[c] + feedback_ * r;
                right[write_] = frame[c + 1] + feedback_ * l;
                frame[c] += wet_ * (l - frame[c]);
                frame[c + 1] += wet_ * (r - frame[c + 1]);
                // The partner channel is already done; visiting it again would feed its mixed
                // output into the line.
                ++c;
                continue;
            }
            float* line = lines_.data() + static_cast<std::size_t>(c) * size_;
            const std::size_t delay = (c & 1) ? rightDelay_ : leftDelay_;
            const float echo = line[(write_ + size_ - delay) % size_];
            line[write_] = frame[c] + feedback_ * echo;
            frame[c] += wet_ * (echo - frame[c]);
        }
        if (++write_ == size_) write_ = 0;
    }
}

} // namespace platform
