#include "platform/dsp/fft_correlator.h"

#include "platform/dsp/convolution.h"
#include "platform/dsp/fftw_planner.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace platform {
namespace {

struct RealPlans {
    fftwf_plan forward = nullptr;  // size reals -> size / 2 + 1 bins
    fftwf_plan inverse = nullptr;  // bins -> reals, unscaled
};

// One pair of measured plans per size, kept for the process (the map is
// never freed, so the plans stay reachable). Execution on other arrays of
// fftwf_malloc's alignment is what FFTW's new-array interface allows.
const RealPlans& PlansFor(int size)
{
    static auto* plans = new std::map<int, RealPlans>;
    std::lock_guard lock(FftwPlannerLock());
    auto it = plans->find(size);
    if (it != plans->end()) return it->second;
    // Measuring overwrites the arrays: scratch ones, freed afterwards.
    float* reals = static_cast<float*>(fftwf_malloc(sizeof(float) * size));
    auto* bins = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (size / 2 + 1)));
    if (!reals || !bins) throw std::bad_alloc();
    // A bounded measuring time: the first long filter must not stall for long.
    fftwf_set_timelimit(0.1);
    RealPlans p;
    p.forward = fftwf_plan_dft_r2c_1d(size, reals, bins, FFTW_MEASURE);
    p.inverse = fftwf_plan_dft_c2r_1d(size, bins, reals, FFTW_MEASURE);
    fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
    fftwf_free(reals);
    fftwf_free(bins);
    if (!p.forward || !p.inverse) throw std::bad_alloc();
    return plans->emplace(size, p).first->second;
}

template <class T>
struct FftwBuffer {
    T* data = nullptr;
    explicit FftwBuffer(std::size_t n) : data(static_cast<T*>(fftwf_malloc(sizeof(T) * n)))
    {
        if (!data) throw std::bad_alloc();
        std::memset(static_cast<void*>(data), 0, sizeof(T) * n);
    }
    ~FftwBuffer() { fftwf_free(data); }
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;
};

// out = x * g over `bins` interleaved complex values (g holds the filter's
// conjugate spectrum, already scaled by 1 / size).
__attribute__((target_clones("avx2", "default"))) void MultiplySpectra(const float* __restrict x,
                                                                          const float* __restrict g,
                                                                          float* __restrict out, int bins)
{
    for (int k = 0; k < bins; ++k) {
        const float xr = x[2 * k], xi = x[2 * k + 1], gr = g[2 * k], gi = g[2 * k + 1];
        out[2 * k] = xr * gr - xi * gi;
        out[2 * k + 1] = xr * gi + xi * gr;
    }
}

std::atomic<bool> g_forceDirect{false};

}  // namespace

struct FftCorrelator::State {
    State(int size, int filters)
        : plans(PlansFor(size)),
          stride((size / 2 + 1 + 7) / 8 * 8),
          reals(size),
          input(size / 2 + 1),
          product(size / 2 + 1),
          spectra(static_cast<std::size_t>(filters) * stride),
          taps(filters, 0)
    {
    }
    fftwf_complex* Spectrum(int index) { return spectra.data + static_cast<std::size_t>(index) * stride; }
    const RealPlans& plans;
    // Bins from one filter's spectrum to the next: a multiple of 64 bytes, so
    // that every spectrum has the alignment the plans were made for.
    std::size_t stride;
    FftwBuffer<float> reals;
    FftwBuffer<fftwf_complex> input;
    FftwBuffer<fftwf_complex> product;
    FftwBuffer<fftwf_complex> spectra;  // one filter's bins after another
    std::vector<int> taps;
};

FftCorrelator::FftCorrelator(int outCount, int maxTaps, int filters)
    : outCount_(std::max(1, outCount)), maxTaps_(std::max(1, maxTaps))
{
    // No circular wrap for any output: the window fits the transform.
    const int window = outCount_ + maxTaps_ - 1;
    size_ = 1;
    while (size_ < window) size_ *= 2;
    state_ = std::make_unique<State>(size_, std::max(1, filters));
}

FftCorrelator::~FftCorrelator() = default;

void FftCorrelator::SetFilter(int index, const float* g, int tapCount)
{
    if (index < 0 || index >= static_cast<int>(state_->taps.size())) return;
    tapCount = std::clamp(tapCount, 1, maxTaps_);
    const int bins = size_ / 2 + 1;
    float* reals = state_->reals.data;
    std::fill(reals, reals + size_, 0.0f);
    std::copy(g, g + tapCount, reals);
    fftwf_complex* spectrum = state_->Spectrum(index);
    fftwf_execute_dft_r2c(state_->plans.forward, reals, spectrum);
    // Correlation is the product with the conjugate spectrum; the inverse
    // transform's factor size is taken out here once.
    const float scale = 1.0f / static_cast<float>(size_);
    for (int k = 0; k < bins; ++k) {
        spectrum[k][0] *= scale;
        spectrum[k][1] *= -scale;
    }
    state_->taps[index] = tapCount;
}

int FftCorrelator::FilterTaps(int index) const
{
    return index >= 0 && index < static_cast<int>(state_->taps.size()) ? state_->taps[index] : 0;
}

void FftCorrelator::Transform(const float* x)
{
    float* reals = state_->reals.data;
    const int window = outCount_ + maxTaps_ - 1;
    std::copy(x, x + window, reals);
    std::fill(reals + window, reals + size_, 0.0f);
    fftwf_execute_dft_r2c(state_->plans.forward, reals, state_->input.data);
}

void FftCorrelator::Correlate(int index, float* out)
{
    if (FilterTaps(index) == 0) {
        std::fill(out, out + outCount_, 0.0f);
        return;
    }
    const int bins = size_ / 2 + 1;
    const fftwf_complex* spectrum = state_->Spectrum(index);
    MultiplySpectra(&state_->input.data[0][0], &spectrum[0][0], &state_->product.data[0][0], bins);
    // The complex-to-real transform may overwrite the product (scratch).
    fftwf_execute_dft_c2r(state_->plans.inverse, state_->product.data, state_->reals.data);
    std::copy(state_->reals.data, state_->reals.data + outCount_, out);
}

bool FftCorrelationPays(int tapCount, int outCount)
{
    if (g_forceDirect.load(std::memory_order_relaxed) || outCount < 256) return false;
    // Crossovers in taps for blocks of about a thousand outputs, a little
    // above where one band's product and inverse transform cost what the
    // direct kernel does (the window's forward transform comes on top, once).
    switch (ActiveKernelPath()) {
    case KernelPath::Avx512: return tapCount >= 400;
    case KernelPath::Avx2: return tapCount >= 192;
    default: return tapCount >= 24;
    }
}

int FftCorrelationMinFilters()
{
    // Against the widest kernels a long filter gains a few microseconds, and
    // the transform costs about as much as one filter's inverse.
    return ActiveKernelPath() == KernelPath::Avx512 ? 4 : 1;
}

void ForceDirectCorrelation(bool on) { g_forceDirect.store(on); }

}  // namespace platform
