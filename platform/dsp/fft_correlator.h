#pragma once
// The long filters' correlation through the FFT (overlap-save): the same
// sums as CorrelateValid, out[j] = sum over m < tapCount of g[m] * x[j + m],
// for several filters on one input window. The caller's window holds the
// previous block's last samples ahead of the new block (the overlap); one
// forward transform of the window serves every filter, and each filter costs
// a spectrum product and an inverse transform. The results differ from the
// direct sums only by float rounding.
//
// Plans are made once per size with FFTW's measuring planner on aligned
// buffers and kept for the process; construction and SetFilter allocate and
// may plan, Transform and Correlate never do.

#include <memory>

namespace platform {

class FftCorrelator {
public:
    // outCount outputs per call from filters of 1..maxTaps taps; room for
    // `filters` filters.
    FftCorrelator(int outCount, int maxTaps, int filters);
    ~FftCorrelator();
    FftCorrelator(const FftCorrelator&) = delete;
    FftCorrelator& operator=(const FftCorrelator&) = delete;

    int OutCount() const { return outCount_; }
    int MaxTaps() const { return maxTaps_; }
    int Size() const { return size_; }

    // Filter `index` becomes g (tapCount taps, clamped to 1..maxTaps, in
    // CorrelateValid's order).
    void SetFilter(int index, const float* g, int tapCount);
    int FilterTaps(int index) const;

    // Takes the input window: outCount + maxTaps - 1 samples of x (a filter
    // of T taps uses the first outCount + T - 1).
    void Transform(const float* x);
    // out (outCount values) = the filter's correlation with the last window.
    void Correlate(int index, float* out);

private:
    struct State;
    int outCount_;
    int maxTaps_;
    int size_;
    std::unique_ptr<State> state_;
};

// Whether the FFT form beats the direct kernels of the active path for a
// filter of tapCount taps over blocks of outCount outputs (crossovers
// measured by bench/filter_bank_bench). Always false while direct
// correlation is forced (tests, benchmarks).
bool FftCorrelationPays(int tapCount, int outCount);
// How many such filters on one window it takes to pay for the window's own
// forward transform: fewer, and every filter is better off direct.
int FftCorrelationMinFilters();
void ForceDirectCorrelation(bool on);

}  // namespace platform
