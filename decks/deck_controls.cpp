#include "decks/deck_controls.h"

#include "decks/deck.h"

#include <algorithm>

using namespace deck_text;

CDaxDeckControls::CDaxDeckControls()
{
    using Action = CNiButton::Action;
    for (CNiButton* b : {&eject, &startStop, &needle, &previous, &next})
        b->SetAction(Action::Indicator);
    direction.SetAction(Action::SwitchWhenPressed);
    rewind.SetAction(Action::SwitchUntilReleased);
    fastForward.SetAction(Action::SwitchUntilReleased);
    eject.SetStateTexts("eject");
    startStop.SetStateTexts(kStart);
    needle.SetStateTexts(kDrop);
    direction.SetStateTextA("fwd");
    direction.SetStateTextB("rev");
    rewind.SetStateTexts("<<");
    fastForward.SetStateTexts(">>");
    previous.SetStateTexts("|<");
    next.SetStateTexts(">|");
    progress.GetAxis().SetMinMax(0.0, 1.0);
    progress.Pointer(1).SetColor(kPointerGrey);
    for (CNiButton* label : {&title, &trackCounter, &timeDisplay, &tempoLabel, &effectValue1, &effectValue2,
                             &peakValue}) {
        label->SetLook(CNiButton::Look::Label);
        label->SetAction(Action::Indicator);
    }
    title.SetStateTexts(CDaxDeck::kNoTrackText);
    trackCounter.SetStateTexts("0/0");
    timeDisplay.SetStateTexts("00:00:00");
    tempoLabel.SetStateTexts("0.0%");
    peakValue.SetStateTexts("0.0");
    for (CNiButton* light : {&readErrorLight, &freshDataLight, &discBufferLight}) {
        light->SetLook(CNiButton::Look::Light);
        light->SetAction(Action::Indicator);
    }
    // Buttons whose meaning is their caption: the handlers switch the texts.
    for (CNiButton* b : {&modeButton, &platterMode, &turntable2D3D, &timeMode, &tempoUp, &tempoDown, &graphType,
                         &graphChannels, &beatFindMode})
        b->SetAction(Action::Indicator);
    modeButton.SetStateTexts("File");
    platterMode.SetStateTexts("Drag");
    turntable2D3D.SetStateTexts("3D");
    timeMode.SetStateTexts("Elapsed In Track:");
    tempoUp.SetStateTexts("+1%");
    tempoDown.SetStateTexts("-1%");
    resetTempo.SetStateTexts("reset");
    autoPan.SetStateTexts("pan");
    // The deck opens on the spectrum: the scope's own controls are stacked
    // under the beat light band selector and stay out of sight.
    graphType.SetStateTexts("Bars");
    graphChannels.SetStateTexts("1");
    beatFindMode.SetStateTexts("Man");
    sumScope.SetStateTexts("sum");
    showEqualizer.SetStateTexts("EQ");
    showPlayList.SetStateTexts("list");
    showDeckInfo.SetStateTexts("info");
    cdErrorCorrection.SetStateTexts("fix");
    phaseVocoder.SetStateTexts("PV");
    static const char* const kBandTexts[5] = {"2", "3", "6", "12", "24"};
    for (int i = 0; i < 5; ++i) {
        bands[i].SetStateTexts(kBandTexts[i]);
        bands[i].SetAction(Action::Indicator);
    }
    for (int i = 0; i < 3; ++i)
        scopeBands[i].SetStateTexts(std::to_string(i + 1));

    tempo.GetAxis().SetMinMax(-8.0, 8.0);
    spindle.GetAxis().SetMinMax(-1.0, 1.0);
    balance.GetAxis().SetMinMax(-1.0, 1.0);
    // Auto-pan speed in sweeps per second.
    autoPanSpeed.GetAxis().SetMinMax(0.0, 2.0);
    // Until an effect is chosen its slides run 0 .. 1.
    effectSlide1.GetAxis().SetMinMax(0.0, 1.0);
    effectSlide2.GetAxis().SetMinMax(0.0, 1.0);
    // Scope gain as a factor on the traces.
    scopeGain.GetAxis().SetMinMax(0.0, 10.0);
    scopeGain.SetValue(1.0);
    scopeTimeRange.GetAxis().SetMinMax(0.1, 10.0);
    scopeTimeRange.SetValue(1.0);
    beatLedBand.GetAxis().SetMinMax(0.0, 24.0);
    graphRange.SetPointerCount(4);
    graphRange.GetAxis().SetMinMax(0.0, 280000.0);
    for (int i : {3, 4})
        graphRange.Pointer(i).SetMode(CNiPointer::Mode::Indicator);
    for (CNiSlide* meter : {&leftPeakMeter, &rightPeakMeter}) {
        meter->GetAxis().SetMinMax(50.0, 96.0);
        meter->SetPointerCount(2);
        meter->SetFillVisible(true);
        for (int i : {1, 2})
            meter->Pointer(i).SetMode(CNiPointer::Mode::Indicator);
    }
    for (CNiKnob* k : {&knob2D, &knob3D}) {
        k->GetAxis().SetMinMax(0.0, 1.0);
        k->SetAngles(135.0, 134.99);
        k->SetPointerCount(2);
        k->Pointer(2).SetMode(CNiPointer::Mode::Indicator);
    }
    knob2D.SetVisible(false);
    cdErrorCorrection.SetVisible(false);
    for (platform::Control* scope : std::initializer_list<platform::Control*>{
             &scopeGain, &scopeTimeRange, &sumScope, &scopeBands[0], &scopeBands[1], &scopeBands[2]})
        scope->SetVisible(false);
}

std::vector<platform::Control*> CDaxDeckControls::All()
{
    std::vector<platform::Control*> all = {
        &eject, &startStop, &needle, &direction, &rewind, &fastForward, &previous, &next, &progress, &title,
        &trackCounter, &discBufferLight, &timeDisplay, &timeMode, &readErrorLight, &freshDataLight, &tempoLabel,
        &modeButton, &driveChooser, &effectChooser, &effectSlide1, &effectSlide2, &effectValue1, &effectValue2,
        &tempo, &spindle, &tempoUp, &tempoDown, &resetTempo, &balance, &autoPan, &autoPanSpeed, &graphRange,
        &knob2D, &knob3D, &turntable2D3D, &platterMode, &showEqualizer, &showPlayList, &showDeckInfo,
        &phaseVocoder, &cdErrorCorrection, &graphType, &graphChannels, &beatFindMode, &graphA, &graphB,
        &beatLedBand, &scopeGain, &leftPeakMeter, &rightPeakMeter, &sumScope, &peakValue, &scopeTimeRange};
    for (auto& b : bands)
        all.push_back(&b);
    for (auto& b : scopeBands)
        all.push_back(&b);
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->Id() < b->Id(); });
    return all;
}

platform::Control* CDaxDeckControls::ById(int id)
{
    for (platform::Control* c : All())
        if (c->Id() == id)
            return c;
    return nullptr;
}
