/*
 * Runs one deck's equalizer window and filters that deck's sound. Four filter banks, left and
 * right in float and in 16 bits, are given the same settings, so either sample path can be used.
 * In mode 1 these banks do the filtering; in mode 0 levels, band count and on state go as messages
 * to the main mixer. A slide move passes through OnBandLevelChanged to the banks and then to the
 * response graph, while audio blocks enter at ShowLevels16 or ShowLevelsFloat. Costly redesigns
 * wait on timers 1 and 2, and timer 3 draws the gains in use. SetUpWindow must run before the
 * window is shown.
 */
#include "mixers/equalizer.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "core/settings.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"
#include "ui/layout_view.h"

#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

CDaxEqualizerControls::CDaxEqualizerControls()
{
    // The member controls are already constructed when this body runs, so All() can hand out their
    // addresses.
    ui::BuildControls(resources::DialogTemplateOf(resources::kEqualizerDialog), All());
}

// The one list of the window's controls, used for building, for the view and for colouring. A
// control left out here gets none of these. The pointers refer to members and must not outlive the
// object.
std::vector<platform::Control*> CDaxEqualizerControls::All()
{
    std::vector<platform::Control*> all;
    for (CNiSlide& slide : bandSlides)
        all.push_back(&slide);
    all.push_back(&bandSelector);
    all.push_back(&responseGraph);
    all.push_back(&isolate);
    all.push_back(&onButton);
    all.push_back(&antiClip);
    all.push_back(&filterCombo);
    for (CNiButton& b : bandCountButtons)
        all.push_back(&b);
    all.push_back(&tapsSlide);
    all.push_back(&resetTaps);
    all.push_back(&tapsDisplay);
    return all;
}

CDaxEqualizer::CDaxEqualizer()
{
    leftBankFloat.SetBandCount(bandCount);
    rightBankFloat.SetBandCount(bandCount);
    leftBank16.SetBandCount(bandCount);
    rightBank16.SetBandCount(bandCount);
    for (int b = 0; b < kMaxBands; ++b) {
        // Pointer 1 is the level the user sets. Pointer 2 shows the gain in use and is moved by
        // the program, so reacting to it would run the level handling again.
        bandSlides[b].ValueChanged.Connect([this, b](int pointer, double) {
            if (pointer == 1)
                OnBandLevelChanged(b);
        });
    }
    // Unity depends on the mode: the slide runs from 0 to 1 in mode 0, with unity in the middle,
    // and from 0 to 2 in mode 1.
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
    // Plot 14 is the fixed unity line: in mode 0 a slide at 0.5 is drawn at 0.5 * 192.66 = 96.33,
    // right on it. Plots from 1 up belong to the bands and plot 13 to the total.
    responseGraph.Plot(14).PlotY(std::vector<double>(CDaxFilterBank::kResponsePoints, 96.33));
    responseGraph.Cursor(1);
    responseGraph.Cursor(2);
    responseGraph.CursorChange.Connect([this](int cursor) { OnResponseCursorChanged(cursor); });
    isolate.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            Isolate();
    });
    bandSelector.GetAxis().SetMinMax(0.0, bandCount - 1);

    // In mode 1 a click only saves the setting; the main mixer hears of the button in mode 0
    // alone.
    onButton.ValueChanged.Connect([this](bool on) {
        if (mode == 0)
            platform::SendMessage(g_hMainMixer, WM_APP_EQ_ENABLE, static_cast<platform::WPARAM>(m_deck), on ? 1 : 0);
        CDaxSettings().SetEqOnState(m_deck, on);
    });
    // The timer is needed only while protection is on, when the gains can change from block to
    // block. With it off, OnBandLevelChanged moves the second pointers itself.
    antiClip.ValueChanged.Connect([this](bool on) {
        if (on)
            SetTimer(3, kGainPointerMs);
        else
            KillTimer(3);
        CDaxSettings().SetEqClipProtectOnState(m_deck, on);
    });
    tapsSlide.GetAxis().SetMinMax(10.0, 500.0);
    tapsSlide.ValueChanged.Connect([this](int pointer, double) {
        // Moves within the timer's wait make one redesign.
        if (pointer != 1 || m_tapsTimerPending)
            return;
        // The first move starts the wait, but OnTapsTimer reads the slide when it fires, so the
        // last position is the one used.
        m_tapsTimerPending = 1;
        SetTimer(1, kTapsTimerMs);
    });
    resetTaps.MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            ResetTaps();
    });
    // Twelve bands take the delayed route through SetBandCount; the smaller counts below are
    // applied at once.
    bandCountButtons[0].MouseDown.Connect([this](int button, int, int, int) {
        if (button == 1)
            SetBandCount(12);
    });
    const int counts[4] = {12, 6, 3, 2};
    // Starts at 1 because button 0 is connected above. The count is captured by value since the
    // array is gone when a click comes.
    for (int k = 1; k < 4; ++k)
        bandCountButtons[k].MouseDown.Connect([this, n = counts[k]](int button, int, int, int) {
            if (button == 1)
                ChangeBandCount(n, true);
        });
    for (const char* type : kFilterTypes)
        filterCombo.AddString(type);
    // The combo shows the banks' window until one is chosen.
    for (int i = 0; i < filterCombo.GetCount(); ++i) {
        // A bank tells its window as a type, not a name, so each name is tried on a spare bank and
        // the types compared. Combo entry i stands for kFilterTypes[i], so the entries must keep
        // the order they were added in.
        CDaxFilterBankF probe;
        probe.SetWindow(kFilterTypes[i]);
        if (probe.GetWindowType() == leftBankFloat.GetWindowType()) {
            filterCombo.SetCurSel(i);
            break;
        }
    }
    filterCombo.SelChange.Connect([this] { OnFilterTypeChanged(); });
    // Kept so that ShowClip can restore the button's normal colour after showing clipping.
    m_antiClipColour = antiClip.OnColor();
}

