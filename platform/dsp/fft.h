#pragma once
// Fast Fourier transforms of one fixed order, planned once at construction
// (FFTW, single or double precision). Execute never allocates and never plans,
// so it is safe per block. Forward has the sign -1, inverse +1; the inverse
// scales by 1 / size so that a round trip gives the input back.

#include <complex>
#include <memory>

namespace platform {

template <typename Real>
class Fft {
public:
    using Complex = std::complex<Real>;

    // size = 2^order, order 0..24.
    explicit Fft(int order);
    ~Fft();
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    int Size() const { return size_; }

    // Complex transforms; in and out may be the same array (size elements).
    void Forward(const Complex* in, Complex* out);
    void Inverse(const Complex* in, Complex* out);
    // Real transforms: size reals <-> size / 2 + 1 complex bins (the
    // conjugate-symmetric half). RealInverse leaves the input bins intact.
    void RealForward(const Real* in, Complex* out);
    void RealInverse(const Complex* in, Real* out);

private:
    struct Plans;
    int size_;
    std::unique_ptr<Plans> plans_;
};

extern template class Fft<float>;
extern template class Fft<double>;

}  // namespace platform
