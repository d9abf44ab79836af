/*
 * Sums sample blocks into the current slot of a small ring and cuts a 100-point trace from the
 * slots, read oldest first. The adds accumulate until an Advance call moves on to the next slot.
 * The short and float slots share currentSlot_, and their traces share the two output arrays, so a
 * later trace of the same output type replaces the earlier one.
 */
#include "engine/block_ring.h"

#include "core/app_globals.h"
#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kMinStride = 1;
constexpr int kMaxStride = 11;
constexpr int kLookBack = 4;  // samples of the previous slot a trigger may start in

double ToDouble(std::int16_t v) { return v; }
double ToDouble(float v) { return v; }
std::int32_t ToInt(std::int16_t v) { return v; }
// A plain cast of a float outside the int32 range would be undefined.
std::int32_t ToInt(float v) { return platform::SaturateToInt32(v); }
}  // namespace

CDaxBlockRing::CDaxBlockRing()
{
    Clear();
}

void CDaxBlockRing::AddShortBlock(const std::int16_t* samples)
{
    platform::Add(samples, shortSlots_[currentSlot_], kBlockSamples);
}

void CDaxBlockRing::AddFloatBlock(const float* samples)
{
    platform::Add(samples, floatSlots_[currentSlot_], kBlockSamples);
}

void CDaxBlockRing::AdvanceShort()
{
    // The next slot holds the oldest block and must be zeroed, since the adds sum onto what is
    // there. A trace taken right after this sees silence as its newest block.
    currentSlot_ = (currentSlot_ + 1) % slotCount_;
    platform::Zero(shortSlots_[currentSlot_], kBlockSamples);
}

void CDaxBlockRing::AdvanceFloat()
{
    currentSlot_ = (currentSlot_ + 1) % slotCount_;
    platform::Zero(floatSlots_[currentSlot_], kBlockSamples);
}

void CDaxBlockRing::Clear()
{
    std::memset(shortSlots_, 0, sizeof shortSlots_);
    std::memset(floatSlots_, 0, sizeof floatSlots_);
    currentSlot_ = 0;
}

int CDaxBlockRing::Stride(double scale) const
{
    // With rate_ at 44100 this is scale x 441: 0.01 gives 4.41, so every 4th sample; 1.0 gives
    // 441, held to 11.
    const double raw = std::trunc(scale * rate_ * 0.01);
    if (!(raw >= kMinStride)) return kMinStride;  // also NaN
    if (raw > kMaxStride) return kMaxStride;
    return static_cast<int>(raw);
}

// slot: age index of the trigger slot (0 oldest .. kSlots - 1 newest); t: its position.
template <class T>
void CDaxBlockRing::FindTrigger(const T (*slots)[kBlockSamples], int& slot, int& t) const
{
    // With the trigger off or no crossing found, the trace starts at the oldest sample.
    slot = 0;
    t = 0;
    if (g_scopeTriggerOn.load() == 0) return;
    for (int age = 0; age < slotCount_; ++age) {
        const T* cur = slots[(currentSlot_ + 1 + age) % slotCount_];
        const T* prev = age > 0 ? slots[(currentSlot_ + age) % slotCount_] : nullptr;
        auto sample = [&](int i) -> T {
            if (i >= 0) return cur[i];
            return prev ? prev[kBlockSamples + i] : T{};
        };
        // The last start is 1171, because the rising test reads up to i + 4 = 1175.
        for (int i = -kLookBack; i <= kBlockSamples - 5; ++i) {
            const T a = sample(i), b = sample(i + 1);
            // A step from at most 0 to at least 0 counts, but flat silence does not.
            if (!(a <= 0 && b >= 0 && a != b)) continue;
            bool rising = true;
            for (int k = 0; k < 4 && rising; ++k) rising = sample(i + k) <= sample(i + k + 1);
            if (rising) {
                slot = age;
                t = i + 1;
                return;
            }
        }
    }
}

template <class T, class Out>
void CDaxBlockRing::Trace(const T (*slots)[kBlockSamples], double scale, Out* out)
{
    const int stride = Stride(scale);
    int slot = 0, t = 0;
    FindTrigger(slots, slot, t);
    // A trace running past the newest slot wraps to the oldest: start 1676 with stride 11 ends at
    // 2765, which is 413 after the wrap.
    const int span = slotCount_ * kBlockSamples;
    for (int n = 0; n < kTracePoints; ++n) {
        // Position counted from the oldest slot, cycling through the slots in age order.
        int pos = (slot * kBlockSamples + t + n * stride) % span;
        if (pos < 0) pos += span;
        const int age = pos / kBlockSamples;
        const T v = slots[(currentSlot_ + 1 + age) % slotCount_][pos % kBlockSamples];
        if constexpr (std::is_same_v<Out, double>) out[n] = ToDouble(v);
        else out[n] = ToInt(v);
    }
}

void CDaxBlockRing::TraceShortToDouble(double scale) { Trace(shortSlots_, scale, traceDouble_); }
void CDaxBlockRing::TraceShortToInt(double scale) { Trace(shortSlots_, scale, traceInt_); }
void CDaxBlockRing::TraceFloatToDouble(double scale) { Trace(floatSlots_, scale, traceDouble_); }
void CDaxBlockRing::TraceFloatToInt(double scale) { Trace(floatSlots_, scale, traceInt_); }
