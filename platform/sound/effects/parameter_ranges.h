/*
 * Describes each parameter block as a table of rows that pair a member pointer with its limits, so
 * that one loop can check every kind of block. The type of the member picks the Range() overload,
 * which fills the matching pointer of the row. IsInRange() then walks a table and compares what
 * ValueIn() reads, stopping at the first value outside. The tables are constants and the check
 * keeps no state, so it needs no lock of its own.
 */
#pragma once
// The valid range of every field of the DSFX parameter blocks, one table per
// effect, as DirectSound documents them. SetAllParameters() accepts a block
// only when every field lies inside its row (bounds included); a NaN lies
// nowhere.

#include "platform/sound/effects/effect.h"

#include <array>
#include <cstdint>
#include <span>

namespace platform {

// Range() sets exactly one of the three member pointers and leaves the others null. It fills the
// struct by position, so a change in the order of these fields must be made in all three overloads
// too.
template <class P>
struct ParameterRange {
    const char* name;
    float P::*floatField;
    std::int32_t P::*intField;
    std::uint32_t P::*uintField;
    // A double holds every float and every 32-bit integer, signed or not, exactly, so one pair of
    // limits serves all three kinds without rounding.
    double min;
    double max;

    // The unsigned field is read without a test, as the last kind left. A row therefore needs one
    // non-null pointer.
    double ValueIn(const P& block) const noexcept
    {
        if (floatField != nullptr) return block.*floatField;
        if (intField != nullptr) return block.*intField;
        return block.*uintField;
    }
};

// P and the overload both follow from the member pointer; the limits are plain parameters and
// convert to the field's type.
template <class P>
constexpr ParameterRange<P> Range(const char* name, float P::*field, float min, float max)
{
    return {name, field, nullptr, nullptr, min, max};
}
template <class P>
constexpr ParameterRange<P> Range(const char* name, std::int32_t P::*field, std::int32_t min,
                                  std::int32_t max)
{
    return {name, nullptr, field, nullptr, static_cast<double>(min), static_cast<double>(max)};
}
// Unsigned limits go straight to double, so values above 2147483647 stay positive.
template <class P>
constexpr ParameterRange<P> Range(const char* name, std::uint32_t P::*field, std::uint32_t min,
                                  std::uint32_t max)
{
    return {name, nullptr, nullptr, field, static_cast<double>(min), static_cast<double>(max)};
}

// An empty table accepts every block. P can't be deduced through the conversion from std::array to
// std::span, so a caller with one of the arrays below passes a span or names P.
template <class P>
bool IsInRange(const P& block, std::span<const ParameterRange<P>> table) noexcept
{
    for (const auto& row : table) {
        const double v = row.ValueIn(block);
        // Written as a negated "inside" test because both comparisons are false for NaN: testing v
        // < min || v > max instead would let it through.
        if (!(v >= row.min && v <= row.max)) return false;
    }
    return true;
}

// clang-format off
inline constexpr std::array<ParameterRange<DSFXChorus>, 7> kChorusRanges{{
    Range("fWetDryMix", &DSFXChorus::fWetDryMix, DSFXCHORUS_WETDRYMIX_MIN, DSFXCHORUS_WETDRYMIX_MAX),
    Range("fDepth",     &DSFXChorus::fDepth,     DSFXCHORUS_DEPTH_MIN,     DSFXCHORUS_DEPTH_MAX),
    Range("fFeedback",  &DSFXChorus::fFeedback,  DSFXCHORUS_FEEDBACK_MIN,  DSFXCHORUS_FEEDBACK_MAX),
    Range("fFrequency", &DSFXChorus::fFrequency, DSFXCHORUS_FREQUENCY_MIN, DSFXCHORUS_FREQUENCY_MAX),
    Range("lWaveform",  &DSFXChorus::lWaveform,  DSFXCHORUS_WAVE_TRIANGLE, DSFXCHORUS_WAVE_SIN),
    Range("fDelay",     &DSFXChorus::fDelay,     DSFXCHORUS_DELAY_MIN,     DSFXCHORUS_DELAY_MAX),
    Range("lPhase",     &DSFXChorus::lPhase,     DSFXCHORUS_PHASE_MIN,     DSFXCHORUS_PHASE_MAX),
}};

// The declared size must match the number of rows: one row too many doesn't compile, but one too
// few leaves a zeroed row, whose null pointers ValueIn() would go through.
inline constexpr std::array<ParameterRange<DSFXCompressor>, 6> kCompressorRanges{{
    Range("fGain",      &DSFXCompressor::fGain,      DSFXCOMPRESSOR_GAIN_MIN,      DSFXCOMPRESSOR_GAIN_MAX),
    Range("fAttack",    &DSFXCompressor::fAttack,    DSFXCOMPRESSOR_ATTACK_MIN,    DSFXCOMPRESSOR_ATTACK_MAX),
    Range("fRelease",   &DSFXCompressor::fRelease,   DSFXCOMPRESSOR_RELEASE_MIN,   DSFXCOMPRESSOR_RELEASE_MAX),
    Range("fThreshold", &DSFXCompressor::fThreshold, DSFXCOMPRESSOR_THRESHOLD_MIN, DSFXCOMPRESSOR_THRESHOLD_MAX),
    Range("fRatio",     &DSFXCompressor::fRatio,     DSFXCOMPRESSOR_RATIO_MIN,     DSFXCOMPRESSOR_RATIO_MAX),
    Range("fPredelay",  &DSFXCompressor::fPredelay,  DSFXCOMPRESSOR_PREDELAY_MIN,  DSFXCOMPRESSOR_PREDELAY_MAX),
}};

// Each value is judged alone. Relations between fields, such as a bandwidth too wide for its
// centre frequency, are not checked here.
inline constexpr std::array<ParameterRange<DSFXDistortion>, 5> kDistortionRanges{{
    Range("fGain",                  &DSFXDistortion::fGain,                  DSFXDISTORTION_GAIN_MIN, DSFXDISTORTION_GAIN_MAX),
    Range("fEdge",                  &DSFXDistortion::fEdge,                  DSFXDISTORTION_EDGE_MIN, DSFXDISTORTION_EDGE_MAX),
    Range("fPostEQCenterFrequency", &DSFXDistortion::fPostEQCenterFrequency, DSFXDISTORTION_POSTEQCENTERFREQUENCY_MIN, DSFXDISTORTION_POSTEQCENTERFREQUENCY_MAX),
    Range("fPostEQBandwidth",       &DSFXDistortion::fPostEQBandwidth,       DSFXDISTORTION_POSTEQBANDWIDTH_MIN,       DSFXDISTORTION_POSTEQBANDWIDTH_MAX),
    Range("fPreLowpassCutoff",      &DSFXDistortion::fPreLowpassCutoff,      DSFXDISTORTION_PRELOWPASSCUTOFF_MIN,      DSFXDISTORTION_PRELOWPASSCUTOFF_MAX),
}};

// lPanDelay is an integer among floats and takes the signed overload; the other four rows take the
// float one.
inline constexpr std::array<ParameterRange<DSFXEcho>, 5> kEchoRanges{{
    Range("fWetDryMix",  &DSFXEcho::fWetDryMix,  DSFXECHO_WETDRYMIX_MIN,  DSFXECHO_WETDRYMIX_MAX),
    Range("fFeedback",   &DSFXEcho::fFeedback,   DSFXECHO_FEEDBACK_MIN,   DSFXECHO_FEEDBACK_MAX),
    Range("fLeftDelay",  &DSFXEcho::fLeftDelay,  DSFXECHO_LEFTDELAY_MIN,  DSFXECHO_LEFTDELAY_MAX),
    Range("fRightDelay", &DSFXEcho::fRightDelay, DSFXECHO_RIGHTDELAY_MIN, DSFXECHO_RIGHTDELAY_MAX),
    Range("lPanDelay",   &DSFXEcho::lPanDelay,   DSFXECHO_PANDELAY_MIN,   DSFXECHO_PANDELAY_MAX),
}};

// The waveform row uses two enumerators as limits, which works only while triangle is numerically
// not above sine. ModulatedDelayEffect divides lPhase's distance from the zero phase by 4, so one
// step is a quarter turn of the oscillator.
inline constexpr std::array<ParameterRange<DSFXFlanger>, 7> kFlangerRanges{{
    Range("fWetDryMix", &DSFXFlanger::fWetDryMix, DSFXFLANGER_WETDRYMIX_MIN, DSFXFLANGER_WETDRYMIX_MAX),
    Range("fDepth",     &DSFXFlanger::fDepth,     DSFXFLANGER_DEPTH_MIN,     DSFXFLANGER_DEPTH_MAX),
    Range("fFeedback",  &DSFXFlanger::fFeedback,  DSFXFLANGER_FEEDBACK_MIN,  DSFXFLANGER_FEEDBACK_MAX),
    Range("fFrequency", &DSFXFlanger::fFrequency, DSFXFLANGER_FREQUENCY_MIN, DSFXFLANGER_FREQUENCY_MAX),
    Range("lWaveform",  &DSFXFlanger::lWaveform,  DSFXFLANGER_WAVE_TRIANGLE, DSFXFLANGER_WAVE_SIN),
    Range("fDelay",     &DSFXFlanger::fDelay,     DSFXFLANGER_DELAY_MIN,     DSFXFLANGER_DELAY_MAX),
    Range("lPhase",     &DSFXFlanger::lPhase,     DSFXFLANGER_PHASE_MIN,     DSFXFLANGER_PHASE_MAX),
}};

// Both fields are unsigned. A negative number stored in dwRateHz wraps, -1 to 4294967295, and so
// fails at the upper limit, not the lower one.
inline constexpr std::array<ParameterRange<DSFXGargle>, 2> kGargleRanges{{
    Range("dwRateHz",    &DSFXGargle::dwRateHz,    DSFXGARGLE_RATEHZ_MIN,    DSFXGARGLE_RATEHZ_MAX),
    Range("dwWaveShape", &DSFXGargle::dwWaveShape, DSFXGARGLE_WAVE_TRIANGLE, DSFXGARGLE_WAVE_SQUARE),
}};

// WavesReverbEffect divides by the reverb time and by its product with fHighFreqRTRatio, so the
// lower limits of both must stay above zero.
inline constexpr std::array<ParameterRange<DSFXWavesReverb>, 4> kWavesReverbRanges{{
    Range("fInGain",          &DSFXWavesReverb::fInGain,          DSFX_WAVESREVERB_INGAIN_MIN,          DSFX_WAVESREVERB_INGAIN_MAX),
    Range("fReverbMix",       &DSFXWavesReverb::fReverbMix,       DSFX_WAVESREVERB_REVERBMIX_MIN,       DSFX_WAVESREVERB_REVERBMIX_MAX),
    Range("fReverbTime",      &DSFXWavesReverb::fReverbTime,      DSFX_WAVESREVERB_REVERBTIME_MIN,      DSFX_WAVESREVERB_REVERBTIME_MAX),
    Range("fHighFreqRTRatio", &DSFXWavesReverb::fHighFreqRTRatio, DSFX_WAVESREVERB_HIGHFREQRTRATIO_MIN, DSFX_WAVESREVERB_HIGHFREQRTRATIO_MAX),
}};

// An accepted fCenter may still be lowered later: ParamEqEffect caps it at a third of the sample
// rate, which this table doesn't know.
inline constexpr std::array<ParameterRange<DSFXParamEq>, 3> kParamEqRanges{{
    Range("fCenter",    &DSFXParamEq::fCenter,    DSFXPARAMEQ_CENTER_MIN,    DSFXPARAMEQ_CENTER_MAX),
    Range("fBandwidth", &DSFXParamEq::fBandwidth, DSFXPARAMEQ_BANDWIDTH_MIN, DSFXPARAMEQ_BANDWIDTH_MAX),
    Range("fGain",      &DSFXParamEq::fGain,      DSFXPARAMEQ_GAIN_MIN,      DSFXPARAMEQ_GAIN_MAX),
}};
// clang-format on

} // namespace platform