// A timer that fired after this point would call into a destroyed object.
CDaxEqualizer::~CDaxEqualizer() { KillTimers(); }

void CDaxEqualizer::SetUpWindow(int deck, platform::HWND owner)
{
    // Any number but 1 counts as deck 0, so m_deck can safely index two-element arrays and choose
    // the title letter.
    m_deck = deck == 1 ? 1 : 0;
    m_owner = owner;
    mode = 1;
    m_tapsTimerPending = 0;
    SetUpLayout();
    for (CNiSlide& slide : bandSlides) {
        // Going through 0.0 makes the step to 0.99 a real change even for a slide that already
        // stood at 0.99.
        slide.SetValue(0.0);
        slide.SetValue(0.99);
    }
    tapsSlide.GetAxis().SetMinMax(10.0, 500.0);
    ApplyModeLayout();
    // Colours, cursors and the taps of the bands the window opens with; the
    // slides keep their start level.
    ChangeBandCount(bandCount, false);
    m_layout.ToolTips().Activate(g_toolTipsOn.load() != 0);
    m_setUpDone = 1;
}

namespace {

// Holds pointers only, so the texts must be string literals or otherwise outlive their use.
struct EqualizerTexts {
    const char* title;
    const char* description;
    const char* name;
};

constexpr EqualizerTexts kBandTexts{"Band Levels:", "Use these slides to set levels of individual equalizer bands",
                                    "band levels"};
constexpr EqualizerTexts kCountTexts{"Number Of Bands In Equalizer.",
                                     "Click one of these buttons to change the number of bands in the equalizer.",
                                     "# bands In Eq"};

} // namespace

