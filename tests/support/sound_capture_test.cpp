// The real-time tests' match across a joint: a splice fails it unless the
// sound server ran late inside the matched stretch.

#include "tests/support/sound_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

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

// Positions taken from the recording's clock (Frames()) while it ran are
// found again in the recording with the server's silences taken out.
TEST(SoundCapture, FramesOfTheRecordingAreFoundWithTheServersSilencesTakenOut)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tenvo-capture-" + std::to_string(getpid()) + ".raw");
    {
        // A loud tone with silences of 100 frames at 1000 and of 200 frames at 5000.
        std::ofstream out(file, std::ios::binary);
        for (long n = 0; n < 8000; ++n) {
            const bool silent = (n >= 1000 && n < 1100) || (n >= 5000 && n < 5200);
            const auto v = static_cast<std::int16_t>(silent ? 0 : 10000.0 * std::sin(0.0627 * n) + 12000.0);
            const std::int16_t frame[2] = {v, v};
            out.write(reinterpret_cast<const char*>(frame), sizeof frame);
        }
    }
    const Recorder recording(file);
    std::vector<long> gapsAt;
    int gaps = 0;
    const std::vector<double> kept = recording.Channel(0, &gaps, kBlockFrames / 2 - 1, &gapsAt);
    EXPECT_EQ(gaps, 2);
    EXPECT_EQ(gapsAt, (std::vector<long>{1000, 4900}));
    EXPECT_EQ(static_cast<long>(kept.size()), 7700);
    const struct {
        long frame, kept;
    } cases[] = {{0, 0}, {999, 999}, {1000, 1000}, {1050, 1000}, {1100, 1000}, {3000, 2900}, {5100, 4900}, {7999, 7699}};
    for (const auto& c : cases)
        EXPECT_EQ(recording.Kept(c.frame), c.kept) << "frame " << c.frame;
    std::filesystem::remove(file);
}

} // namespace
