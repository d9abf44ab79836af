#include "decks/deck_controls.h"

#include "decks/deck.h"

using namespace deck_text;

CDaxDeckControls::CDaxDeckControls()
{
    for (CNiButton* b : {&eject, &startStop, &needle, &previous, &next})
        b->SetAction(CNiButton::Action::Indicator);
    direction.SetAction(CNiButton::Action::SwitchWhenPressed);
    rewind.SetAction(CNiButton::Action::SwitchUntilReleased);
    fastForward.SetAction(CNiButton::Action::SwitchUntilReleased);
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
    for (CNiButton* label : {&title, &trackCounter, &timeDisplay, &tempoLabel}) {
        label->SetLook(CNiButton::Look::Label);
        label->SetAction(CNiButton::Action::Indicator);
    }
    title.SetStateTexts(CDaxDeck::kNoTrackText);
    trackCounter.SetStateTexts("0/0");
    timeDisplay.SetStateTexts("0:00:00");
    tempoLabel.SetStateTexts("0.0%");
    for (CNiButton* light : {&readErrorLight, &freshDataLight, &discBufferLight}) {
        light->SetLook(CNiButton::Look::Light);
        light->SetAction(CNiButton::Action::Indicator);
    }
    modeButton.SetStateTexts("File");
    modeButton.SetAction(CNiButton::Action::Indicator);
    platterMode.SetStateTexts("Drag");
    platterMode.SetAction(CNiButton::Action::Indicator);
    tempo.GetAxis().SetMinMax(-8.0, 8.0);
    spindle.GetAxis().SetMinMax(-1.0, 1.0);
    balance.GetAxis().SetMinMax(-1.0, 1.0);
    effectSlide1.GetAxis().SetMinMax(0.0, 1.0);
    effectSlide2.GetAxis().SetMinMax(0.0, 1.0);
    graphRange.SetPointerCount(2);
    for (CNiKnob* k : {&knob2D, &knob3D}) {
        k->GetAxis().SetMinMax(0.0, 1.0);
        k->SetPointerCount(2);
        k->Pointer(2).SetMode(CNiPointer::Mode::Indicator);
    }
    knob2D.SetVisible(false);
}
