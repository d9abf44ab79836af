#pragma once
// Second-order filter section (transposed direct form II, double state) for
// interleaved audio, with the usual audio designs (bilinear transform).

#include <vector>

namespace platform {

class Biquad {
public:
    struct Coefficients {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    // Peaking equalizer: `gainDb` at `centre`, half of it (in dB) at the
    // edges of a band `octaves` wide.
    static Coefficients Peaking(double sampleRate, double centre, double octaves,
                                double gainDb) noexcept;
    static Coefficients LowPass(double sampleRate, double cutoff, double q) noexcept;
    // Band pass with 0 dB at the centre.
    static Coefficients BandPass(double sampleRate, double centre, double q) noexcept;

    // Owner thread: one state per channel.
    void Resize(int channels);
    void SetCoefficients(const Coefficients& c) noexcept { c_ = c; }
    void Reset() noexcept;

    double Step(double x, int channel) noexcept
    {
        State& s = state_[channel];
        const double y = c_.b0 * x + s.z1;
        s.z1 = c_.b1 * x - c_.a1 * y + s.z2;
        s.z2 = c_.b2 * x - c_.a2 * y;
        return y;
    }
    void Process(float* interleaved, int frames) noexcept;
    // Lets a silent tail end at zero instead of lingering in tiny numbers.
    void Settle() noexcept;

private:
    struct State {
        double z1 = 0.0, z2 = 0.0;
    };
    Coefficients c_;
    std::vector<State> state_;
};

} // namespace platform
