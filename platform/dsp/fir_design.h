#pragma once
// Windowed-sinc FIR design. Cut-offs are relative to the sample rate
// (cut-off / rate, 0..0.5). With normalise set the taps are scaled to unity
// gain in the pass band (at 0 Hz for a lowpass, at the Nyquist frequency for
// a highpass, at the band centre for a bandpass).

namespace platform {

// Window types by their numbers 0..4.
enum FirWindow : int {
    FirWindowRectangular = 0,
    FirWindowBartlett = 1,
    FirWindowBlackman = 2,  // the "optimal" three-term Blackman
    FirWindowHamming = 3,
    FirWindowHann = 4,
};

// Each returns false (taps untouched) for a count below 1, a null pointer or
// cut-offs outside 0..0.5; an unknown window type is taken as rectangular.
bool FirLowpass(double cutoff, double* taps, int count, int window, bool normalise);
bool FirHighpass(double cutoff, double* taps, int count, int window, bool normalise);
bool FirBandpass(double low, double high, double* taps, int count, int window, bool normalise);

// The window value k of a count-point window (used by the designers).
double FirWindowValue(int window, int k, int count);

}  // namespace platform
