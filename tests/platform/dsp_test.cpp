#include "platform/dsp/convolution.h"
#include "platform/dsp/fft.h"
#include "platform/dsp/fft_correlator.h"
#include "platform/dsp/fir_design.h"
#include "platform/dsp/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

double Gain(const std::vector<double>& h, double f)
{
    std::complex<double> s = 0;
    for (size_t k = 0; k < h.size(); ++k) s += h[k] * std::polar(1.0, -2 * std::numbers::pi * f * k);
    return std::abs(s);
}

TEST(DspFirDesign, PassAndStopBands)
{
    for (int window = 0; window <= 4; ++window) {
        SCOPED_TRACE(window);
        std::vector<double> lp(101), hp(101), hpEven(46), bp(201);
        ASSERT_TRUE(platform::FirLowpass(0.1, lp.data(), 101, window, true));
        ASSERT_TRUE(platform::FirHighpass(0.1, hp.data(), 101, window, true));
        ASSERT_TRUE(platform::FirHighpass(0.1, hpEven.data(), 46, window, true));
        ASSERT_TRUE(platform::FirBandpass(0.1, 0.2, bp.data(), 201, window, true));
        EXPECT_NEAR(Gain(lp, 0.0), 1.0, 1e-9);
        EXPECT_NEAR(Gain(hp, 0.5), 1.0, 1e-9);
        EXPECT_NEAR(Gain(hpEven, 0.3), 1.0, 1e-9);
        EXPECT_NEAR(Gain(bp, 0.15), 1.0, 1e-9);
        const double stop = window == 0 ? 0.15 : 0.05;  // rectangular leaks most
        EXPECT_LT(Gain(lp, 0.25), stop);
        EXPECT_LT(Gain(hp, 0.02), stop);
        EXPECT_LT(Gain(bp, 0.02), stop);
        EXPECT_LT(Gain(bp, 0.35), stop);
        // Linear phase: symmetric taps.
        for (int k = 0; k < 101; ++k) EXPECT_NEAR(lp[k], lp[100 - k], 1e-12);
    }
    double one;
    EXPECT_TRUE(platform::FirLowpass(0.2, &one, 1, 3, true));
    EXPECT_NEAR(one, 1.0, 1e-12);
    EXPECT_FALSE(platform::FirLowpass(0.6, &one, 1, 3, true));
    EXPECT_FALSE(platform::FirBandpass(0.3, 0.2, &one, 1, 3, true));
    EXPECT_FALSE(platform::FirHighpass(0.1, &one, 0, 3, true));
}

TEST(DspFirDesign, Windows)
{
    EXPECT_DOUBLE_EQ(platform::FirWindowValue(platform::FirWindowHann, 0, 9), 0.0);
    EXPECT_DOUBLE_EQ(platform::FirWindowValue(platform::FirWindowHann, 4, 9), 1.0);
    EXPECT_NEAR(platform::FirWindowValue(platform::FirWindowHamming, 0, 9), 0.08, 1e-12);
    EXPECT_DOUBLE_EQ(platform::FirWindowValue(platform::FirWindowBartlett, 2, 9), 0.5);
    EXPECT_NEAR(platform::FirWindowValue(platform::FirWindowBlackman, 0, 9), 0.0, 1e-12);
    EXPECT_NEAR(platform::FirWindowValue(platform::FirWindowBlackman, 4, 9), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(platform::FirWindowValue(platform::FirWindowRectangular, 3, 9), 1.0);
}

TEST(DspConvolution, FullLengthAndValues)
{
    const std::vector<float> x = {1, 2, 3}, h = {1, -1};
    std::vector<float> out(4);
    platform::ConvolveFull(x.data(), 3, h.data(), 2, out.data());
    EXPECT_EQ(out, (std::vector<float>{1, 1, 1, -3}));
    const std::vector<std::int16_t> xs = {32767, 32767, -32768}, hs = {32767, 32767};
    std::vector<std::int16_t> o(4);
    platform::ConvolveFull(xs.data(), 3, hs.data(), 2, o.data(), 15);
    EXPECT_EQ(o, (std::vector<std::int16_t>{32766, 32767, -1, -32767}));  // saturates, shifts exactly
}

// Every kernel path this processor runs, each against the plain sums.
class DspKernels : public ::testing::TestWithParam<platform::KernelPath> {
protected:
    void SetUp() override
    {
        if (!platform::ForceKernelPath(GetParam())) GTEST_SKIP() << "processor lacks this path";
    }
    void TearDown() override { platform::ClearForcedKernelPath(); }
};

TEST_P(DspKernels, FloatCorrelationOddSizes)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-1, 1);
    for (int taps : {1, 2, 7, 64, 99, 500}) {
        for (int n : {1, 7, 63, 65, 129, 1176, 1177}) {
            std::vector<float> x(n + taps - 1), g(taps), out(n);
            for (auto& v : x) v = d(rng);
            for (auto& v : g) v = d(rng);
            platform::CorrelateValid(x.data(), g.data(), taps, out.data(), n);
            for (int j = 0; j < n; ++j) {
                double ref = 0;
                for (int m = 0; m < taps; ++m) ref += double(g[m]) * x[j + m];
                ASSERT_NEAR(out[j], ref, 1e-4 * taps) << taps << " " << n << " " << j;
            }
        }
    }
}

