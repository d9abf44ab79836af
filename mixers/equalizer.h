#pragma once
// The deck's equalizer: in mode 1 (own equalizer) its four filter banks, a
// 16-bit and a float one per channel, run every block the deck delivers while
// its on button is on.

#include "decks/deck_equalizer.h"
#include "decks/tool_window.h"
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/ni_controls.h"
#include "platform/window/window.h"
#include "ui/layout.h"

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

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
    CNiSlide bandSelector{1049};
    // Plots 1..12 the bands, 13 the total; cursors 1 and 2 the selected
    // band's lower and upper edge on the 150-point axis.
    CNiGraph responseGraph{1029};
    CNiButton isolate{1050};
    CNiButton onButton{1021};
    CNiButton antiClip{1022};
    // Filter window type of every band.
    platform::ComboBox filterCombo{1030};
    // Band count 12, 6, 3, 2.
    CNiButton bandCountButtons[4] = {CNiButton(1031), CNiButton(1032), CNiButton(1033), CNiButton(1034)};
    // Taps of the selected band (10..500), its display and the reset.
    CNiSlide tapsSlide{1035};
    CNiButton resetTaps{1036};
    CNiButton tapsDisplay{1051};
};

class CDaxEqualizer : public platform::MessageTarget,
                      public CDaxDeckEqualizer,
                      public CDaxToolWindow,
                      public CDaxEqualizerControls {
public:
    using Controls = CDaxEqualizerControls;
    static constexpr int kDialogId = 137;
    // Timer 1 gathers taps slide moves, timer 2 waits before a 12-band
    // rebuild.
    static constexpr int kTapsTimerMs = 100;
    static constexpr int kTwelveBandsTimerMs = 750;
    // Timer 3, while anti-clip is on, shows the applied gains.
    static constexpr int kGainPointerMs = 100;
    static constexpr const char* kFilterTypes[5] = {"Bartlett", "Blackman", "Hamming", "Hanning", "Rectangular"};

    CDaxEqualizer();
    ~CDaxEqualizer() override;

    // Deck and owner (the deck window, target of the latency display and
    // the close); layout, tool tips, the filter types and the taps axis.
    void SetUpWindow(int deck, platform::HWND owner);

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
    // The selected band's colour, edge cursors (mode 1) from the left bank of
    // the deck's number type.
    void OnBandSelectorChanged();
    // Cursor 1 or 2 dragged: a cursor 2 left of cursor 1 is put back onto the
    // other; then the band's edge moves in all four banks.
    void OnResponseCursorChanged(int cursor);
    // Every band slide below the band count but the selected one to 0.
    void Isolate();
    // Plot band + 1: the band's response (left bank of the deck's number
    // type) times its gain.
    void UpdateBandResponse(int band);
    // Plot 13: mode 0 a staircase of the slides, mode 1 the bank's total
    // response.
    void UpdateResponsePlot();
    const float* ResponseCurve() const { return m_responseCurve; }
    int SelectedBand() const { return static_cast<int>(bandSelector.Value()); }

    // 0 = the outputs' parametric equalizer does the work, 1 = own FIR banks.
    // Read directly by the deck's per-block source.
    std::int32_t mode = 1;

    bool IsOn() const override { return onButton.Value(); }
    std::int32_t Mode() const override { return mode; }
    // The buttons, whose change handlers then run (and store them).
    void SetOnButton(bool on) { onButton.SetValue(on); }
    void SetAntiClipButton(bool on) { antiClip.SetValue(on); }

    // The 12-band request: tells the deck the latency display may stall and
    // rebuilds after kTwelveBandsTimerMs.
    void SetBandCount(int n);
    // Stored band count: 2, 3, 6 as a change, 12 as the request; others
    // nothing.
    void SetBandCountFromSettings(int n);
    // Selects the combo's items in turn until one reads name and applies it;
    // none: the last item stays selected and nothing is applied.
    void SetFilterType(const std::string& name);
    void OnFilterTypeChanged();
    // Every band back to its default tap count.
    void ResetTaps();
    // Keyboard steps of a band slide, clamped to its axis.
    void SetBandSlide(int band, double delta);
    void KillTimers();
    bool IsTapsTimerPending() const { return m_tapsTimerPending != 0; }
    void OnTimer(platform::UINT id) override;

    // The window: made on first use, laid out by its CDaxLayout.
    QWidget* View();
    void Show(bool on);
    void OnCancel();
    void OnSize(int sizeType);
    void ShowFrame(bool on);
    CDaxLayout& Layout() { return m_layout; }
    void ShowToolWindow(bool on) override { Show(on); }
    WindowRect GetToolWindowRect() const override;
    void PlaceToolWindow(const WindowRect& r) override;

    // Filters both channels (1176 samples each) through the banks of the
    // number type, in place when writeBack, and updates the clip light and
    // the band gain pointers while anti-clip is on.
    void ShowLevels16(std::int16_t* left, std::int16_t* right, bool writeBack) override;
    void ShowLevelsFloat(float* left, float* right, bool writeBack) override;
    // The on (1021), anti-clip (1022) and taps display (1051) buttons take c1
    // as their off face and on text, c3 as their on face and off text; the
    // taps slide's (1035) first pointer takes c3. A control the window's
    // table lacks is left out.
    void SetColors(CNiColor c1, CNiColor c2, CNiColor c3, CNiColor c4) override;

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
    void SetUpLayout();
    // Places the parts that move with the mode and the band count.
    void ApplyModeLayout();
    void PlaceBandSelector();
    void Relayout();
    void OnTapsTimer();
    void ShowTapsText(double taps);

    int m_deck = 0;
    platform::HWND m_owner = nullptr;
    std::uint8_t m_tapsTimerPending = 0;
    std::uint8_t m_setUpDone = 0;
    // Component numbers in the layout.
    int m_bandGroup = -1, m_countGroup = -1, m_selectorIndex = -1, m_antiClipIndex = -1, m_tapsDisplayIndex = -1,
        m_tapsSlideIndex = -1, m_comboIndex = -1, m_graphIndex = -1, m_isolateIndex = -1, m_resetIndex = -1,
        m_onIndex = -1;
    CDaxLayout m_layout;
    std::unique_ptr<QWidget> m_view;
    bool m_clipLight = false;
    // The anti-clip button's colour while it does not correct.
    CNiColor m_antiClipColour;
    float m_shownGain[kMaxBands] = {};
    float m_responseCurve[CDaxFilterBank::kResponsePoints] = {};
    bool m_movingCursor = false;
};
