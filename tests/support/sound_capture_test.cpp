// The real-time tests' match across a joint: a splice fails it unless the
// sound server ran late inside the matched stretch.

#include "tests/support/sound_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace sound_capture;

namespace {

// Noise-like and never repeating, so only the right place matches.
std::vector<double> Signal(long n)
{
    std::vector<double> s;
    std::uint32_t x = 12345;
    for (long i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        s.push_back(static_cast<double>(static_cast<std::int32_t>(x) >> 16));
    }
    return s;
}

TEST(SoundCapture, AJointMatchFailsOnASpliceUnlessTheServerRanLateThere)
{
    const std::vector<double> source = Signal(40000);
    const std::vector<double> ref(source.begin() + 20000, source.begin() + 23000);
    // The same recording with 300 frames left out in the middle of ref's stretch.
    std::vector<double> spliced(source.begin(), source.begin() + 21500);
    spliced.insert(spliced.end(), source.begin() + 21800, source.end());

    const struct {
        const char* what;
        const std::vector<double>* rec;
        std::vector<long> late;
        bool passes;
    } cases[] = {
        {"whole", &source, {}, true},
        {"spliced, the server on time", &spliced, {}, false},
        {"spliced, the server late there", &spliced, {21500}, true},
        {"spliced, the server late elsewhere", &spliced, {5000, 36000}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesUnlessTheServerRanLate(*c.rec, 18000, 22000, ref, c.late, 0.995, c.what), c.passes)
            << c.what;
}

} // namespace