TEST_P(DspKernels, Int16CorrelationIsExactAndNeverWraps)
{
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> d(-32768, 32767);
    for (int taps : {1, 2, 9, 100, 499, 500}) {
        for (bool loud : {false, true}) {
            for (int n : {1, 17, 33, 1176}) {
                std::vector<std::int16_t> x(n + taps), g(taps);
                for (auto& v : x) v = static_cast<std::int16_t>(d(rng));
                // Loud taps of matching sign: the sums pass 2^31 many times.
                for (int m = 0; m < taps; ++m) g[m] = static_cast<std::int16_t>(loud ? 30000 : d(rng) / 16);
                if (loud) for (auto& v : x) v = -32768;
                std::vector<std::int32_t> xp(n + taps - 1), gp((taps + 1) / 2);
                platform::PackSamplePairs(x.data(), n + taps - 1, xp.data());
                const int chunk = platform::PackTapPairs(g.data(), taps, gp.data());
                std::vector<std::int16_t> out(n);
                platform::CorrelateValidPairs(xp.data(), gp.data(), (taps + 1) / 2, chunk, out.data(), n, 16);
                for (int j = 0; j < n; ++j) {
                    std::int64_t ref = 0;
                    for (int m = 0; m < taps; ++m) ref += std::int64_t{g[m]} * x[j + m];
                    ref = std::clamp<std::int64_t>(ref >> 16, -32768, 32767);
                    ASSERT_EQ(out[j], ref) << taps << " " << n << " " << j;
                }
            }
        }
    }
}

// Taps whose sum of magnitudes is far beyond what 32-bit sums of 16-bit
// samples hold, while every phase of the kernels' tap layout stays within it
// (the bank's highpass bands look like this): the sums pass 2^31 and must
// still come out exact or saturate to the right side.
TEST_P(DspKernels, Int16CorrelationPastThirtyTwoBitsByPhase)
{
    std::mt19937 rng(6);
    std::uniform_int_distribution<int> coin(0, 1);
    for (int taps : {2, 9, 46, 64, 100, 127}) {
        for (int magnitude : {3000, 3900}) {
            const int n = 1176;
            std::vector<std::int16_t> x(n + taps), g(taps);
            for (auto& v : g) v = static_cast<std::int16_t>(coin(rng) ? magnitude : -magnitude);
            // Samples at full scale, mostly matching the taps' signs.
            for (int j = 0; j < n + taps; ++j) {
                const int sign = g[j % taps] > 0 ? 1 : -1;
                x[j] = static_cast<std::int16_t>(coin(rng) || coin(rng) ? (sign > 0 ? 32767 : -32768)
                                                                        : (sign > 0 ? -32768 : 32767));
            }
            std::vector<std::int32_t> xp(n + taps - 1), gp((taps + 1) / 2);
            platform::PackSamplePairs(x.data(), n + taps - 1, xp.data());
            const int chunk = platform::PackTapPairs(g.data(), taps, gp.data());
            std::vector<std::int16_t> out(n);
            platform::CorrelateValidPairs(xp.data(), gp.data(), (taps + 1) / 2, chunk, out.data(), n, 16);
            bool past = false;
            for (int j = 0; j < n; ++j) {
                std::int64_t ref = 0;
                for (int m = 0; m < taps; ++m) ref += std::int64_t{g[m]} * x[j + m];
                past = past || std::abs(ref) >= (std::int64_t{1} << 31);
                ASSERT_EQ(out[j], std::clamp<std::int64_t>(ref >> 16, -32768, 32767)) << taps << " " << magnitude << " " << j;
            }
            if (taps >= 46) {
                EXPECT_TRUE(past) << taps;
            }
        }
    }
}

