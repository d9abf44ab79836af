#include "mixers/equalizer.h"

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
