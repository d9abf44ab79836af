/*
 * Wraps FFTW's one-dimensional transforms for float and double behind one template. The
 * constructor makes six plans on scratch arrays, and the transform methods run those plans on the
 * caller's arrays. Creating and destroying plans goes through one process-wide lock, while
 * executing takes none, because FFTW's execute calls are thread-safe and its planner is not.
 * Forward results are left unscaled; the inverses divide by the size.
 */
#include "platform/dsp/fft.h"
#include "platform/dsp/fftw_planner.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace platform {

// One mutex serves both precisions. As a function-local static it is built on first use, so
// planning during static initialisation finds it ready.
std::mutex& FftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

template <typename Real> struct FftwApi;

// Plans are made on scratch arrays but run on others, and FFTW_UNALIGNED lifts the demand that
// both have the same alignment.
template <> struct FftwApi<float> {
    using Plan = fftwf_plan;
    using Cplx = fftwf_complex;
    static Plan Dft(int n, Cplx* i, Cplx* o, int sign) { return fftwf_plan_dft_1d(n, i, o, sign, FFTW_ESTIMATE | FFTW_UNALIGNED); }
    static Plan R2c(int n, float* i, Cplx* o) { return fftwf_plan_dft_r2c_1d(n, i, o, FFTW_ESTIMATE | FFTW_UNALIGNED); }
    // A complex-to-real transform may destroy its input by default; FFTW_PRESERVE_INPUT is what
    // keeps RealInverse's const input intact.
    static Plan C2r(int n, Cplx* i, float* o) { return fftwf_plan_dft_c2r_1d(n, i, o, FFTW_ESTIMATE | FFTW_UNALIGNED | FFTW_PRESERVE_INPUT); }
    static void ExecDft(Plan p, Cplx* i, Cplx* o) { fftwf_execute_dft(p, i, o); }
    static void ExecR2c(Plan p, float* i, Cplx* o) { fftwf_execute_dft_r2c(p, i, o); }
    static void ExecC2r(Plan p, Cplx* i, float* o) { fftwf_execute_dft_c2r(p, i, o); }
    static void Destroy(Plan p) { if (p) fftwf_destroy_plan(p); }
};

template <> struct FftwApi<double> {
    using Plan = fftw_plan;
    using Cplx = fftw_complex;
    static Plan Dft(int n, Cplx* i, Cplx* o, int sign) { return fftw_plan_dft_1d(n, i, o, sign, FFTW_ESTIMATE | FFTW_UNALIGNED); }
    static Plan R2c(int n, double* i, Cplx* o) { return fftw_plan_dft_r2c_1d(n, i, o, FFTW_ESTIMATE | FFTW_UNALIGNED); }
    static Plan C2r(int n, Cplx* i, double* o) { return fftw_plan_dft_c2r_1d(n, i, o, FFTW_ESTIMATE | FFTW_UNALIGNED | FFTW_PRESERVE_INPUT); }
    static void ExecDft(Plan p, Cplx* i, Cplx* o) { fftw_execute_dft(p, i, o); }
    static void ExecR2c(Plan p, double* i, Cplx* o) { fftw_execute_dft_r2c(p, i, o); }
    static void ExecC2r(Plan p, Cplx* i, double* o) { fftw_execute_dft_c2r(p, i, o); }
    static void Destroy(Plan p) { if (p) fftw_destroy_plan(p); }
};
}  // namespace

template <typename Real>
struct Fft<Real>::Plans {
    using Api = FftwApi<Real>;
    // FFTW requires a plan to run in place exactly when it was planned that way, hence an Out and
    // an In plan for each complex direction.
    typename Api::Plan forwardOut{}, forwardIn{}, inverseOut{}, inverseIn{}, r2c{}, c2r{};
};