// Inputs and outputs at every offset from a cache line (loads that split
// lines), tap counts around the register-block sizes of every path, output
// counts around the vector widths, and taps beyond one kernel chunk.
TEST_P(DspKernels, FloatCorrelationUnalignedAndSplit)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-1, 1);
    for (int taps : {15, 16, 17, 47, 48, 49, 95, 96, 97, 127, 128, 129, 255, 1023, 1024, 1025, 2100}) {
        for (int n : {8, 15, 16, 17, 95, 97, 1176}) {
            for (int offset : {0, 1, 5, 13}) {
                // The input ends exactly where the kernel may read: a read past
                // it is caught by the sanitizer build.
                std::vector<float> store(offset + n + taps - 1), g(taps), out(n + 32, 7.0f);
                for (auto& v : store) v = d(rng);
                for (auto& v : g) v = d(rng);
                const float* x = store.data() + offset;
                float* o = out.data() + (offset + 3) % 16;
                platform::CorrelateValid(x, g.data(), taps, o, n);
                for (int j = 0; j < n; ++j) {
                    double ref = 0;
                    for (int m = 0; m < taps; ++m) ref += double(g[m]) * x[j + m];
                    ASSERT_NEAR(o[j], ref, 2e-5 * taps) << taps << " " << n << " " << offset << " " << j;
                }
                // Nothing written outside the outputs.
                for (const float* p = out.data(); p < o; ++p) ASSERT_EQ(*p, 7.0f);
                for (const float* p = o + n; p < out.data() + out.size(); ++p) ASSERT_EQ(*p, 7.0f);
            }
        }
    }
}

TEST_P(DspKernels, Int16CorrelationUnalignedChunkedAndExact)
{
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> d(-32768, 32767);
    for (int taps : {3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 97, 129, 500, 2049}) {
        for (int n : {8, 15, 16, 17, 95, 1176}) {
            for (int offset : {0, 1, 7}) {
                // chunk 0: as PackTapPairs says; 1 and 3: forced 64-bit sums.
                for (int forcedChunk : {0, 1, 3}) {
                    std::vector<std::int16_t> x(n + taps), g(taps);
                    for (auto& v : x) v = static_cast<std::int16_t>(d(rng));
                    for (auto& v : g) v = static_cast<std::int16_t>(d(rng) / 8);
                    const int pairs = (taps + 1) / 2;
                    // Exactly the pairs the outputs use.
                    const int readable = n + 2 * pairs - 2;
                    std::vector<std::int32_t> xpStore(offset + readable), gp(pairs);
                    std::int32_t* xp = xpStore.data() + offset;
                    platform::PackSamplePairs(x.data(), readable, xp);
                    int chunk = platform::PackTapPairs(g.data(), taps, gp.data());
                    if (forcedChunk) chunk = std::min(chunk, forcedChunk);
                    std::vector<std::int16_t> outStore(n + 24, 99);
                    std::int16_t* out = outStore.data() + 1 + offset;
                    platform::CorrelateValidPairs(xp, gp.data(), pairs, chunk, out, n, 13);
                    for (int j = 0; j < n; ++j) {
                        std::int64_t ref = 0;
                        for (int m = 0; m < taps; ++m) ref += std::int64_t{g[m]} * x[j + m];
                        ref = std::clamp<std::int64_t>(ref >> 13, -32768, 32767);
                        ASSERT_EQ(out[j], ref) << taps << " " << n << " " << offset << " " << forcedChunk << " " << j;
                    }
                    for (std::int16_t* p = outStore.data(); p < out; ++p) ASSERT_EQ(*p, 99);
                    for (std::int16_t* p = out + n; p < outStore.data() + outStore.size(); ++p) ASSERT_EQ(*p, 99);
                }
            }
        }
    }
}

