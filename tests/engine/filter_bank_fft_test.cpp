// The float bank's long bands run through the FFT where that is faster: the
// blocks must match the same bank on the direct kernels within the float
// bank's tolerance, across band counts, tap changes between blocks (a band
// moving between the two forms keeps its history) and every kernel path.
#include "engine/filter_bank_f.h"
#include "platform/dsp/convolution.h"
#include "platform/dsp/fft_correlator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 1176;

TEST(FilterBankFft, MatchesDirectKernelsBlockForBlock)
{
    struct Step {
        int band, taps;  // band -1: no change before this block
    };
    struct Case {
        int bands;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {2, {{-1, 0}, {0, 500}, {-1, 0}, {0, 1}, {1, 499}}},
        {12, {{-1, 0}, {-1, 0}, {0, 40}, {0, 400}, {11, 500}}},
        {24, {{-1, 0}, {5, 159}, {5, 160}, {5, 161}, {23, 1}}},
    };
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> d(-20000, 20000);
    for (platform::KernelPath path : platform::AvailableKernelPaths()) {
        ASSERT_TRUE(platform::ForceKernelPath(path));
        for (const Case& c : cases) {
            auto fft = std::make_unique<CDaxFilterBankF>();
            auto direct = std::make_unique<CDaxFilterBankF>();
            for (CDaxFilterBankF* bank : {fft.get(), direct.get()}) {
                bank->SetWindow("Hamming");
                bank->SetBandCount(c.bands);
                if (c.bands == 24)
                    for (int b = 0; b < 24; ++b) bank->SetBandTaps(b, 500 - 9 * b);
                for (int b = 0; b < c.bands; ++b) bank->SetBandGain(b, 0.3f + 0.1f * b);
            }
            for (size_t blk = 0; blk < c.steps.size(); ++blk) {
                const Step& s = c.steps[blk];
                if (s.band >= 0) {
                    fft->SetBandTaps(s.band, s.taps);
                    direct->SetBandTaps(s.band, s.taps);
                }
                std::vector<float> a(kBlock);
                for (auto& v : a) v = d(rng);
                std::vector<float> b = a;
                bool clip = false;
                platform::ForceDirectCorrelation(false);
                fft->Process(a.data(), true, false, clip);
                platform::ForceDirectCorrelation(true);
                direct->Process(b.data(), true, false, clip);
                platform::ForceDirectCorrelation(false);
                for (int j = 0; j < kBlock; ++j)
                    ASSERT_NEAR(a[j], b[j], 1.0 + 1e-4 * std::fabs(b[j]))
                        << platform::KernelPathName(path) << " " << c.bands << " bands, block " << blk << " sample " << j;
                for (int band = 0; band < c.bands; ++band)
                    for (int j = 0; j < kBlock; ++j)
                        ASSERT_NEAR(fft->GetBandOutput(band)[j], direct->GetBandOutput(band)[j],
                                    1.0 + 1e-4 * std::fabs(direct->GetBandOutput(band)[j]))
                            << "band " << band << " block " << blk << " sample " << j;
            }
        }
    }
    platform::ClearForcedKernelPath();
}

}  // namespace