// An order outside 0 to 24 is clamped, not rejected: -1 gives size 1 and 30 gives 16777216.
template <typename Real>
Fft<Real>::Fft(int order) : size_(1 << std::clamp(order, 0, 24)), plans_(std::make_unique<Plans>())
{
    using Api = FftwApi<Real>;
    using Cplx = typename Api::Cplx;
    // Planning with ESTIMATE does not touch the arrays' contents.
    std::vector<Complex> a(size_), b(size_);
    std::vector<Real> r(size_);
    // std::complex is laid out as two consecutive reals, as FFTW's complex type is, so the cast
    // needs no copy.
    auto* ca = reinterpret_cast<Cplx*>(a.data());
    auto* cb = reinterpret_cast<Cplx*>(b.data());
    std::lock_guard lock(FftwPlannerLock());
    plans_->forwardOut = Api::Dft(size_, ca, cb, FFTW_FORWARD);
    plans_->forwardIn = Api::Dft(size_, ca, ca, FFTW_FORWARD);
    plans_->inverseOut = Api::Dft(size_, ca, cb, FFTW_BACKWARD);
    plans_->inverseIn = Api::Dft(size_, ca, ca, FFTW_BACKWARD);
    plans_->r2c = Api::R2c(size_, r.data(), ca);
    plans_->c2r = Api::C2r(size_, ca, r.data());
    if (!plans_->forwardOut || !plans_->forwardIn || !plans_->inverseOut || !plans_->inverseIn ||
        !plans_->r2c || !plans_->c2r)
        throw std::runtime_error("FFT planning failed");
}

template <typename Real>
Fft<Real>::~Fft()
{
    using Api = FftwApi<Real>;
    // Destroying a plan touches the planner's shared state too, so it needs the same lock as
    // planning.
    std::lock_guard lock(FftwPlannerLock());
    Api::Destroy(plans_->forwardOut);
    Api::Destroy(plans_->forwardIn);
    Api::Destroy(plans_->inverseOut);
    Api::Destroy(plans_->inverseIn);
    Api::Destroy(plans_->r2c);
    Api::Destroy(plans_->c2r);
}

template <typename Real>
void Fft<Real>::Forward(const Complex* in, Complex* out)
{
    using Api = FftwApi<Real>;
    auto* i = reinterpret_cast<typename Api::Cplx*>(const_cast<Complex*>(in));
    auto* o = reinterpret_cast<typename Api::Cplx*>(out);
    // Only identical pointers count as in place; arrays that partly overlap suit neither plan.
    Api::ExecDft(in == out ? plans_->forwardIn : plans_->forwardOut, i, o);
}

template <typename Real>
void Fft<Real>::Inverse(const Complex* in, Complex* out)
{
    using Api = FftwApi<Real>;
    auto* i = reinterpret_cast<typename Api::Cplx*>(const_cast<Complex*>(in));
    auto* o = reinterpret_cast<typename Api::Cplx*>(out);
    Api::ExecDft(in == out ? plans_->inverseIn : plans_->inverseOut, i, o);
    // FFTW leaves out the 1 / size factor. With size 4, input 1, 1, 1, 1 goes forward to 4, 0, 0,
    // 0 and comes back as 4, 4, 4, 4; times 0.25 that is the input again.
    const Real scale = Real(1) / size_;
    for (int k = 0; k < size_; ++k) out[k] *= scale;
}

template <typename Real>
void Fft<Real>::RealForward(const Real* in, Complex* out)
{
    using Api = FftwApi<Real>;
    // The real plans were made with separate arrays, so in and out must not share memory here or
    // in RealInverse.
    Api::ExecR2c(plans_->r2c, const_cast<Real*>(in), reinterpret_cast<typename Api::Cplx*>(out));
}

template <typename Real>
void Fft<Real>::RealInverse(const Complex* in, Real* out)
{
    using Api = FftwApi<Real>;
    Api::ExecC2r(plans_->c2r, reinterpret_cast<typename Api::Cplx*>(const_cast<Complex*>(in)), out);
    const Real scale = Real(1) / size_;
    for (int k = 0; k < size_; ++k) out[k] *= scale;
}

// These match the extern template declarations in fft.h; another precision would also need its own
// FftwApi specialisation.
template class Fft<float>;
template class Fft<double>;

}  // namespace platform