// Highpass-like taps: small ones that fit 32-bit sums beside one to a few
// large ones that push the sums past 2^31 (the kernels set the large pairs
// aside and join the two sums at the shift). Full-scale samples of the taps'
// signs, unaligned inputs and outputs, counts around the vector widths.
TEST_P(DspKernels, Int16CorrelationWithLargeTapsSetAside)
{
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> coin(0, 1);
    struct Case {
        int taps;
        std::vector<int> large;  // magnitudes of the large taps
    };
    // The small taps sum to about 62000 (in 32 bits on their own).
    const Case cases[] = {{9, {30000}},
                          {25, {26000}},
                          {45, {26296, 9000}},
                          {46, {17956, 17956}},
                          {100, {14000, 13000}},
                          {101, {12000, 12000, 12000}},
                          {127, {9000, 9000, 9000, 9000}},
                          {127, {9000, 9000, 9000, 9000, 9000}},  // more than the kernels set aside
                          {499, {32767}}};
    for (const Case& c : cases) {
        for (int n : {15, 16, 17, 1176}) {
            for (int offset : {0, 3}) {
                for (int shift : {13, 16}) {
                    std::vector<std::int16_t> x(n + c.taps), g(c.taps);
                    const int small = 62000 / c.taps;
                    for (auto& v : g) v = static_cast<std::int16_t>(coin(rng) ? small : -small);
                    for (size_t i = 0; i < c.large.size(); ++i) {
                        const int at = (c.taps / 2 + 7 * static_cast<int>(i)) % c.taps;
                        g[at] = static_cast<std::int16_t>(coin(rng) ? c.large[i] : -c.large[i]);
                    }
                    for (int j = 0; j < n + c.taps; ++j) {
                        // Mostly matching the signs of the taps they meet at output 0 mod taps.
                        const bool up = (g[j % c.taps] > 0) == (coin(rng) || coin(rng) || coin(rng) || coin(rng));
                        x[j] = static_cast<std::int16_t>(up ? 32767 : -32768);
                    }
                    const int pairs = (c.taps + 1) / 2;
                    const int readable = n + 2 * pairs - 2;
                    std::vector<std::int32_t> xpStore(offset + readable), gp(pairs);
                    std::int32_t* xp = xpStore.data() + offset;
                    platform::PackSamplePairs(x.data(), readable, xp);
                    const int chunk = platform::PackTapPairs(g.data(), c.taps, gp.data());
                    std::vector<std::int16_t> outStore(n + 24, 99);
                    std::int16_t* out = outStore.data() + 1 + offset;
                    platform::CorrelateValidPairs(xp, gp.data(), pairs, chunk, out, n, shift);
                    bool past = false;
                    for (int j = 0; j < n; ++j) {
                        std::int64_t ref = 0;
                        for (int m = 0; m < c.taps; ++m) ref += std::int64_t{g[m]} * x[j + m];
                        past = past || std::abs(ref) >= (std::int64_t{1} << 31);
                        ASSERT_EQ(out[j], std::clamp<std::int64_t>(ref >> shift, -32768, 32767))
                            << c.taps << " " << n << " " << offset << " " << shift << " " << j;
                    }
                    if (n == 1176 && c.taps > 9) {
                        EXPECT_TRUE(past) << c.taps;
                    }
                    for (std::int16_t* p = outStore.data(); p < out; ++p) ASSERT_EQ(*p, 99);
                    for (std::int16_t* p = out + n; p < outStore.data() + outStore.size(); ++p) ASSERT_EQ(*p, 99);
                }
            }
        }
    }
}

