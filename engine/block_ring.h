#pragma once
// Two-block accumulator of band-group sums for a deck scope, and the triggered
// 100-point trace cut from it.

#include <cstdint>

class CDaxBlockRing {
public:
    static constexpr int kBlockSamples = 1176;
    static constexpr int kTracePoints = 100;
    static constexpr int kSlots = 2;

    CDaxBlockRing();

    void AddShortBlock(const std::int16_t* samples);  // saturating add
    void AddFloatBlock(const float* samples);
    void AdvanceShort();
    void AdvanceFloat();
    void Clear();

    // Trace with scale s (the deck passes q^(k+1) for group k); the trigger
    // search runs while g_scopeTriggerOn is set.
    void TraceShortToDouble(double scale);
    void TraceShortToInt(double scale);
    void TraceFloatToDouble(double scale);
    void TraceFloatToInt(double scale);

    const double* GetTraceDouble() const { return traceDouble_; }
    const std::int32_t* GetTraceInt() const { return traceInt_; }
    int GetCurrentSlot() const { return currentSlot_; }

    // Stride and trigger for a scale, exposed for the tests.
    int Stride(double scale) const;

private:
    template <class T> void FindTrigger(const T (*slots)[kBlockSamples], int& slot, int& t) const;
    template <class T, class Out> void Trace(const T (*slots)[kBlockSamples], double scale, Out* out);

    double traceDouble_[kTracePoints] = {};
    std::int32_t traceInt_[kTracePoints] = {};
    float rate_ = 44100.0f;
    float floatSlots_[kSlots][kBlockSamples] = {};
    std::int32_t slotCount_ = kSlots;
    std::int16_t shortSlots_[kSlots][kBlockSamples] = {};
    std::int32_t currentSlot_ = 0;
};