// Registers each control with the layout and remembers the indexes that ApplyModeLayout and
// PlaceBandSelector use later. Positions are fractions of the window: the bands begin at 0.22 and
// are 0.78 wide, which ends at 1.0. This is the mode 1 arrangement.
void CDaxEqualizer::SetUpLayout()
{
    m_layout.ResetComponents();
    m_layout.UseSmallCaption();
    const auto texts = [this](platform::Control& control, const EqualizerTexts& t, int index) {
        m_layout.SetComponentTitle(index, t.title);
        m_layout.SetComponentDescription(index, t.description);
        m_layout.SetComponentName(index, t.name);
        m_layout.ToolTips().AddTool(control, t.name);
    };
    const auto add = [&](platform::Control& control, float x, float y, float w, float h, int font,
                         const EqualizerTexts& t) {
        // Count() is the index the next component will get, so it is read before the control is
        // added, and nothing else may be added in between.
        const int index = m_layout.Count();
        texts(control, t, index);
        if (font > 0)
            m_layout.AddNiFontComponentScaled(&control, x, y, w, h, font);
        else
            m_layout.AddComponent(&control, x, y, w, h);
        return index;
    };
    platform::Control* bands[kMaxBands];
    for (int b = 0; b < kMaxBands; ++b) {
        bands[b] = &bandSlides[b];
        // The slides join the layout together after this loop, so Count() stays put and b gives
        // each its own index.
        texts(bandSlides[b], kBandTexts, m_layout.Count() + b);
    }
    m_bandGroup = m_layout.AddComponentGroup(bands, kMaxBands, 0.22f, 0.46f, 0.78f, 0.41f, false, false);
    m_selectorIndex = add(bandSelector, 0.22f, 0.87f, 0.78f, 0.13f, 0,
                          {"Selected Band:", "Use this slide to change the selected band.", "selected band"});
    m_antiClipIndex = add(antiClip, 0.12f, 0.0f, 0.1f, 0.1f, 12,
                          {"Anti-Clip:", "Press this button to turn on clipping protection.", "anti-clip"});
    m_tapsDisplayIndex =
        add(tapsDisplay, 0.12f, 0.8f, 0.1f, 0.1f, 12,
            {"Number Of Filter Taps:", "This displays the number of filter taps in the selected equalizer band.",
             "# filter taps"});
    m_comboIndex = m_layout.Count();
    texts(filterCombo,
          {"Filter Type:", "Use this to select the type of filter the equalizer uses.", "filter type"},
          m_comboIndex);
    // Its cell, not a fixed height: a Qt drop-down opens its list outside
    // its own height.
    m_layout.AddComponent(&filterCombo, 0.0f, 0.1f, 0.22f, 0.1f);
    m_graphIndex = add(responseGraph, 0.22f, 0.0f, 0.78f, 0.46f, 0,
                       {"Frequency Response Plot:",
                        "This displays the frequency response of the equalizer band filters.\nYou can move the "
                        "vertical white lines to change the band filter cut-off frequencies.",
                        "frequency response"});
    m_onIndex = add(onButton, 0.0f, 0.0f, 0.12f, 0.1f, 12,
                    {"Equalizer On Button:", "Click here to turn the equalizer on.", "turn equalizer on"});
    m_tapsSlideIndex =
        add(tapsSlide, 0.12f, 0.2f, 0.1f, 0.6f, 0,
            {"", "Use this slide to adjust the number of filter taps in the selected equalizer band.",
             "# filter taps"});
    platform::Control* counts[4];
    const int firstCount = m_layout.Count();
    for (int k = 0; k < 4; ++k) {
        counts[k] = &bandCountButtons[k];
        texts(bandCountButtons[k], kCountTexts, firstCount + k);
    }
    m_countGroup = m_layout.AddComponentGroup(counts, 4, 0.0f, 0.2f, 0.12f, 0.6f, true, false);
    for (int k = 0; k < 4; ++k)
        m_layout.SetComponentFontSize(firstCount + k, 12);
    m_isolateIndex = add(isolate, 0.0f, 0.92f, 0.22f, 0.08f, 10,
                         {"Isolate Band:", "Click this button to isolate the selected equalizer band.",
                          "isolate band"});
    m_resetIndex = add(resetTaps, 0.0f, 0.8f, 0.12f, 0.1f, 8,
                       {"Reset Filter Complexity",
                        "Click this button to reset the number of filter taps to their default values.",
                        "reset # filter taps"});
    // Comes last, when all components and groups are registered.
    m_layout.CalculateLayout(kDialogId);
}

void CDaxEqualizer::PlaceBandSelector()
{
    // Before SetUpLayout there is no group to measure.
    if (m_bandGroup < 0)
        return;
    const CDaxLayout::Group& g = m_layout.GroupAt(m_bandGroup);
    const int n = std::max(1, static_cast<int>(bandCount));
    // With 12 bands in mode 1, w is 0.78 / 12 = 0.065, so the selector starts at 0.2525 and is
    // 0.735 wide. With 2 bands w is 0.39, giving 0.415 and 0.41.
    const float w = g.w / static_cast<float>(n);
    // Its ends sit at the centres of the first and last band slides shown.
    m_layout.SetComponentRect(m_selectorIndex, g.x + w / 2.0f, 0.87f, n * w - w + 0.02f, 0.13f);
}

