// The banks' own response curves against the response measured by passing
// white noise through them (cross spectrum over input spectrum, FFTW).
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"
#include "platform/dsp/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kOrder = 14;
constexpr int kSize = 1 << kOrder;
constexpr int kBlocks = 160;

// |H| in dB on the bins of a kSize transform, from noise through one band.
// delay: how many samples the bank's output lags its input besides the
// filter's own linear phase (it filters from a window that starts 499
// samples back).
template <class Bank>
std::vector<double> MeasuredDb(Bank& bank, int delay)
{
    using S = typename Bank::Sample;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> d(-9000, 9000);
    const int n = kBlocks * Bank::kBlockSamples;
    std::vector<double> in(n), out(n);
    std::vector<S> block(Bank::kBlockSamples);
    bool clip = false;
    for (int b = 0; b < kBlocks; ++b) {
        for (int j = 0; j < Bank::kBlockSamples; ++j) {
            block[j] = static_cast<S>(d(rng));
            in[b * Bank::kBlockSamples + j] = block[j];
        }
        bank.Process(block.data(), true, false, clip);
        for (int j = 0; j < Bank::kBlockSamples; ++j) out[b * Bank::kBlockSamples + j] = block[j];
    }
    // Welch: Hann-windowed segments, half overlapping, after the first block
    // (the bank's history starts silent).
    platform::Fft<double> fft(kOrder);
    std::vector<std::complex<double>> sxy(kSize / 2 + 1), x(kSize / 2 + 1), y(kSize / 2 + 1);
    std::vector<double> sxx(kSize / 2 + 1), segIn(kSize), segOut(kSize);
    for (int start = Bank::kBlockSamples + delay; start + kSize <= n; start += kSize / 2) {
        for (int i = 0; i < kSize; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979 * i / kSize);
            segIn[i] = w * in[start + i - delay];
            segOut[i] = w * out[start + i];
        }
        fft.RealForward(segIn.data(), x.data());
        fft.RealForward(segOut.data(), y.data());
        for (int k = 0; k <= kSize / 2; ++k) {
            sxy[k] += y[k] * std::conj(x[k]);
            sxx[k] += std::norm(x[k]);
        }
    }
    std::vector<double> db(kSize / 2 + 1);
    for (int k = 0; k <= kSize / 2; ++k) db[k] = 20.0 * std::log10(std::abs(sxy[k]) / sxx[k] + 1e-12);
    return db;
}

template <class Bank>
void CheckBands(int bands)
{
    float curve[Bank::kResponsePoints];
    for (int solo = 0; solo < bands; ++solo) {
        SCOPED_TRACE(testing::Message() << bands << " bands, band " << solo);
        auto bank = std::make_unique<Bank>();
        bank->SetWindow("Hanning");
        bank->SetBandCount(bands);
        for (int b = 0; b < bands; ++b) bank->SetBandGain(b, b == solo ? 1.0f : 0.0f);
        bank->GetBandResponse(solo, curve);
        const auto measured = MeasuredDb(*bank, 499 - (bank->GetBandTaps(solo) - 1));
        int compared = 0;
        for (int i = 0; i < Bank::kResponsePoints; ++i) {
            const double f = bank->GetAxisStart() * std::pow(bank->GetAxisRatio(), i + 1);
            const double expected = curve[i] - 96.33;
            // Where the band passes: far down the measurement is noise.
            if (expected < -20.0 || f >= 0.5 * 44100.0) continue;
            // Between bins, on the steep edges: interpolated in dB.
            const double bin = f * kSize / 44100.0;
            const int k = static_cast<int>(bin);
            const double at = measured[k] + (bin - k) * (measured[k + 1] - measured[k]);
            EXPECT_NEAR(at, expected, 0.5) << "point " << i << " at " << f << " Hz";
            ++compared;
        }
        EXPECT_GT(compared, 5);
    }
}

TEST(FilterBankResponse, FloatBankMeasuresAsItsCurve)
{
    CheckBands<CDaxFilterBankF>(3);
    CheckBands<CDaxFilterBankF>(12);
}

TEST(FilterBankResponse, Int16BankMeasuresAsItsCurve)
{
    CheckBands<CDaxFilterBank>(3);
    CheckBands<CDaxFilterBank>(12);
}

}  // namespace
