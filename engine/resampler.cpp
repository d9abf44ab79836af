/*
 * Zeroes the sample and filter arrays, which have no initialisers of their own.
 */
#include "engine/resampler.h"

#include <cstring>

CDaxResampler::CDaxResampler()
{
    std::memset(samples_, 0, sizeof samples_);
    for (double& f : filter_) f = 0.0;
}
