/*
 * Fills a deck's effect chooser, sets the two parameter slides for the chosen effect and writes
 * their value labels. kTable drives it: the chooser lists the rows' names, and a choice is looked
 * up again by its text to get captions, ranges and defaults. A choice runs both parameter
 * handlers, which refresh the labels and post the parameters to the main mixer, and then sends the
 * effect message. Label repeats the effect names as literals, so a new or renamed row needs a
 * matching branch there.
 */
#include "decks/deck_effects.h"

#include "decks/deck.h"
#include "core/messages.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace deck_effects {

namespace {

// Row 0 must stay kNoEffect, because Find skips it and FillEffectChooser selects it. Each slide
// holds caption, minimum, maximum and default in the slide's own unit: Echo's default delay of 500
// is labelled 0.5s.
const DeckEffect kTable[kCount] = {
    {kNoEffect, {{"", 0, 0, 0}, {"", 0, 0, 0}}},
    {"Chorus", {{"fdbk", -99, 99, 25}, {"freq", 0, 10, 1.1}}},
    {"Compressor", {{"gain", -60, 60, 0}, {"attack", 0.01, 500, 10}}},
    {"Distortion", {{"gain", -60, 0, -18}, {"edge", 0, 100, 15}}},
    {"Echo", {{"fdbk", 0, 100, 50}, {"delay", 1, 2000, 500}}},
    {"Flanger", {{"fdbck", -99, 99, -50}, {"delay", 0, 4, 2}}},
    {"Gargle", {{"rate", 1, 1000, 20}, {"wave", 0, 2, 0}}},
    {"Reverb", {{"Length", 0.001, 3000, 1000}, {"HF%", 0.001, 0.999, 0.001}}},
};

// "%g" without the user's locale.
std::string G(double v)
{
    // Six significant digits hide binary residue, so 3 * 0.1 prints as 0.3. to_chars adds no
    // terminating zero, hence the string is built from the end pointer.
    char text[32];
    const auto res = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
    return std::string(text, res.ptr);
}

// trunc(v x scale) / steps, printed with its unit: the labels truncate, never round.
std::string Truncated(double v, double scale, double step, const char* unit)
{
    // trunc cuts toward zero: -0.57 with scale 10 and step 0.1 becomes -5 and then -0.5.
    return G(std::trunc(v * scale) * step) + unit;
}

} // namespace

const DeckEffect* Table() { return kTable; }

const DeckEffect* Find(const std::string& name)
{
    for (int i = 1; i < kCount; ++i)
        if (name == kTable[i].name)
            return &kTable[i];
    return nullptr;
}

std::string Label(const std::string& name, int n, double v)
{
    const bool first = n == 1;
    if (n != 1 && n != 2)
        return {};
    if (name == "Chorus")
        return first ? Truncated(v, 10, 0.1, "%") : Truncated(v, 1, 1, "Hz");
    if (name == "Compressor")
        return first ? Truncated(v, 10, 0.1, "dB") : Truncated(v * 0.001, 100, 0.01, "s");
    if (name == "Distortion")
        return first ? Truncated(v, 10, 0.1, "dB") : Truncated(v, 10, 0.1, "%");
    if (name == "Echo")
        return first ? Truncated(v, 100, 0.01, "%") : Truncated(v * 0.001, 100, 0.01, "s");
    if (name == "Flanger")
        return first ? Truncated(v, 100, 0.01, "%") : Truncated(v, 100, 0.01, "ms");
    // The wave slide runs from 0 to 2: values below 1 read tri, those from 1 up read sqr.
    if (name == "Gargle")
        return first ? Truncated(v, 1, 1, "Hz") : (v < 1.0 ? "tri" : "sqr");
    if (name == "Reverb")
        return first ? Truncated(v * 0.001, 100, 0.01, "s") : Truncated(v * 100, 100, 0.01, "%");
    return {};
}

} // namespace deck_effects

// ---------------------------------------------------------------- the deck's chooser

void CDaxDeck::FillEffectChooser()
{
    platform::ComboBox& chooser = m_controls->effectChooser;
    chooser.ResetContent();
    for (int i = 0; i < deck_effects::kCount; ++i)
        chooser.AddString(deck_effects::Table()[i].name);
    chooser.SetCurSel(0);
}

void CDaxDeck::OnSelChangeEffect()
{
    Controls& c = *m_controls;
    c.effectChooser.SetCurSel(c.effectChooser.GetCurSel());
    const std::string name = c.effectChooser.GetWindowText();
    CNiSlide* slides[2] = {&c.effectSlide1, &c.effectSlide2};
    if (const DeckEffect* effect = deck_effects::Find(name)) {
        for (int i = 0; i < 2; ++i) {
            const DeckEffect::Slide& s = effect->slides[i];
            slides[i]->SetEnabled(true);
            slides[i]->SetCaption(s.caption);
            // The range goes in before the default, so the value is set on the new effect's axis.
            slides[i]->GetAxis().SetMinMax(s.minimum, s.maximum);
            slides[i]->SetValue(s.defaultValue);
        }
    } else if (name == deck_effects::kNoEffect) {
        // The ranges stay those of the effect before.
        for (CNiSlide* s : slides) {
            s->SetValue(s->GetAxis().GetMinimum());
            s->SetCaption("");
            s->SetEnabled(false);
        }
    }
    OnEffectParameter1Changed();
    OnEffectParameter2Changed();
    // Sent while the parameters were only posted: the main mixer builds the
    // effect first and sets its parameters afterwards.
    platform::SendMessage(m_mainMixer, WM_APP_DECK_EFFECT, static_cast<platform::WPARAM>(deckIndex), 0);
}

void CDaxDeck::OnEffectParameterChanged(int n)
{
    Controls& c = *m_controls;
    const std::string name = c.effectChooser.GetWindowText();
    // Without an effect both labels are cleared, whichever parameter n is, and nothing is posted.
    if (name == deck_effects::kNoEffect) {
        c.effectValue1.SetStateTexts("");
        c.effectValue2.SetStateTexts("");
        return;
    }
    if (!deck_effects::Find(name))
        return;
    CNiButton& label = n == 1 ? c.effectValue1 : c.effectValue2;
    label.SetStateTexts(deck_effects::Label(name, n, GetEffectParameter(n)));
    platform::PostMessage(m_mainMixer, WM_APP_EFFECT_PARAMETER, static_cast<platform::WPARAM>(deckIndex), n);
}

void CDaxDeck::OnEffectParameter1Changed() { OnEffectParameterChanged(1); }
void CDaxDeck::OnEffectParameter2Changed() { OnEffectParameterChanged(2); }