TEST_P(DspKernels, ScaleShift16IsExactAtEveryGain)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-32768, 32767);
    std::vector<std::int16_t> src(1181);
    for (auto& v : src) v = static_cast<std::int16_t>(d(rng));
    src[0] = -32768;
    src[1] = 32767;
    for (std::int32_t gain : {0, 1, 8191, 32767, -32767, 65535, -65535, 65536, -65536, 1 << 20, -(1 << 24)}) {
        for (int shift : {0, 12, 14, 31}) {
            for (bool withSum : {false, true}) {
                std::vector<std::int16_t> band(src.size()), sum(src.size()), sumRef(src.size());
                for (size_t j = 0; j < sum.size(); ++j) sum[j] = sumRef[j] = static_cast<std::int16_t>(d(rng));
                const int n = static_cast<int>(src.size()) - 2;
                platform::ScaleShift16(src.data() + 1, gain, shift, band.data() + 1, withSum ? sum.data() + 1 : nullptr, n);
                for (int j = 1; j <= n; ++j) {
                    const std::int64_t b = std::clamp<std::int64_t>((std::int64_t{src[j]} * gain) >> shift, -32768, 32767);
                    ASSERT_EQ(band[j], b) << gain << " " << shift << " " << j;
                    const std::int64_t s = withSum ? std::clamp<std::int64_t>(sumRef[j] + b, -32768, 32767) : sumRef[j];
                    ASSERT_EQ(sum[j], s) << gain << " " << shift << " " << j;
                }
                EXPECT_EQ(band[0], 0);
                EXPECT_EQ(band[n + 1], 0);
                EXPECT_EQ(sum[0], sumRef[0]);
                EXPECT_EQ(sum[n + 1], sumRef[n + 1]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, DspKernels,
                         ::testing::Values(platform::KernelPath::Portable, platform::KernelPath::Avx2,
                                           platform::KernelPath::Avx512),
                         [](const auto& info) {
                             switch (info.param) {
                             case platform::KernelPath::Avx512: return std::string("Avx512");
                             case platform::KernelPath::Avx2: return std::string("Avx2");
                             default: return std::string("Portable");
                             }
                         });

TEST(DspKernelPaths, WidestPathIsTheDefault)
{
    const auto paths = platform::AvailableKernelPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), platform::KernelPath::Portable);
    EXPECT_EQ(platform::ActiveKernelPath(), paths.back());
    platform::ForcePortableKernels(true);
    EXPECT_EQ(platform::ActiveKernelPath(), platform::KernelPath::Portable);
    platform::ForcePortableKernels(false);
    EXPECT_EQ(platform::ActiveKernelPath(), paths.back());
}

TEST(DspVectors, SaturationAndScaling)
{
    std::vector<std::int16_t> a = {32000, -32000, 5, -32768};
    const std::vector<std::int16_t> b = {1000, -1000, 6, 0};
    platform::Add(b.data(), a.data(), 4);
    EXPECT_EQ(a, (std::vector<std::int16_t>{32767, -32768, 11, -32768}));
    std::vector<std::int16_t> m = {16384, -16384, 3, 32767};
    platform::MultiplyScalar(16384, m.data(), 4, 14);
    EXPECT_EQ(m, (std::vector<std::int16_t>{16384, -16384, 3, 32767}));
    platform::MultiplyScalar(-32768, m.data(), 4, 14);
    EXPECT_EQ(m, (std::vector<std::int16_t>{-32768, 32767, -6, -32768}));
    std::vector<std::int16_t> s = {1, 20000, -20000};
    platform::ShiftLeft(s.data(), 3, 1);
    EXPECT_EQ(s, (std::vector<std::int16_t>{2, 32767, -32768}));
    const std::vector<float> f = {1e9f, -1e9f, 1.5f, -2.5f, std::numeric_limits<float>::quiet_NaN(),
                                  -std::numeric_limits<float>::infinity()};
    std::vector<std::int16_t> i(6);
    platform::FloatToInt(f.data(), i.data(), 6);
    EXPECT_EQ(i, (std::vector<std::int16_t>{32767, -32768, 2, -2, 0, -32768}));
    EXPECT_EQ(platform::SaturateToInt32(-std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(platform::SaturateToInt32(std::nan("")), 0);
    EXPECT_EQ(platform::SaturateToInt32(-7.9), -7);
}

TEST(DspVectors, Statistics)
{
    const std::vector<std::int16_t> x = {2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_EQ(platform::StdDev(x.data(), 8), 2);
    EXPECT_EQ(platform::Min(x.data(), 8), 2);
    EXPECT_EQ(platform::Max(x.data(), 8), 9);
    const std::vector<float> xf(x.begin(), x.end());
    EXPECT_FLOAT_EQ(platform::StdDev(xf.data(), 8), 2.0f);
    const std::vector<double> d = {1, 2, 3, 6};
    EXPECT_DOUBLE_EQ(platform::Mean(d.data(), 4), 3.0);
    EXPECT_EQ(platform::StdDev(x.data(), 0), 0);
    std::vector<float> l = {100.0f, 0.001f};
    platform::Log10InPlace(l.data(), 2);
    EXPECT_FLOAT_EQ(l[0], 2.0f);
    EXPECT_FLOAT_EQ(l[1], -3.0f);
}

TEST(DspTransforms, FftRoundTripsAndPolar)
{
    platform::Fft<float> fft(6);
    platform::Fft<double> fftd(5);
    ASSERT_EQ(fft.Size(), 64);
    std::vector<std::complex<float>> x(64), X(64), back(64);
    for (int k = 0; k < 64; ++k) x[k] = {std::cos(2 * std::numbers::pi_v<float> * 5 * k / 64), 0.0f};
    fft.Forward(x.data(), X.data());
    EXPECT_NEAR(std::abs(X[5]), 32.0f, 1e-3);
    EXPECT_NEAR(std::abs(X[59]), 32.0f, 1e-3);
    EXPECT_NEAR(std::abs(X[6]), 0.0f, 1e-3);
    fft.Inverse(X.data(), back.data());
    for (int k = 0; k < 64; ++k) EXPECT_NEAR(std::abs(back[k] - x[k]), 0.0f, 1e-5);
    back = X;
    fft.Inverse(back.data(), back.data());  // in place
    for (int k = 0; k < 64; ++k) EXPECT_NEAR(std::abs(back[k] - x[k]), 0.0f, 1e-5);

    std::vector<double> r(32), rb(32);
    for (int k = 0; k < 32; ++k) r[k] = k % 3;
    std::vector<std::complex<double>> R(17);
    fftd.RealForward(r.data(), R.data());
    EXPECT_NEAR(R[0].real(), 31.0, 1e-9);
    fftd.RealInverse(R.data(), rb.data());
    for (int k = 0; k < 32; ++k) EXPECT_NEAR(rb[k], r[k], 1e-12);

    const std::vector<float> re = {3, 0, -1}, im = {4, 2, 0};
    std::vector<float> mag(3), ph(3), re2(3), im2(3);
    platform::CartToPolar(re.data(), im.data(), mag.data(), ph.data(), 3);
    EXPECT_FLOAT_EQ(mag[0], 5.0f);
    EXPECT_FLOAT_EQ(ph[1], std::numbers::pi_v<float> / 2);
    platform::PolarToCart(mag.data(), ph.data(), re2.data(), im2.data(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(re2[k], re[k], 1e-5);
        EXPECT_NEAR(im2[k], im[k], 1e-5);
    }
}

TEST(DspVectors, ResamplingComplexAndHann)
{
    const std::vector<std::int16_t> src = {1, 2, 3, 4, 5, 6};
    std::vector<std::int16_t> odd(3), up(6);
    platform::DownSample2(src.data(), 6, odd.data(), 1);
    EXPECT_EQ(odd, (std::vector<std::int16_t>{2, 4, 6}));
    platform::UpSample2(odd.data(), 3, up.data(), 1);
    EXPECT_EQ(up, (std::vector<std::int16_t>{0, 2, 0, 4, 0, 6}));
    std::vector<platform::Complex16> c(3), f(3);
    const std::vector<std::int16_t> im = {-32768, 1, 2};
    platform::RealToComplex(odd.data(), im.data(), c.data(), 3);
    platform::ConjFlip(c.data(), f.data(), 3);
    EXPECT_EQ(f[0], platform::Complex16(6, -2));
    EXPECT_EQ(f[2], platform::Complex16(2, 32767));
    std::vector<std::int16_t> w(5, 32767);
    platform::WinHann(w.data(), 5);
    const std::vector<int> want = {0, 16384, 32767, 16384, 0};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(w[k], want[k], 1) << k;
}

}  // namespace

// The FFT form against the plain sums: output counts and filter lengths
// around the transform size (a window one sample short of, exactly at and one
// past a power of two), one-tap and longest filters, several filters on one
// window, a filter replaced, successive windows, and a filter never set.
TEST(DspFftCorrelator, MatchesDirectSums)
{
    struct Case {
        int outCount, maxTaps;
        std::vector<int> taps;
    };
    const Case cases[] = {
        {1, 1, {1}},
        {1, 500, {1, 2, 499, 500}},
        {7, 3, {1, 2, 3}},
        {1176, 500, {1, 2, 159, 160, 238, 500}},
        {1549, 500, {1, 500}},  // window 2048: the transform size exactly
        {1550, 500, {500}},     // window 2049: the next size
        {1548, 500, {17, 500}},
        {300, 1749, {1749, 1000}},
        {4096, 64, {63, 64}},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-1, 1);
    for (const Case& c : cases) {
        const int filters = static_cast<int>(c.taps.size());
        platform::FftCorrelator fft(c.outCount, c.maxTaps, filters + 1);
        EXPECT_GE(fft.Size(), c.outCount + c.maxTaps - 1);
        EXPECT_LT(fft.Size(), 2 * (c.outCount + c.maxTaps - 1));
        std::vector<std::vector<float>> g(filters);
        for (int f = 0; f < filters; ++f) {
            // A first filter that the second SetFilter must replace wholly.
            std::vector<float> old(c.maxTaps, 5.0f);
            fft.SetFilter(f, old.data(), c.maxTaps);
            g[f].resize(c.taps[f]);
            for (auto& v : g[f]) v = d(rng);
            fft.SetFilter(f, g[f].data(), c.taps[f]);
            EXPECT_EQ(fft.FilterTaps(f), c.taps[f]);
        }
        EXPECT_EQ(fft.FilterTaps(filters), 0);
        for (int window = 0; window < 2; ++window) {
            // The input ends where the correlator may read (the sanitizer
            // build catches a read past it).
            std::vector<float> x(c.outCount + c.maxTaps - 1);
            for (auto& v : x) v = d(rng);
            fft.Transform(x.data());
            for (int f = 0; f < filters; ++f) {
                std::vector<float> out(c.outCount + 2, 7.0f);
                fft.Correlate(f, out.data() + 1);
                for (int j = 0; j < c.outCount; ++j) {
                    double ref = 0;
                    for (int m = 0; m < c.taps[f]; ++m) ref += double(g[f][m]) * x[j + m];
                    ASSERT_NEAR(out[j + 1], ref, 2e-5 * c.taps[f])
                        << c.outCount << " " << c.maxTaps << " " << c.taps[f] << " " << j;
                }
                EXPECT_EQ(out.front(), 7.0f);
                EXPECT_EQ(out.back(), 7.0f);
            }
            std::vector<float> none(c.outCount, 7.0f);
            fft.Correlate(filters, none.data());
            for (float v : none) ASSERT_EQ(v, 0.0f);
        }
    }
}

TEST(DspFftCorrelator, ChosenOnlyForLongFiltersAndNeverWhenForcedDirect)
{
    for (platform::KernelPath path : platform::AvailableKernelPaths()) {
        ASSERT_TRUE(platform::ForceKernelPath(path));
        EXPECT_FALSE(platform::FftCorrelationPays(8, 1176)) << platform::KernelPathName(path);
        EXPECT_TRUE(platform::FftCorrelationPays(500, 1176)) << platform::KernelPathName(path);
        EXPECT_FALSE(platform::FftCorrelationPays(500, 16)) << platform::KernelPathName(path);
        platform::ForceDirectCorrelation(true);
        EXPECT_FALSE(platform::FftCorrelationPays(500, 1176));
        platform::ForceDirectCorrelation(false);
    }
    platform::ClearForcedKernelPath();
}

TEST(DspKernelPaths, ScaleAccumulateOnEveryPath)
{
    for (platform::KernelPath path : platform::AvailableKernelPaths()) {
        ASSERT_TRUE(platform::ForceKernelPath(path));
        for (int n : {1, 7, 8, 15, 16, 17, 1176}) {
            std::vector<float> band(n + 2), sum(n + 2);
            for (int j = 0; j < n + 2; ++j) {
                band[j] = 3.0f * j - 7.0f;
                sum[j] = 0.5f * j;
            }
            const std::vector<float> band0 = band, sum0 = sum;
            platform::ScaleAccumulate(0.37f, band.data() + 1, sum.data() + 1, n);
            for (int j = 1; j <= n; ++j) {
                ASSERT_FLOAT_EQ(band[j], band0[j] * 0.37f) << platform::KernelPathName(path) << " " << n;
                ASSERT_FLOAT_EQ(sum[j], sum0[j] + band0[j] * 0.37f);
            }
            EXPECT_EQ(band[0], band0[0]);
            EXPECT_EQ(band[n + 1], band0[n + 1]);
            EXPECT_EQ(sum[n + 1], sum0[n + 1]);
        }
    }
    platform::ClearForcedKernelPath();
}
