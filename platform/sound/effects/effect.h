#pragma once
// Per-buffer effect processors of the sound stand-in: the eight standard
// DirectSound effects with DirectSound's parameter blocks, ranges and
// defaults, so the engine can drive them exactly as it would drive DSFX
// interfaces.
//
// Threading contract (the mixer relies on it):
// - Prepare() is called on the owner's thread while the effect is not being
//   processed (an effect is attached only to a stopped buffer). It may
//   allocate; it also resets the state.
// - Process() and Reset() run on the audio thread. They never allocate,
//   lock, log or block. Process() is given at most kSoundEffectMaxFrames
//   frames per call, interleaved float, `channels` samples per frame, in
//   place.
// - SetAllParameters()/GetAllParameters() are called on the user-interface
//   thread, possibly while Process() runs. The implementation hands the new
//   block to the audio thread without locks (for example a seqlock or an
//   atomic double buffer) and applies it at the start of the next Process().
//   An out-of-range field makes SetAllParameters() return E_INVALIDARG and
//   change nothing; GetAllParameters() returns the last block accepted
//   (E_POINTER for a null pointer).
//
// CreateSoundEffect() is defined with the implementations, in
// platform/sound/effects/.

#include "platform/sound/result.h"

#include <cstdint>
#include <memory>

