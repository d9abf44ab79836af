#pragma once
// The deck's equalizer: in mode 1 (own equalizer) its four filter banks, a
// 16-bit and a float one per channel, run every block the deck delivers while
// its on button is on.

#include "decks/deck_equalizer.h"
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"
#include "platform/controls/ni_controls.h"

#include <cstdint>
#include <vector>

// The equalizer window's controls by id; the window takes them as a base, so
// the deck and the tests reach them by name.
struct CDaxEqualizerControls {
    static constexpr int kMaxBands = 12;

    CDaxEqualizerControls();
    // Every control, for the dialog builder.
    std::vector<platform::Control*> All();

    // Band level slides 1037..1048, band 0 (lowest) first.
    CNiSlide bandSlides[kMaxBands] = {CNiSlide(1037), CNiSlide(1038), CNiSlide(1039), CNiSlide(1040),
                                      CNiSlide(1041), CNiSlide(1042), CNiSlide(1043), CNiSlide(1044),
                                      CNiSlide(1045), CNiSlide(1046), CNiSlide(1047), CNiSlide(1048)};
};

class CDaxEqualizer : public CDaxDeckEqualizer, public CDaxEqualizerControls {
public:
    using Controls = CDaxEqualizerControls;
    static constexpr int kDialogId = 137;

    CDaxEqualizer();

    // The deck this window belongs to (messages to the main mixer carry it).
    void SetDeck(int deck) { m_deck = deck; }
    Controls& GetControls() { return *this; }

    // Mode 1: the deck's blocks run through the own banks; the outputs'
    // parametric chain goes off. Mode 0: the window only drives the outputs'
    // parametric chain. Both reset the band slides.
    void SetOwnEqualizerMode();
    void SetDirectSoundMode();
    void ChangeBandCount(int n, bool resetSlides);
    void OnBandLevelChanged(int band);

    // 0 = the outputs' parametric equalizer does the work, 1 = own FIR banks.
    // Read directly by the deck's per-block source.
    std::int32_t mode = 1;

    bool IsOn() const override { return m_on; }
    std::int32_t Mode() const override { return mode; }
    void SetOnButton(bool on) { m_on = on; }
    void SetAntiClipButton(bool on) { m_antiClip = on; }

    // Filters both channels (1176 samples each) through the banks of the
    // number type, in place when writeBack, and updates the clip light and
    // the band gain pointers while anti-clip is on.
    void ShowLevels16(std::int16_t* left, std::int16_t* right, bool writeBack) override;
    void ShowLevelsFloat(float* left, float* right, bool writeBack) override;

    bool IsClipLightOn() const { return m_clipLight; }
    // The gain the anti-clip rule currently applies to a band (second pointer
    // of its slide).
    float GetShownGain(int band) const;

    CDaxFilterBank leftBank16;
    CDaxFilterBankF leftBankFloat;
    std::int32_t bandCount = 3;
    CDaxFilterBank rightBank16;
    CDaxFilterBankF rightBankFloat;

private:
    template <class Bank> void ShowClip(bool clip, const Bank& left);

    void SetAllBandSlides(double value);

    int m_deck = 0;
    bool m_on = false;
    bool m_antiClip = false;
    bool m_clipLight = false;
    float m_shownGain[kMaxBands] = {};
};
