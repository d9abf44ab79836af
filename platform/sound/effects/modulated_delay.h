#pragma once
// The delay line that chorus and flanger share: a short delay swept by a
// low-frequency oscillator, fed back into itself and mixed with the dry
// signal. The delay swings between delay x (1 - depth) and delay x
// (1 + depth); odd channels run the oscillator shifted by the phase.

#include <cstdint>
#include <vector>

namespace platform {

class ModulatedDelay {
public:
    struct Settings {
        double wet = 0.5;         // 0..1
        double depth = 0.1;       // 0..1
        double feedback = 0.0;    // -0.99..0.99
        double frequencyHz = 1.0; // oscillator rate
        bool sine = true;         // else triangle
        double delayMs = 10.0;    // centre of the sweep
        double phaseTurns = 0.0;  // odd channels' oscillator offset, in turns
    };

    // Owner thread: room for the longest sweep of a centre of `maxDelayMs`.
    void Prepare(int sampleRate, int channels, double maxDelayMs);
    void Configure(const Settings& s) noexcept;
    void Reset() noexcept;
    void Process(float* interleaved, int frames) noexcept;

private:
    double Oscillator(double turns) const noexcept;

    int sampleRate_ = 44100;
    int channels_ = 2;
    std::vector<float> lines_; // one ring per channel, each mask_ + 1 long
    std::size_t mask_ = 0;
    std::size_t write_ = 0;
    double phase_ = 0.0; // turns, 0..1
    double phaseStep_ = 0.0;
    double centreSamples_ = 0.0;
    double depth_ = 0.0;
    double wet_ = 0.5;
    double feedback_ = 0.0;
    double phaseOffset_ = 0.0;
    bool sine_ = true;
};

} // namespace platform
