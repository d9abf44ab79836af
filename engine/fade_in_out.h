#pragma once
// Shapes both ends of a stretch of 16-bit samples with the halves of a Hann
// window so a looped stretch starts from and returns to silence.

#include <cstdint>

// count values (interleaved stereo counts two per frame), ramps of n values.
// A stretch shorter than 2n has overlapping ramps (the falling one applied
// over the rising one); ramps never reach outside the count values.
void DaxFadeInOut(std::int16_t* samples, int count, int n);
