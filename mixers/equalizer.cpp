#include "mixers/equalizer.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

#include <algorithm>
#include <vector>

CDaxEqualizerControls::CDaxEqualizerControls()
{
    ui::BuildControls(resources::DialogTemplateOf(resources::kEqualizerDialog), All());
}

std::vector<platform::Control*> CDaxEqualizerControls::All()
{
    std::vector<platform::Control*> all;
    for (CNiSlide& slide : bandSlides)
        all.push_back(&slide);
    all.push_back(&bandSelector);
    all.push_back(&responseGraph);
    all.push_back(&isolate);
    return all;
}

CDaxEqualizer::CDaxEqualizer()
{
    leftBankFloat.SetBandCount(bandCount);
    rightBankFloat.SetBandCount(bandCount);
    leftBank16.SetBandCount(bandCount);
    rightBank16.SetBandCount(bandCount);
    for (int b = 0; b < kMaxBands; ++b) {
        bandSlides[b].ValueChanged.Connect([this, b](int pointer, double) {
            if (pointer == 1)
                OnBandLevelChanged(b);
        });
    }
    for (int b = 0; b < kMaxBands; ++b)
        bandSlides[b].MouseUp.Connect([this, b](int button, int, int, int) {
            // A right click returns the band to unity.
            if (button == 2)
                bandSlides[b].SetValue(mode == 0 ? 0.5 : 1.0);
        });
    bandSelector.ValueChanged.Connect([this](int pointer, double) {
        if (pointer == 1)
            OnBandSelectorChanged();
    });
    responseGraph.XAxis().SetMinMax(0.0, 150.0);
    responseGraph.YAxis().SetMinMax(0.0, 106.33);
    responseGraph.Plot(14).PlotY(std::vector<double>(CDaxFilterBank::kResponsePoints, 96.33));
    responseGraph.Cursor(1);
    responseGraph.Cursor(2);
    responseGraph.CursorChange.Connect([this](int cursor) { OnResponseCursorChanged(cursor); });
    isolate.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            Isolate();
    });
    bandSelector.GetAxis().SetMinMax(0.0, bandCount - 1);
}

void CDaxEqualizer::OnBandSelectorChanged()
{
    const int b = std::clamp(SelectedBand(), 0, bandCount - 1);
    if (mode != 1)
        return;
    const bool ints = g_eqIntegerPath[m_deck == 1 ? 1 : 0].load() == 1;
    const int lower = ints ? leftBank16.GetBandFrequencyIndex(b, 0) : leftBankFloat.GetBandFrequencyIndex(b, 0);
    const int upper = ints ? leftBank16.GetBandFrequencyIndex(b, 1) : leftBankFloat.GetBandFrequencyIndex(b, 1);
    m_movingCursor = true;
    responseGraph.Cursor(1).SetVisible(b != 0);
    responseGraph.Cursor(2).SetVisible(b != bandCount - 1);
    responseGraph.Cursor(1).SetX(lower);
    responseGraph.Cursor(2).SetX(upper);
    m_movingCursor = false;
}

void CDaxEqualizer::OnResponseCursorChanged(int cursor)
{
    if (m_movingCursor || (cursor != 1 && cursor != 2))
        return;
    const int b = SelectedBand();
    platform::GraphCursor& moved = responseGraph.Cursor(cursor);
    platform::GraphCursor& other = responseGraph.Cursor(3 - cursor);
    // The edges never cross: the dragged cursor snaps onto the other one.
    if (responseGraph.Cursor(2).X() < responseGraph.Cursor(1).X()) {
        m_movingCursor = true;
        moved.SetX(other.X());
        m_movingCursor = false;
    }
    const int point = static_cast<int>(moved.X());
    leftBankFloat.SetBandEdge(b, cursor - 1, point);
    rightBankFloat.SetBandEdge(b, cursor - 1, point);
    leftBank16.SetBandEdge(b, cursor - 1, point);
    rightBank16.SetBandEdge(b, cursor - 1, point);
    UpdateBandResponse(b);
    UpdateResponsePlot();
}

void CDaxEqualizer::Isolate()
{
    const int selected = SelectedBand();
    for (int b = 0; b < bandCount && b < kMaxBands; ++b)
        if (b != selected)
            bandSlides[b].SetValue(0.0);
}

void CDaxEqualizer::UpdateBandResponse(int band)
{
    if (band < 0 || band >= bandCount || band >= kMaxBands)
        return;
    float r[CDaxFilterBank::kResponsePoints];
    const bool ints = g_eqIntegerPath[m_deck == 1 ? 1 : 0].load() == 1;
    if (ints)
        leftBank16.GetBandResponse(band, r);
    else
        leftBankFloat.GetBandResponse(band, r);
    const float gain = ints ? leftBank16.GetBandGain(band) : leftBankFloat.GetBandGain(band);
    std::vector<double> plot(CDaxFilterBank::kResponsePoints);
    for (int i = 0; i < CDaxFilterBank::kResponsePoints; ++i)
        plot[i] = r[i] * gain;
    responseGraph.Plot(band + 1).PlotY(plot);
}

void CDaxEqualizer::UpdateResponsePlot()
{
    constexpr int points = CDaxFilterBank::kResponsePoints;
    if (mode == 0) {
        // Unity (0.5) on the 96.33 line; point i shows band i / (150 / n).
        const int per = points / std::max(1, bandCount);
        for (int i = 0; i < points; ++i) {
            const int k = std::min(i / per, bandCount - 1);
            m_responseCurve[i] = static_cast<float>(bandSlides[k].Value() * 192.66);
        }
    } else {
        const bool ints = g_eqIntegerPath[m_deck == 1 ? 1 : 0].load() == 1;
        const float* total;
        if (ints) {
            leftBank16.ComputeResponse();
            total = leftBank16.GetTotalResponse();
        } else {
            leftBankFloat.ComputeResponse();
            total = leftBankFloat.GetTotalResponse();
        }
        std::copy(total, total + points, m_responseCurve);
    }
    responseGraph.Plot(13).PlotY(std::vector<double>(m_responseCurve, m_responseCurve + points));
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
    // The selector stays on a band that exists.
    if (bandSelector.Value() >= n)
        bandSelector.SetValue(n - 1);
    bandSelector.GetAxis().SetMinMax(0.0, n - 1);
    OnBandSelectorChanged();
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
    if (mode == 1)
        UpdateBandResponse(band);
    UpdateResponsePlot();
}

void CDaxEqualizer::SetColors(CNiColor c1, CNiColor, CNiColor c3, CNiColor)
{
    for (platform::Control* control : All()) {
        const int id = control->Id();
        if (id == 1021 || id == 1022 || id == 1051) {
            if (auto* button = dynamic_cast<CNiButton*>(control)) {
                button->SetOffColor(c1);
                button->SetOnColor(c3);
                button->SetOffTextColor(c3);
                button->SetOnTextColor(c1);
            }
        } else if (id == 1035) {
            if (auto* slide = dynamic_cast<CNiSlide*>(control))
                slide->Pointer(1).SetColor(c3);
        }
    }
}
