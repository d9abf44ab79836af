// The deck's effect and parametric-equalizer chain on its forward buffer.
#include "engine/direct_sound.h"

#include <cmath>
#include <vector>

using namespace platform;

namespace {

struct EffectEntry {
    const char* name;
    EffectKind kind;
};

// Effect names as the deck offers them and the effect each selects.
constexpr EffectEntry kEffects[] = {
    {"Chorus", EffectKind::Chorus},
    {"Compressor", EffectKind::Compressor},
    {"Distortion", EffectKind::Distortion},
    {"Echo", EffectKind::Echo},
    {"Flanger", EffectKind::Flanger},
    {"Gargle", EffectKind::Gargle},
    {"Reverb", EffectKind::WavesReverb},
};

// Must match the initial m_effectName in the class, or a fresh deck would count as having an
// effect.
constexpr const char* kNoEffect = "No Effect";

// Tells the named effects from names that GetEffectGuid merely maps to the parametric equalizer,
// "No Effect" included.
bool IsKnownEffect(const std::string& name)
{
    for (const EffectEntry& e : kEffects)
        if (name == e.name)
            return true;
    return false;
}

// The enumerator value is the index into m_effectFx, and ObtainEffectInterface uses it unchecked,
// so the kinds in kEffects need values below kEffectSlots.
int Slot(EffectKind kind) { return static_cast<int>(kind); }

// Reads the whole block, changes it and writes it back, so parameters that change leaves alone
// keep their values.
template <class Typed, class Change>
void ChangeParameters(SoundEffect* effect, Change change)
{
    Typed* typed = EffectAs<Typed>(effect);
    if (typed == nullptr)
        return;
    typename Typed::ParameterBlock block{};
    typed->GetAllParameters(&block);
    change(block);
    typed->SetAllParameters(block);
}

} // namespace

EffectKind CDaxDirectSound::GetEffectGuid(const std::string& name)
{
    for (const EffectEntry& e : kEffects)
        if (name == e.name)
            return e.kind;
    return EffectKind::ParamEq;
}

SoundEffect* CDaxDirectSound::EffectInterface(int deck, EffectKind kind) const
{
    const int slot = Slot(kind);
    if (slot < 0 || slot >= kEffectSlots)
        return nullptr;
    return m_effectFx[Deck(deck)][slot].get();
}

// The deck must already be mapped to 0 or 1 and have a forward buffer. A count of 0 empties the
// path. When the first SetFX succeeds, playback is not touched.
HRESULT CDaxDirectSound::ReplaceEffects(int deck, std::uint32_t count, const EffectKind* kinds,
                                        bool chainOn)
{
    SoundBuffer* forward = m_forward[deck].get();
    HRESULT hr = forward->SetFX(count, kinds, nullptr);
    if (SUCCEEDED(hr))
        return hr;
    // Effects cannot change on a playing buffer: stop the deck (fading the
    // forward buffer out), try once more, and fade back in.
    StopDeck(deck);
    hr = forward->SetFX(count, kinds, nullptr);
    if (FAILED(hr))
        return hr;
    return chainOn ? FadeInAndPlay(forward) : PlayForward(deck);
}

void CDaxDirectSound::ObtainEffectInterface(int deck, EffectKind kind, HRESULT* result)
{
    std::shared_ptr<SoundEffect>& slot = m_effectFx[deck][Slot(kind)];
    slot.reset();  // an interface that cannot be obtained leaves the slot empty
    // Index 0 is enough: callers pass only kinds from kEffects, and a path holds at most one of
    // those beside its equalizers.
    const HRESULT hr = m_forward[deck]->GetObjectInPath(kind, 0, &slot);
    if (FAILED(hr))
        slot.reset();
    if (result != nullptr)
        *result = hr;
}