namespace platform {

constexpr int kSoundEffectMaxFrames = 1024;

enum class EffectKind {
    Chorus,
    Compressor,
    Distortion,
    Echo,
    Flanger,
    Gargle,
    WavesReverb,
    ParamEq,
};
constexpr int kEffectKindCount = 8;

// ---- Parameter blocks (field names and meaning as in DirectSound) --------

struct DSFXChorus {
    float fWetDryMix;   // percent wet, 0..100
    float fDepth;       // percent, 0..100
    float fFeedback;    // percent, -99..99
    float fFrequency;   // LFO Hz, 0..10
    std::int32_t lWaveform; // DSFXCHORUS_WAVE_TRIANGLE or _SIN
    float fDelay;       // ms, 0..20
    std::int32_t lPhase;    // DSFXCHORUS_PHASE_NEG_180 .. _180
};

struct DSFXCompressor {
    float fGain;        // dB, -60..60
    float fAttack;      // ms, 0.01..500
    float fRelease;     // ms, 50..3000
    float fThreshold;   // dB, -60..0
    float fRatio;       // 1..100
    float fPredelay;    // ms, 0..4
};

struct DSFXDistortion {
    float fGain;                  // dB, -60..0
    float fEdge;                  // percent, 0..100
    float fPostEQCenterFrequency; // Hz, 100..8000
    float fPostEQBandwidth;       // Hz, 100..8000
    float fPreLowpassCutoff;      // Hz, 100..8000
};

struct DSFXEcho {
    float fWetDryMix;   // percent wet, 0..100
    float fFeedback;    // percent, 0..100
    float fLeftDelay;   // ms, 1..2000
    float fRightDelay;  // ms, 1..2000
    std::int32_t lPanDelay; // 0 or 1 (swap delays each echo)
};

struct DSFXFlanger {
    float fWetDryMix;   // percent wet, 0..100
    float fDepth;       // percent, 0..100
    float fFeedback;    // percent, -99..99
    float fFrequency;   // LFO Hz, 0..10
    std::int32_t lWaveform; // DSFXFLANGER_WAVE_TRIANGLE or _SIN
    float fDelay;       // ms, 0..4
    std::int32_t lPhase;    // DSFXFLANGER_PHASE_NEG_180 .. _180
};

struct DSFXGargle {
    std::uint32_t dwRateHz;    // 1..1000
    std::uint32_t dwWaveShape; // DSFXGARGLE_WAVE_TRIANGLE or _SQUARE
};

struct DSFXWavesReverb {
    float fInGain;          // dB, -96..0
    float fReverbMix;       // dB, -96..0
    float fReverbTime;      // ms, 0.001..3000
    float fHighFreqRTRatio; // 0.001..0.999
};

struct DSFXParamEq {
    float fCenter;      // Hz, 80..16000
    float fBandwidth;   // semitones, 1..36
    float fGain;        // dB, -15..15
};

// ---- Ranges ----------------------------------------------------------------

constexpr float DSFXCHORUS_WETDRYMIX_MIN = 0.0f, DSFXCHORUS_WETDRYMIX_MAX = 100.0f;
constexpr float DSFXCHORUS_DEPTH_MIN = 0.0f, DSFXCHORUS_DEPTH_MAX = 100.0f;
constexpr float DSFXCHORUS_FEEDBACK_MIN = -99.0f, DSFXCHORUS_FEEDBACK_MAX = 99.0f;
constexpr float DSFXCHORUS_FREQUENCY_MIN = 0.0f, DSFXCHORUS_FREQUENCY_MAX = 10.0f;
constexpr float DSFXCHORUS_DELAY_MIN = 0.0f, DSFXCHORUS_DELAY_MAX = 20.0f;
constexpr std::int32_t DSFXCHORUS_WAVE_TRIANGLE = 0, DSFXCHORUS_WAVE_SIN = 1;
constexpr std::int32_t DSFXCHORUS_PHASE_MIN = 0, DSFXCHORUS_PHASE_MAX = 4;
constexpr std::int32_t DSFXCHORUS_PHASE_NEG_180 = 0, DSFXCHORUS_PHASE_NEG_90 = 1,
                       DSFXCHORUS_PHASE_ZERO = 2, DSFXCHORUS_PHASE_90 = 3,
                       DSFXCHORUS_PHASE_180 = 4;

constexpr float DSFXCOMPRESSOR_GAIN_MIN = -60.0f, DSFXCOMPRESSOR_GAIN_MAX = 60.0f;
constexpr float DSFXCOMPRESSOR_ATTACK_MIN = 0.01f, DSFXCOMPRESSOR_ATTACK_MAX = 500.0f;
constexpr float DSFXCOMPRESSOR_RELEASE_MIN = 50.0f, DSFXCOMPRESSOR_RELEASE_MAX = 3000.0f;
constexpr float DSFXCOMPRESSOR_THRESHOLD_MIN = -60.0f, DSFXCOMPRESSOR_THRESHOLD_MAX = 0.0f;
constexpr float DSFXCOMPRESSOR_RATIO_MIN = 1.0f, DSFXCOMPRESSOR_RATIO_MAX = 100.0f;
constexpr float DSFXCOMPRESSOR_PREDELAY_MIN = 0.0f, DSFXCOMPRESSOR_PREDELAY_MAX = 4.0f;

constexpr float DSFXDISTORTION_GAIN_MIN = -60.0f, DSFXDISTORTION_GAIN_MAX = 0.0f;
constexpr float DSFXDISTORTION_EDGE_MIN = 0.0f, DSFXDISTORTION_EDGE_MAX = 100.0f;
constexpr float DSFXDISTORTION_POSTEQCENTERFREQUENCY_MIN = 100.0f,
                DSFXDISTORTION_POSTEQCENTERFREQUENCY_MAX = 8000.0f;
constexpr float DSFXDISTORTION_POSTEQBANDWIDTH_MIN = 100.0f,
                DSFXDISTORTION_POSTEQBANDWIDTH_MAX = 8000.0f;
constexpr float DSFXDISTORTION_PRELOWPASSCUTOFF_MIN = 100.0f,
                DSFXDISTORTION_PRELOWPASSCUTOFF_MAX = 8000.0f;

constexpr float DSFXECHO_WETDRYMIX_MIN = 0.0f, DSFXECHO_WETDRYMIX_MAX = 100.0f;
constexpr float DSFXECHO_FEEDBACK_MIN = 0.0f, DSFXECHO_FEEDBACK_MAX = 100.0f;
constexpr float DSFXECHO_LEFTDELAY_MIN = 1.0f, DSFXECHO_LEFTDELAY_MAX = 2000.0f;
constexpr float DSFXECHO_RIGHTDELAY_MIN = 1.0f, DSFXECHO_RIGHTDELAY_MAX = 2000.0f;
constexpr std::int32_t DSFXECHO_PANDELAY_MIN = 0, DSFXECHO_PANDELAY_MAX = 1;

constexpr float DSFXFLANGER_WETDRYMIX_MIN = 0.0f, DSFXFLANGER_WETDRYMIX_MAX = 100.0f;
constexpr float DSFXFLANGER_DEPTH_MIN = 0.0f, DSFXFLANGER_DEPTH_MAX = 100.0f;
constexpr float DSFXFLANGER_FEEDBACK_MIN = -99.0f, DSFXFLANGER_FEEDBACK_MAX = 99.0f;
constexpr float DSFXFLANGER_FREQUENCY_MIN = 0.0f, DSFXFLANGER_FREQUENCY_MAX = 10.0f;
constexpr float DSFXFLANGER_DELAY_MIN = 0.0f, DSFXFLANGER_DELAY_MAX = 4.0f;
constexpr std::int32_t DSFXFLANGER_WAVE_TRIANGLE = 0, DSFXFLANGER_WAVE_SIN = 1;
constexpr std::int32_t DSFXFLANGER_PHASE_MIN = 0, DSFXFLANGER_PHASE_MAX = 4;
constexpr std::int32_t DSFXFLANGER_PHASE_NEG_180 = 0, DSFXFLANGER_PHASE_NEG_90 = 1,
                       DSFXFLANGER_PHASE_ZERO = 2, DSFXFLANGER_PHASE_90 = 3,
                       DSFXFLANGER_PHASE_180 = 4;

constexpr std::uint32_t DSFXGARGLE_RATEHZ_MIN = 1, DSFXGARGLE_RATEHZ_MAX = 1000;
constexpr std::uint32_t DSFXGARGLE_WAVE_TRIANGLE = 0, DSFXGARGLE_WAVE_SQUARE = 1;

constexpr float DSFX_WAVESREVERB_INGAIN_MIN = -96.0f, DSFX_WAVESREVERB_INGAIN_MAX = 0.0f;
constexpr float DSFX_WAVESREVERB_REVERBMIX_MIN = -96.0f, DSFX_WAVESREVERB_REVERBMIX_MAX = 0.0f;
constexpr float DSFX_WAVESREVERB_REVERBTIME_MIN = 0.001f,
                DSFX_WAVESREVERB_REVERBTIME_MAX = 3000.0f;
constexpr float DSFX_WAVESREVERB_HIGHFREQRTRATIO_MIN = 0.001f,
                DSFX_WAVESREVERB_HIGHFREQRTRATIO_MAX = 0.999f;

constexpr float DSFXPARAMEQ_CENTER_MIN = 80.0f, DSFXPARAMEQ_CENTER_MAX = 16000.0f;
constexpr float DSFXPARAMEQ_BANDWIDTH_MIN = 1.0f, DSFXPARAMEQ_BANDWIDTH_MAX = 36.0f;
constexpr float DSFXPARAMEQ_GAIN_MIN = -15.0f, DSFXPARAMEQ_GAIN_MAX = 15.0f;

// ---- Defaults (what a freshly created effect reports) ---------------------

constexpr DSFXChorus kDefaultChorus{50.0f, 10.0f, 25.0f, 1.1f, DSFXCHORUS_WAVE_SIN, 16.0f,
                                    DSFXCHORUS_PHASE_90};
constexpr DSFXCompressor kDefaultCompressor{0.0f, 10.0f, 200.0f, -20.0f, 3.0f, 4.0f};
constexpr DSFXDistortion kDefaultDistortion{-18.0f, 15.0f, 2400.0f, 2400.0f, 8000.0f};
constexpr DSFXEcho kDefaultEcho{50.0f, 50.0f, 500.0f, 500.0f, 0};
constexpr DSFXFlanger kDefaultFlanger{50.0f, 100.0f, -50.0f, 0.25f, DSFXFLANGER_WAVE_SIN, 2.0f,
                                      DSFXFLANGER_PHASE_ZERO};
constexpr DSFXGargle kDefaultGargle{20, DSFXGARGLE_WAVE_TRIANGLE};
constexpr DSFXWavesReverb kDefaultWavesReverb{0.0f, 0.0f, 1000.0f, 0.001f};
constexpr DSFXParamEq kDefaultParamEq{8000.0f, 12.0f, 0.0f};

// ---- Processors --------------------------------------------------------------

class SoundEffect {
public:
    virtual ~SoundEffect() = default;
    virtual EffectKind Kind() const noexcept = 0;
    // Sets the processing format and clears the state (may allocate).
    virtual void Prepare(int sampleRate, int channels) = 0;
    // Clears delay lines and envelopes, keeps the parameters.
    virtual void Reset() noexcept = 0;
    // In place on `frames` interleaved frames (frames <= kSoundEffectMaxFrames).
    virtual void Process(float* interleaved, int frames) noexcept = 0;
};

template <class Params, EffectKind K>
class TypedSoundEffect : public SoundEffect {
public:
    using ParameterBlock = Params;
    static constexpr EffectKind kKind = K;
    EffectKind Kind() const noexcept override { return K; }
    virtual HRESULT SetAllParameters(const Params& params) = 0;
    virtual HRESULT GetAllParameters(Params* params) const = 0;
};

using SoundEffectChorus = TypedSoundEffect<DSFXChorus, EffectKind::Chorus>;
using SoundEffectCompressor = TypedSoundEffect<DSFXCompressor, EffectKind::Compressor>;
using SoundEffectDistortion = TypedSoundEffect<DSFXDistortion, EffectKind::Distortion>;
using SoundEffectEcho = TypedSoundEffect<DSFXEcho, EffectKind::Echo>;
using SoundEffectFlanger = TypedSoundEffect<DSFXFlanger, EffectKind::Flanger>;
using SoundEffectGargle = TypedSoundEffect<DSFXGargle, EffectKind::Gargle>;
using SoundEffectWavesReverb = TypedSoundEffect<DSFXWavesReverb, EffectKind::WavesReverb>;
using SoundEffectParamEq = TypedSoundEffect<DSFXParamEq, EffectKind::ParamEq>;

// A new processor of the given kind with its default parameters, or null
// when the kind is unknown. Prepare() must be called before Process().
std::unique_ptr<SoundEffect> CreateSoundEffect(EffectKind kind);

// Typed view of a processor (null when it is of another kind).
template <class Typed>
Typed* EffectAs(SoundEffect* effect) noexcept {
    return (effect != nullptr && effect->Kind() == Typed::kKind) ? static_cast<Typed*>(effect)
                                                                  : nullptr;
}

} // namespace platform
