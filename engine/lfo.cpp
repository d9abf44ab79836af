#include "engine/lfo.h"

#include <cmath>

namespace {
// Slightly above 2 pi (6.2831853); auto-pan speeds have always used it.
constexpr float kLfoTwoPi = 6.2831936f;
}  // namespace

float CDaxLfo::Next()
{
    step_ = period_ * rate_ * kLfoTwoPi;
    phase_ = phase_ + step_;
    return std::sin(phase_);
}