// Arranges the window for the current mode. Mode 1 keeps a left column of 0.22 for the taps,
// filter type and anti-clip controls; mode 0 hides these, narrows the column to 0.12 and gives the
// graph and slides the rest. Callers set mode first.
void CDaxEqualizer::ApplyModeLayout()
{
    if (m_bandGroup < 0)
        return;
    const bool own = mode == 1;
    const float x = own ? 0.22f : 0.12f;
    const float width = own ? 0.78f : 0.88f;
    m_layout.SetComponentRect(m_graphIndex, x, 0.0f, width, 0.46f);
    m_layout.SetGroupRect(m_bandGroup, x, 0.46f, width, 0.41f);
    // Follows the new group rectangle, so that the slides in use share the new width.
    m_layout.SplitGroup(m_bandGroup, bandCount);
    if (own)
        m_layout.SetGroupRect(m_countGroup, 0.0f, 0.2f, 0.12f, 0.6f);
    else
        m_layout.SetGroupRect(m_countGroup, 0.0f, 0.1f, 0.12f, 0.8f);
    m_layout.SplitGroup(m_countGroup, 4);
    isolate.SetStateTextB(own ? "Isolate -->" : "Iso->");
    m_layout.SetComponentRect(m_isolateIndex, 0.0f, 0.92f, own ? 0.22f : 0.12f, 0.08f);
    for (int index : {m_tapsDisplayIndex, m_tapsSlideIndex, m_comboIndex, m_resetIndex, m_antiClipIndex})
        m_layout.SetComponentVisible(index, own);
    for (platform::Control* c : {static_cast<platform::Control*>(&tapsDisplay), static_cast<platform::Control*>(&tapsSlide),
                                 static_cast<platform::Control*>(&filterCombo), static_cast<platform::Control*>(&resetTaps),
                                 static_cast<platform::Control*>(&antiClip)})
        c->SetVisible(own);
    // Reads the band group's rectangle, so it has to follow the changes above.
    PlaceBandSelector();
    Relayout();
}

void CDaxEqualizer::Relayout()
{
    // Without a view there is nothing to move; View() positions the controls itself when it makes
    // one.
    if (m_view)
        OnSize(ui::kSizeRestored);
}

// Brings the selector's colour, the two edge cursors and the taps slide into line with the
// selected band. Band b is drawn by plot b + 1, whose colour must already be set. Mode 0 stops
// after the colour, as the cursors and taps belong to the window's own filters.
void CDaxEqualizer::OnBandSelectorChanged()
{
    const int b = std::clamp(SelectedBand(), 0, bandCount - 1);
    bandSelector.Pointer(1).SetColor(responseGraph.Plot(b + 1).GetColor());
    if (mode != 1)
        return;
    const bool ints = g_eqIntegerPath[m_deck == 1 ? 1 : 0].load() == 1;
    const int lower = ints ? leftBank16.GetBandFrequencyIndex(b, 0) : leftBankFloat.GetBandFrequencyIndex(b, 0);
    const int upper = ints ? leftBank16.GetBandFrequencyIndex(b, 1) : leftBankFloat.GetBandFrequencyIndex(b, 1);
    // Setting a cursor can raise CursorChange; the flag makes OnResponseCursorChanged return
    // instead of writing the edges back to the banks.
    m_movingCursor = true;
    // The first band has no lower edge to drag and the last no upper one.
    responseGraph.Cursor(1).SetVisible(b != 0);
    responseGraph.Cursor(2).SetVisible(b != bandCount - 1);
    responseGraph.Cursor(1).SetX(lower);
    responseGraph.Cursor(2).SetX(upper);
    m_movingCursor = false;
    // The band's tap count (which starts the taps timer in turn).
    const int taps = ints ? leftBank16.GetBandTaps(b) : leftBankFloat.GetBandTaps(b);
    if (taps > 0)
        tapsSlide.SetValue(taps);
}

void CDaxEqualizer::OnResponseCursorChanged(int cursor)
{
    if (m_movingCursor || (cursor != 1 && cursor != 2))
        return;
    const int b = SelectedBand();
    platform::GraphCursor& moved = responseGraph.Cursor(cursor);
    // 3 - cursor turns 1 into 2 and 2 into 1.
    platform::GraphCursor& other = responseGraph.Cursor(3 - cursor);
    // The edges never cross: the dragged cursor snaps onto the other one.
    if (responseGraph.Cursor(2).X() < responseGraph.Cursor(1).X()) {
        m_movingCursor = true;
        moved.SetX(other.X());
        m_movingCursor = false;
    }
    // Read after the snap: with cursor 2 at 60, dragging cursor 1 to 80 puts it back at 60, and 60
    // is what the banks get. Edge 0 is the lower one and edge 1 the upper, hence cursor - 1.
    const int point = static_cast<int>(moved.X());
    leftBankFloat.SetBandEdge(b, cursor - 1, point);
    rightBankFloat.SetBandEdge(b, cursor - 1, point);
    leftBank16.SetBandEdge(b, cursor - 1, point);
    rightBank16.SetBandEdge(b, cursor - 1, point);
    UpdateBandResponse(b);
    UpdateResponsePlot();
}

