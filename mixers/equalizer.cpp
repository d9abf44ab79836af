#include "mixers/equalizer.h"

#include "core/app_globals.h"
#include "core/messages.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

CDaxEqualizerControls::CDaxEqualizerControls()
{
    ui::BuildControls(resources::DialogTemplateOf(resources::kEqualizerDialog), All());
}

std::vector<platform::Control*> CDaxEqualizerControls::All()
{
    std::vector<platform::Control*> all;
    for (CNiSlide& slide : bandSlides)
        all.push_back(&slide);
    return all;
}

CDaxEqualizer::CDaxEqualizer()
{
    leftBankFloat.SetBandCount(bandCount);
    rightBankFloat.SetBandCount(bandCount);
    leftBank16.SetBandCount(bandCount);
    rightBank16.SetBandCount(bandCount);
}

template <class Bank>
void CDaxEqualizer::ShowClip(bool clip, const Bank& left)
{
    if (!m_antiClip)
        return;
    m_clipLight = clip;
    for (int b = 0; b < bandCount && b < kMaxBands; ++b)
        m_shownGain[b] = left.GetBandCurrentGain(b);
}

void CDaxEqualizer::ShowLevels16(std::int16_t* left, std::int16_t* right, bool writeBack)
{
    bool clip = false;
    leftBank16.Process(left, writeBack, m_antiClip, clip);
    rightBank16.Process(right, writeBack, m_antiClip, clip);
    ShowClip(clip, leftBank16);
}

void CDaxEqualizer::ShowLevelsFloat(float* left, float* right, bool writeBack)
{
    bool clip = false;
    leftBankFloat.Process(left, writeBack, m_antiClip, clip);
    rightBankFloat.Process(right, writeBack, m_antiClip, clip);
    ShowClip(clip, leftBankFloat);
}

float CDaxEqualizer::GetShownGain(int band) const
{
    return band >= 0 && band < kMaxBands ? m_shownGain[band] : 0.0f;
}

void CDaxEqualizer::SetAllBandSlides(double value)
{
    for (CNiSlide& slide : bandSlides)
        slide.SetValue(value);
}

void CDaxEqualizer::SetOwnEqualizerMode()
{
    SetAllBandSlides(0.0);
    for (CNiSlide& slide : bandSlides) {
        slide.Pointer(2).SetVisible(true);
        slide.GetAxis().SetMinMax(0.0, 2.0);
    }
    mode = 1;
    platform::SendMessage(g_hMainMixer, WM_APP_EQ_ENABLE, static_cast<platform::WPARAM>(m_deck), 0);
    ChangeBandCount(bandCount, true);
}

void CDaxEqualizer::SetDirectSoundMode()
{
    SetAllBandSlides(0.0);
    for (CNiSlide& slide : bandSlides) {
        slide.Pointer(2).SetVisible(false);
        slide.GetAxis().SetMinMax(0.0, 1.0);
    }
    mode = 0;
    if (m_on)
        platform::SendMessage(g_hMainMixer, WM_APP_EQ_ENABLE, static_cast<platform::WPARAM>(m_deck), 1);
    // Unity in this mode is the middle of the slide.
    SetAllBandSlides(0.5);
}

void CDaxEqualizer::ChangeBandCount(int n, bool resetSlides)
{
    if (n < 1 || n > kMaxBands)
        return;
    bandCount = n;
    if (mode == 0) {
        platform::SendMessage(g_hMainMixer, WM_APP_EQ_BAND_COUNT, static_cast<platform::WPARAM>(m_deck), n);
    } else {
        leftBankFloat.SetBandCount(n);
        rightBankFloat.SetBandCount(n);
        leftBank16.SetBandCount(n);
        rightBank16.SetBandCount(n);
    }
    for (int b = 0; b < n; ++b) {
        if (resetSlides)
            bandSlides[b].SetValue(mode == 0 ? 0.5 : 1.0);
        OnBandLevelChanged(b);
    }
    for (int b = n; b < kMaxBands; ++b)
        bandSlides[b].SetValue(0.0);
}

void CDaxEqualizer::OnBandLevelChanged(int band)
{
    if (band < 0 || band >= kMaxBands)
        return;
    const float value = static_cast<float>(bandSlides[band].Value());
    if (mode == 0)
        platform::PostMessage(g_hMainMixer, WM_APP_EQ_BAND_LEVEL, MakeDeckBand(m_deck, band),
                              FloatToLParam(value));
    leftBankFloat.SetBandGain(band, value);
    rightBankFloat.SetBandGain(band, value);
    leftBank16.SetBandGain(band, value);
    rightBank16.SetBandGain(band, value);
}
