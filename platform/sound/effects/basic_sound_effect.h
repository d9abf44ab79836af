#pragma once
// Common frame of the standard effects: validation against the range table,
// the lock-free hand-over of accepted blocks to the audio thread, the guards
// of Process(). A concrete effect only sizes its state, derives its
// coefficients from a block, clears its state and renders.

#include "platform/sound/effects/denormal_guard.h"
#include "platform/sound/effects/effect.h"
#include "platform/sound/effects/parameter_mailbox.h"
#include "platform/sound/effects/parameter_ranges.h"

#include <algorithm>
#include <span>

namespace platform {

template <class Typed>
class BasicSoundEffect : public Typed {
public:
    using Params = typename Typed::ParameterBlock;

    HRESULT SetAllParameters(const Params& params) final
    {
        if (!IsInRange(params, ranges_)) return E_INVALIDARG;
        mailbox_.Publish(params);
        return S_OK;
    }

    HRESULT GetAllParameters(Params* params) const final
    {
        if (params == nullptr) return E_POINTER;
        *params = mailbox_.Accepted();
        return S_OK;
    }

    void Prepare(int sampleRate, int channels) final
    {
        sampleRate_ = std::max(1, sampleRate);
        channels_ = std::max(1, channels);
        mailbox_.Fetch(current_);
        Allocate();
        Configure(current_);
        ClearState();
        prepared_ = true;
    }

    void Reset() noexcept final
    {
        if (prepared_) ClearState();
    }

    void Process(float* interleaved, int frames) noexcept final
    {
        if (!prepared_ || interleaved == nullptr || frames <= 0) return;
        DenormalGuard guard;
        if (mailbox_.Fetch(current_)) Configure(current_);
        Render(interleaved, frames);
    }

protected:
    BasicSoundEffect(const Params& defaults, std::span<const ParameterRange<Params>> ranges) noexcept
        : ranges_(ranges), mailbox_(defaults), current_(defaults)
    {
    }

    // Sizes the state for sampleRate_ and channels_ (owner thread, may allocate).
    virtual void Allocate() = 0;
    // Derives the working values from a block (audio thread, no allocation).
    virtual void Configure(const Params& params) noexcept = 0;
    virtual void ClearState() noexcept = 0;
    virtual void Render(float* interleaved, int frames) noexcept = 0;

    int sampleRate_ = 44100;
    int channels_ = 2;

private:
    std::span<const ParameterRange<Params>> ranges_;
    ParameterMailbox<Params> mailbox_;
    Params current_; // audio thread's copy
    bool prepared_ = false;
};

} // namespace platform
