#include "engine/block_reverser.h"

#include "engine/level_math.h"

void CDaxBlockReverser::Reverse(const std::int16_t* source, std::int16_t* destination)
{
    DownSample2x(source, left_, right_, 2 * kFrames);
    for (std::int16_t* channel : {left_, right_}) {
        // Samples as real parts; the conjugate flip reverses them in time.
        platform::RealToComplex(channel, nullptr, complex_, kFrames);
        platform::ConjFlip(complex_, flipped_, kFrames);
        platform::ComplexToReal(flipped_, channel, nullptr, kFrames);
    }
    UpSample2x(left_, right_, destination, kFrames);
}
