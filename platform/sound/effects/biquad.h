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
    // Runs a cascade of stereo sections over one block, section after
    // section, with the same result as calling Process on each in turn; the
    // sections' recursions overlap instead of waiting on each other.
    static void ProcessStereoCascade(Biquad* const* sections, int count, float* interleaved,
                                     int frames) noexcept;
    // The same with a given kernel (for tests); one the processor lacks
    // falls back to the next simpler one.
    enum class Kernel { Portable, Avx2, Avx512, Best };
    static void ProcessStereoCascade(Kernel kernel, Biquad* const* sections, int count,
                                     float* interleaved, int frames) noexcept;
    int Channels() const noexcept { return static_cast<int>(state_.size()); }
    // Lets a silent tail end at zero instead of lingering in tiny numbers.
    void Settle() noexcept;

private:
    template <int N>
    static void CascadeGroup(Biquad* const* sections, float* interleaved, int frames) noexcept;
    template <int G>
    static void CascadeWavefront512(Biquad* const* sections, int count, float* interleaved,
                                    int frames) noexcept;
    template <int K>
    static void CascadeWavefront(Biquad* const* sections, bool odd, float* interleaved,
                                 int frames) noexcept;

    struct State {
        double z1 = 0.0, z2 = 0.0;
    };
    Coefficients c_;
    std::vector<State> state_;
};

} // namespace platform
