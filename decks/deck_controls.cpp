#include "decks/deck_controls.h"

#include "decks/deck.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

#include <algorithm>


CDaxDeckControls::CDaxDeckControls()
{
    ui::BuildControls(resources::DialogTemplateOf(resources::kDeckDialog), All());
    // What the table does not say: the meters' fill and pointers, the graph
    // range's second indicator, and the platter knobs' whole-turn scale.
    graphRange.Pointer(4).SetMode(CNiPointer::Mode::Indicator);
    for (CNiSlide* meter : {&leftPeakMeter, &rightPeakMeter}) {
        meter->SetFillVisible(true);
        meter->Pointer(1).SetMode(CNiPointer::Mode::Indicator);
    }
    for (CNiKnob* k : {&knob2D, &knob3D})
        k->SetAngles(135.0, 134.99);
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
