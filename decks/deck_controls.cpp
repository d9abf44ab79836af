/*
 * Passes the deck dialog's template and pointers to the struct's controls to the dialog builder at
 * construction.
 */
#include "decks/deck_controls.h"

#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

CDaxDeckControls::CDaxDeckControls()
{
    ui::BuildControls(resources::DialogTemplateOf(resources::kDeckDialog), All());
}

std::vector<platform::Control*> CDaxDeckControls::All()
{
    // The pointers refer to this object's own members, so they are valid only while it lives; a
    // control left out here never reaches the builder.
    return {&eject, &startStop, &needle, &direction, &rewind, &fastForward, &previous, &next, &progress, &title,
            &trackCounter, &discBufferLight, &timeDisplay, &readErrorLight, &freshDataLight, &tempoLabel,
            &modeButton, &driveChooser, &effectChooser, &effectSlide1, &effectSlide2, &tempo, &spindle,
            &balance, &graphRange, &knob2D, &knob3D, &platterMode, &cdErrorCorrection};
}