// Moves every other band in use to 0 and leaves the selected band's level alone. The former levels
// are not kept.
void CDaxEqualizer::Isolate()
{
    const int selected = SelectedBand();
    for (int b = 0; b < bandCount && b < kMaxBands; ++b)
        if (b != selected)
            bandSlides[b].SetValue(0.0);
}

void CDaxEqualizer::UpdateBandResponse(int band)
{
    const bool ints = g_eqIntegerPath[m_deck == 1 ? 1 : 0].load() == 1;
    // While a 12-band rebuild waits the banks still hold fewer bands.
    const int held = ints ? leftBank16.GetBandCount() : leftBankFloat.GetBandCount();
    if (band < 0 || band >= bandCount || band >= kMaxBands || band >= held)
        return;
    float r[CDaxFilterBank::kResponsePoints];
    if (ints)
        leftBank16.GetBandResponse(band, r);
    else
        leftBankFloat.GetBandResponse(band, r);
    const float gain = ints ? leftBank16.GetBandGain(band) : leftBankFloat.GetBandGain(band);
    // The filter's shape is scaled by the band's gain, so a point of 90 is drawn at 45 when the
    // gain is 0.5.
    std::vector<double> plot(CDaxFilterBank::kResponsePoints);
    for (int i = 0; i < CDaxFilterBank::kResponsePoints; ++i)
        plot[i] = r[i] * gain;
    responseGraph.Plot(band + 1).PlotY(plot);
}

