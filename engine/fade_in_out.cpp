#include "engine/fade_in_out.h"

#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <vector>

void DaxFadeInOut(std::int16_t* samples, int count, int n)
{
    if (!samples || count <= 0 || n <= 0) return;
    // Hann window of 2n points at full 16-bit scale: its halves are the ramps.
    std::vector<std::int16_t> w(2 * static_cast<std::size_t>(n));
    platform::Set(32767, w.data(), 2 * n);
    platform::WinHann(w.data(), 2 * n);
    // A stretch shorter than one ramp gets only the part of each ramp that
    // lies inside it.
    const int rise = std::min(n, count);
    platform::Multiply(w.data(), samples, rise, 15);
    const int start = count - n;  // first place of the falling half
    const int skip = start < 0 ? -start : 0;
    platform::Multiply(w.data() + n + skip, samples + start + skip, n - skip, 15);
}