HRESULT CDaxDirectSound::SetEffect(int deck, const std::string& name)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_forward[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    m_effectName[d] = name;
    // The chain takes its effect from m_effectName, which is why the name is stored first; the
    // whole path is then rebuilt.
    if (m_equalizerOn[d]) {
        SetEffectChain(d, 1);
        return S_OK;
    }
    HRESULT hr = ReplaceEffects(d, 0, nullptr, false);
    if (FAILED(hr))
        return hr;
    if (name != kNoEffect) {
        const EffectKind kind = GetEffectGuid(name);
        hr = ReplaceEffects(d, 1, &kind, false);
        if (FAILED(hr))
            return hr;
    }
    // An unknown name has put a plain equalizer on the buffer; no interface is fetched for it, and
    // SetEffectParameter ignores it.
    if (IsKnownEffect(name)) {
        ObtainEffectInterface(d, GetEffectGuid(name), &hr);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Builds the path as one equalizer per band followed by the named effect, if any, then tunes the
// bands. Switching off empties the path but keeps band count, gains and name for the next
// switch-on.
HRESULT CDaxDirectSound::SetEffectChain(int deck, std::uint8_t on)
{
    const int d = Deck(deck);
    if (!HasDevice() || m_forward[d] == nullptr)
        return CO_E_NOTINITIALIZED;
    m_equalizerOn[d] = on;
    if (!on) {
        const HRESULT hr = ReplaceEffects(d, 0, nullptr, false);
        return FAILED(hr) ? hr : S_OK;
    }

    const int n = m_bandCount[d];
    std::vector<EffectKind> chain(static_cast<std::size_t>(n), EffectKind::ParamEq);
    const bool withEffect = m_effectName[d] != kNoEffect;
    if (withEffect)
        chain.push_back(GetEffectGuid(m_effectName[d]));
    HRESULT hr = ReplaceEffects(d, static_cast<std::uint32_t>(chain.size()), chain.data(), true);
    if (FAILED(hr))
        return hr;

    // Centres form a geometric row from 80 Hz. Three bands give a ratio of 0.8 * 2^4 = 12.8 and
    // centres of 80, 1024 and about 13107 Hz; four give 6.4, and the last centre, about 20972 Hz,
    // is cut to 16000.
    const float ratio = 0.8f * std::pow(2.0f, 12.0f / static_cast<float>(n));
    // In semitones, narrower as bands are added: 12 for three bands, 3 for twelve.
    const float bandwidth = 36.0f / static_cast<float>(n);
    // All twelve slots are emptied, so after a smaller count none keeps an interface from the
    // replaced chain.
    for (auto& band : m_bandFx[d])
        band.reset();
    for (int i = 0; i < n; ++i) {
        std::shared_ptr<SoundEffect>& slot = m_bandFx[d][i];
        // The equalizers come first in the path, so the i-th of its kind is band i even when an
        // unknown effect name adds another at the end. A band that cannot be obtained is skipped
        // and the rest are still tuned.
        if (FAILED(m_forward[d]->GetObjectInPath(EffectKind::ParamEq, static_cast<std::uint32_t>(i), &slot))) {
            slot.reset();
            continue;
        }
        auto* eq = EffectAs<SoundEffectParamEq>(slot.get());
        DSFXParamEq params{};
        eq->GetAllParameters(&params);
        float centre = 80.0f * std::pow(ratio, static_cast<float>(i));
        if (centre < 80.0f)
            centre = 80.0f;
        if (centre > 16000.0f)
            centre = 16000.0f;
        m_bandCentre[d][i] = centre;
        params.fCenter = centre;
        params.fBandwidth = bandwidth;
        params.fGain = m_bandGain[d][i];
        eq->SetAllParameters(params);
        eq->GetAllParameters(&params);
    }
    if (withEffect && IsKnownEffect(m_effectName[d]))
        ObtainEffectInterface(d, GetEffectGuid(m_effectName[d]), nullptr);
    return S_OK;
}

HRESULT CDaxDirectSound::SetBandCount(int deck, int count)
{
    const int d = Deck(deck);
    // The tables hold twelve bands; more (or none) cannot be built.
    if (count < 1 || count > kMaxBands)
        return E_INVALIDARG;
    // The old chain comes down before the count changes. On a deck with a forward buffer the
    // equalizer ends switched on, even if it was off before; without one, the count is just
    // stored.
    SetEffectChain(d, 0);
    m_bandCount[d] = count;
    SetEffectChain(d, 1);
    return S_OK;
}

HRESULT CDaxDirectSound::SetBandGain(int deck, int band, float level)
{
    const int d = Deck(deck);
    if (band < 0 || band >= m_bandCount[d])
        return CO_E_NOTINITIALIZED;
    // Maps level 0..1 to -15..+15 dB: 0.5 gives 0, 0.75 gives 7.5. Stored before the checks below,
    // so a gain set while the equalizer is off returns CO_E_NOTINITIALIZED but still applies when
    // the chain is next built.
    m_bandGain[d][band] = level * 30.0f - 15.0f;
    if (!m_equalizerOn[d])
        return CO_E_NOTINITIALIZED;
    auto* eq = EffectAs<SoundEffectParamEq>(m_bandFx[d][band].get());
    if (eq == nullptr)
        return CO_E_NOTINITIALIZED;
    DSFXParamEq params{};
    eq->GetAllParameters(&params);
    params.fGain = m_bandGain[d][band];
    eq->SetAllParameters(params);
    return S_OK;
}

// Hands value on unscaled, in the unit of the effect's own parameter. Any other n, an unknown name
// or an effect that was not obtained changes nothing and returns S_OK.
HRESULT CDaxDirectSound::SetEffectParameter(int deck, int n, float value)
{
    const int d = Deck(deck);
    const std::string& name = m_effectName[d];
    if (!IsKnownEffect(name) || (n != 1 && n != 2))
        return S_OK;
    SoundEffect* effect = m_effectFx[d][Slot(GetEffectGuid(name))].get();
    if (effect == nullptr)
        return S_OK;
    switch (GetEffectGuid(name)) {
    case EffectKind::Chorus:
        ChangeParameters<SoundEffectChorus>(effect, [&](DSFXChorus& p) {
            (n == 1 ? p.fFeedback : p.fFrequency) = value;
        });
        break;
    case EffectKind::Compressor:
        ChangeParameters<SoundEffectCompressor>(effect, [&](DSFXCompressor& p) {
            (n == 1 ? p.fGain : p.fAttack) = value;
        });
        break;
    case EffectKind::Distortion:
        ChangeParameters<SoundEffectDistortion>(effect, [&](DSFXDistortion& p) {
            (n == 1 ? p.fGain : p.fEdge) = value;
        });
        break;
    case EffectKind::Echo:
        ChangeParameters<SoundEffectEcho>(effect, [&](DSFXEcho& p) {
            if (n == 1) {
                p.fFeedback = value;
            } else {
                p.fLeftDelay = value;
                p.fRightDelay = value;
            }
        });
        break;
    case EffectKind::Flanger:
        ChangeParameters<SoundEffectFlanger>(effect, [&](DSFXFlanger& p) {
            (n == 1 ? p.fFeedback : p.fDelay) = value;
        });
        break;
    case EffectKind::Gargle:
        ChangeParameters<SoundEffectGargle>(effect, [&](DSFXGargle& p) {
            // Converting a negative float to unsigned is undefined, so anything not above 0
            // becomes 0; 2.7 becomes 2.
            if (n == 1)
                p.dwRateHz = value > 0.0f ? static_cast<std::uint32_t>(value) : 0u;
            else
                p.dwWaveShape = value < 1.0f ? DSFXGARGLE_WAVE_TRIANGLE : DSFXGARGLE_WAVE_SQUARE;
        });
        break;
    case EffectKind::WavesReverb:
        ChangeParameters<SoundEffectWavesReverb>(effect, [&](DSFXWavesReverb& p) {
            (n == 1 ? p.fReverbTime : p.fHighFreqRTRatio) = value;
        });
        break;
    case EffectKind::ParamEq:
        break;
    }
    return S_OK;
}

// Gives the centre stored when the band was last built, or 0 if it never was.
float CDaxDirectSound::GetBandFrequency(int deck, int band) const
{
    if (band < 0 || band >= kMaxBands)
        return 0.0f;
    return m_bandCentre[Deck(deck)][band];
}