// Draws the combined curve on plot 13: in mode 0 as steps taken from the slides, in mode 1 as the
// computed total of the left bank in use. The right bank gets the same settings and needs no curve
// of its own.
void CDaxEqualizer::UpdateResponsePlot()
{
    constexpr int points = CDaxFilterBank::kResponsePoints;
    if (mode == 0) {
        // Unity (0.5) on the 96.33 line; point i shows band i / (150 / n).
        const int per = points / std::max(1, bandCount);
        for (int i = 0; i < points; ++i) {
            // With 12 bands and 150 points, per is 12, so points 144 to 149 would give band 12,
            // which doesn't exist; the minimum keeps them on band 11.
            const int k = std::min(i / per, bandCount - 1);
            m_responseCurve[i] = static_cast<float>(bandSlides[k].Value() * 192.66);
        }
    } else {
        const bool ints = g_eqIntegerPath[m_deck == 1 ? 1 : 0].load() == 1;
        const float* total;
        if (ints) {
            // The total must be computed before it is fetched, or the curve would show earlier
            // settings.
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

// Runs for each audio block, so it does little: the button's colour is set only when the clip
// state changes. With anti-clip off it leaves m_shownGain alone, because OnBandLevelChanged then
// keeps it.
template <class Bank>
void CDaxEqualizer::ShowClip(bool clip, const Bank& left)
{
    if (!antiClip.Value())
        return;
    if (clip != m_clipLight)
        antiClip.SetOnColor(clip ? CNiColor(196, 10, 20) : m_antiClipColour);
    m_clipLight = clip;
    // Kept here and drawn by the slides' second pointers on timer 3: moving
    // a pointer raises its events, which this per-block path must not pay
    // for.
    for (int b = 0; b < bandCount && b < kMaxBands; ++b)
        m_shownGain[b] = left.GetBandCurrentGain(b);
}

// Despite its name this is where a 16-bit block passes through the filters, one bank per channel,
// before the display values are taken. The gains shown come from the left bank.
void CDaxEqualizer::ShowLevels16(std::int16_t* left, std::int16_t* right, bool writeBack)
{
    bool clip = false;
    // Read once, so both channels of a block get the same setting even if the button changes
    // meanwhile.
    const bool protect = antiClip.Value();
    leftBank16.Process(left, writeBack, protect, clip);
    rightBank16.Process(right, writeBack, protect, clip);
    ShowClip(clip, leftBank16);
}

// The float counterpart of ShowLevels16, with the same steps on the float banks.
void CDaxEqualizer::ShowLevelsFloat(float* left, float* right, bool writeBack)
{
    bool clip = false;
    const bool protect = antiClip.Value();
    leftBankFloat.Process(left, writeBack, protect, clip);
    rightBankFloat.Process(right, writeBack, protect, clip);
    ShowClip(clip, leftBankFloat);
}

float CDaxEqualizer::GetShownGain(int band) const
{
    // A band number out of range gives 0 instead of reading outside the array.
    return band >= 0 && band < kMaxBands ? m_shownGain[band] : 0.0f;
}

void CDaxEqualizer::SetAllBandSlides(double value)
{
    for (CNiSlide& slide : bandSlides)
        slide.SetValue(value);
}

void CDaxEqualizer::SetOwnEqualizerMode()
{
    // Zero lies in both modes' ranges, so the axis can change without leaving a value outside it.
    // mode is still unchanged here, so moves made in mode 0 still reach the main mixer.
    SetAllBandSlides(0.0);
    for (CNiSlide& slide : bandSlides) {
        slide.Pointer(2).SetVisible(true);
        slide.GetAxis().SetMinMax(0.0, 2.0);
    }
    for (int p = 1; p <= kMaxBands; ++p)
        responseGraph.Plot(p).SetVisible(true);
    mode = 1;
    ApplyModeLayout();
    // The main mixer's equalizer is turned off whatever the on button says, since this window's
    // banks take over.
    platform::SendMessage(g_hMainMixer, WM_APP_EQ_ENABLE, static_cast<platform::WPARAM>(m_deck), 0);
    // In mode 0 a new count goes to the main mixer only, so the banks may still hold an old one;
    // this sets them and returns the slides to 1.0.
    ChangeBandCount(bandCount, true);
}

void CDaxEqualizer::SetDirectSoundMode()
{
    SetAllBandSlides(0.0);
    for (CNiSlide& slide : bandSlides) {
        slide.Pointer(2).SetVisible(false);
        slide.GetAxis().SetMinMax(0.0, 1.0);
    }
    responseGraph.Cursor(1).SetVisible(false);
    responseGraph.Cursor(2).SetVisible(false);
    for (int p = 1; p <= kMaxBands; ++p)
        responseGraph.Plot(p).SetVisible(false);
    // Set before the slides move to 0.5 below, so that those levels are posted to the main mixer.
    mode = 0;
    ApplyModeLayout();
    if (onButton.Value())
        platform::SendMessage(g_hMainMixer, WM_APP_EQ_ENABLE, static_cast<platform::WPARAM>(m_deck), 1);
    // Unity in this mode is the middle of the slide.
    SetAllBandSlides(0.5);
    UpdateResponsePlot();
}

// Applies a band count at once: to the banks or the main mixer, then to the slides, colours, graph
// and selector. With resetSlides the bands in use go to unity; without it they keep their levels.
// A count outside 1 to kMaxBands changes nothing.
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
    m_layout.SplitGroup(m_bandGroup, n);
    for (int b = 0; b < n; ++b) {
        if (resetSlides)
            bandSlides[b].SetValue(mode == 0 ? 0.5 : 1.0);
        // Called directly because a slide that didn't move raises no change, yet the banks need
        // its gain after a new count.
        OnBandLevelChanged(b);
        // t runs from -1 upwards across the bands. With 12 bands, band 0 gets (255, 0, 0), band 6
        // has t = 0 and gets (0, 255, 127), and band 11 gets (177, 77, 233).
        const double t = 2.0 * b / n - 1.0;
        const CNiColor colour(static_cast<int>(255.0 * t * t), static_cast<int>(255.0 - 255.0 * t * t),
                              static_cast<int>(255.0 * b / n));
        responseGraph.Plot(b + 1).SetColor(colour);
        bandSlides[b].Pointer(1).SetColor(colour);
    }
    for (int b = n; b < kMaxBands; ++b)
        bandSlides[b].SetValue(0.0);
    // The selector stays on a band that exists.
    if (bandSelector.Value() >= n)
        bandSelector.SetValue(n - 1);
    // The axis shrinks only after the value has been brought inside it.
    bandSelector.GetAxis().SetMinMax(0.0, n - 1);
    PlaceBandSelector();
    Relayout();
    OnBandSelectorChanged();
}

// Stores the count and leaves the work to timer 2, which calls ChangeBandCount. Until then
// bandCount can be larger than the count the banks hold, so code that reads a band must check
// both. The owner is told at the start with 0 and at the end with 1.
void CDaxEqualizer::SetBandCount(int n)
{
    if (n < 1 || n > kMaxBands)
        return;
    bandCount = n;
    platform::PostMessage(m_owner, WM_APP_LATENCY_DISPLAY, 0, 0);
    SetTimer(2, kTwelveBandsTimerMs);
}

// Accepts the four counts the buttons offer; any other number, such as 4, leaves the equalizer as
// it is.
void CDaxEqualizer::SetBandCountFromSettings(int n)
{
    if (n == 2 || n == 3 || n == 6)
        ChangeBandCount(n, true);
    else if (n == 12)
        SetBandCount(12);
}

void CDaxEqualizer::SetFilterType(const std::string& name)
{
    for (int i = 0; i < filterCombo.GetCount(); ++i) {
        filterCombo.SetCurSel(i);
        // The name must match exactly, including case.
        if (filterCombo.GetLBText(i) == name) {
            OnFilterTypeChanged();
            return;
        }
    }
}

void CDaxEqualizer::OnFilterTypeChanged()
{
    const int sel = filterCombo.GetCurSel();
    if (sel < 0)
        return;
    filterCombo.SetCurSel(sel);
    const std::string type = filterCombo.GetLBText(sel);
    // All four banks take the window before the redesign below, so both channels and both sample
    // paths stay alike.
    leftBank16.SetWindow(type.c_str());
    rightBank16.SetWindow(type.c_str());
    leftBankFloat.SetWindow(type.c_str());
    rightBankFloat.SetWindow(type.c_str());
    // Redesigns every band with the new window and the default taps.
    ChangeBandCount(bandCount, false);
}

void CDaxEqualizer::ShowTapsText(double taps)
{
    char text[32];
    // "%lg" whatever the user's locale.
    const auto end = std::to_chars(text, text + sizeof text, taps, std::chars_format::general, 6).ptr;
    // to_chars writes no terminating zero, so the string is built from the start and end pointers.
    // 150.0 is shown as "150" and 123.4567 as "123.457".
    tapsDisplay.SetStateTexts(std::string(text, end));
}

void CDaxEqualizer::OnTapsTimer()
{
    // Cleared so that the next slide move can start a new wait; the timer is stopped to make it
    // fire once per wait.
    m_tapsTimerPending = 0;
    KillTimer(1);
    const double taps = tapsSlide.Value();
    ShowTapsText(taps);
    const int band = std::clamp(SelectedBand(), 0, bandCount - 1);
    // The fraction is cut off: 100.7 on the slide gives the banks 100 taps.
    const int t = static_cast<int>(taps);
    leftBankFloat.SetBandTaps(band, t);
    rightBankFloat.SetBandTaps(band, t);
    leftBank16.SetBandTaps(band, t);
    rightBank16.SetBandTaps(band, t);
    UpdateBandResponse(band);
    UpdateResponsePlot();
}

void CDaxEqualizer::OnTimer(platform::UINT id)
{
    if (id == 1) {
        OnTapsTimer();
    } else if (id == 2) {
        // Stopped first, so one request leads to one rebuild.
        KillTimer(2);
        ChangeBandCount(bandCount, true);
        platform::PostMessage(m_owner, WM_APP_LATENCY_DISPLAY, 1, 0);
    } else if (id == 3) {
        for (int b = 0; b < bandCount && b < kMaxBands; ++b)
            bandSlides[b].Pointer(2).SetValue(m_shownGain[b]);
    }
}

void CDaxEqualizer::ResetTaps()
{
    leftBankFloat.SetDefaultTaps();
    rightBankFloat.SetDefaultTaps();
    leftBank16.SetDefaultTaps();
    rightBank16.SetDefaultTaps();
    const int former = SelectedBand();
    // While a delayed band count waits, the banks may hold fewer bands than bandCount; the smaller
    // number keeps the loop on bands that exist.
    const int n = std::min(static_cast<int>(bandCount), leftBankFloat.GetBandCount());
    for (int b = 0; b < n; ++b) {
        // The selector steps through the bands; the taps slide shows each
        // band's default.
        bandSelector.SetValue(b);
        const int taps = leftBankFloat.GetBandTaps(b);
        tapsSlide.SetValue(taps);
        leftBankFloat.SetBandTaps(b, taps);
        rightBankFloat.SetBandTaps(b, taps);
        // The 16-bit banks use their own default counts, not the float bank's.
        leftBank16.SetBandTaps(b, leftBank16.GetBandTaps(b));
        rightBank16.SetBandTaps(b, rightBank16.GetBandTaps(b));
        UpdateBandResponse(b);
    }
    bandSelector.SetValue(former);
    // Called directly because the selector may already stand on the former band, as when that was
    // the last one, and then no change is raised.
    OnBandSelectorChanged();
    // Every band is designed: the gathered slide moves need no redesign.
    m_tapsTimerPending = 0;
    KillTimer(1);
    ShowTapsText(tapsSlide.Value());
    UpdateResponsePlot();
}

void CDaxEqualizer::SetBandSlide(int band, double delta)
{
    if (band < 0 || band >= kMaxBands)
        return;
    CNiSlide& slide = bandSlides[band];
    const CNiAxis& axis = slide.GetAxis();
    // The sum is held to the axis of the current mode: 0.9 + 0.2 becomes 1.0 in mode 0 but 1.1 in
    // mode 1.
    slide.SetValue(std::clamp(slide.Value() + delta, axis.GetMinimum(), axis.GetMaximum()));
}

void CDaxEqualizer::KillTimers()
{
    KillTimer(1);
    KillTimer(2);
    KillTimer(3);
    // If this stayed set with the timer gone, the taps slide would ignore all further moves.
    m_tapsTimerPending = 0;
}

// Makes the window on first use and returns the same one afterwards; m_view keeps ownership. The
// title takes its letter from m_deck, so SetUpWindow has to come first.
QWidget* CDaxEqualizer::View()
{
    if (!m_view) {
        std::string title = std::string("Deck ") + static_cast<char>('A' + m_deck) + " Equalizer";
        const std::vector<platform::Control*> controls = All();
        m_view = ui::CreateLayoutView(
            title, controls, m_layout,
            ui::LayoutViewEvents{[this] { OnCancel(); }, [this](int sizeType) { OnSize(sizeType); }});
        OnSize(ui::kSizeRestored);
    }
    return m_view.get();
}

void CDaxEqualizer::Show(bool on)
{
    // Hiding a window that was never made needs no work, and View() would create it just for that.
    if (!on && !m_view)
        return;
    ui::ShowLayoutView(View(), on);
}

void CDaxEqualizer::OnCancel()
{
    // The owner is told which window closes, by its dialog number, before it is hidden.
    platform::SendMessage(m_owner, WM_APP_WINDOW_CLOSED, kDialogId, 0);
    Show(false);
}

void CDaxEqualizer::OnSize(int sizeType)
{
    // A minimized window has no useful area to lay the controls out in.
    if (sizeType == ui::kSizeMinimized || !m_view)
        return;
    m_layout.RepositionAll(ui::GetViewWindowRect(m_view.get(), m_layout));
}

void CDaxEqualizer::ShowFrame(bool on)
{
    // The layout holds the caption state even without a view, and it must be current before OnSize
    // measures the window.
    m_layout.SetHasCaption(on);
    if (m_view)
        ui::SetViewFrame(m_view.get(), on);
    OnSize(ui::kSizeRestored);
}

WindowRect CDaxEqualizer::GetToolWindowRect() const
{
    const LayoutRect r = m_view ? ui::GetViewWindowRect(m_view.get(), m_layout) : m_layout.WindowRect();
    return WindowRect{r.left, r.top, r.right, r.bottom};
}

void CDaxEqualizer::PlaceToolWindow(const WindowRect& r)
{
    // View() creates the window if necessary, so m_view can be used directly in the lines below.
    ui::SetViewWindowRect(View(), m_layout, LayoutRect{r.left, r.top, r.right, r.bottom});
    OnSize(ui::kSizeRestored);
    ui::RaiseLayoutView(m_view.get());
    ui::ShowLayoutView(m_view.get(), true);
}

// Passes one slide's level on. In mode 0 it is posted to the main mixer, with deck and band packed
// in one parameter and the float in the other; the banks are given it in both modes.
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
    // Without anti-clip the gain applied is the slide's own.
    if (!antiClip.Value()) {
        m_shownGain[band] = value;
        bandSlides[band].Pointer(2).SetValue(value);
    }
    // The single band curves are hidden in mode 0, so only the combined curve is redrawn there.
    if (mode == 1)
        UpdateBandResponse(band);
    UpdateResponsePlot();
}

// Uses the first and third colours and ignores the other two. Buttons swap face and text colours
// between off and on, so the text stays distinct from the face. The casts skip a control whose
// number matches but whose type doesn't.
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
