/*
 * Each control is a plain member constructed with its dialog id, and the constructor then passes
 * them all to the dialog builder. The deck holds one such struct through a pointer and hands it
 * out by reference, so its jobs and its view work on the same control objects. The captions and
 * colours are constants shared by every source file that includes this one.
 */
#pragma once
// The deck window's controls the deck's operations touch, by dialog id, and
// the captions and pointer colours those operations switch between.

#include "decks/deck_ids.h"
#include "platform/controls/ni_controls.h"

#include <vector>

namespace deck_text {
inline constexpr const char* kStart = "start";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kDrop = "drop";
inline constexpr const char* kLift = "lift";
// Inline gives the whole program one object of each colour, although the header is included in
// many places.
inline const CNiColor kPointerGrey(100, 100, 100);
inline const CNiColor kPointerRed(200, 15, 25);
} // namespace deck_text

struct CDaxDeckControls {
    // The members are already constructed with their ids when the body runs, so the builder gets
    // pointers to live controls.
    CDaxDeckControls();
    // Every control, for the dialog builder.
    std::vector<platform::Control*> All();

    // A control added here must also be added to the list in All(), which is written out by hand.
    CNiButton eject{DeckControlId::kEject}, startStop{DeckControlId::kStartStop}, needle{DeckControlId::kNeedle}, direction{DeckControlId::kDirection};
    CNiButton rewind{DeckControlId::kRewind}, fastForward{DeckControlId::kFastForward}, previous{DeckControlId::kPreviousTrack}, next{DeckControlId::kNextTrack};
    CNiSlide progress{DeckControlId::kTrackProgress};
    CNiButton title{DeckControlId::kTitle};
    CNiButton trackCounter{DeckControlId::kTrackCounter};
    CNiButton discBufferLight{DeckControlId::kDiscBufferLight};
    CNiButton timeDisplay{DeckControlId::kTimeDisplay};
    CNiButton readErrorLight{DeckControlId::kReadErrorLight};
    CNiButton freshDataLight{DeckControlId::kFreshDataLight};
    CNiButton tempoLabel{DeckControlId::kTempoLabel};
    CNiButton modeButton{DeckControlId::kModeButton};
    platform::ComboBox driveChooser{DeckControlId::kDriveChooser};
    platform::ComboBox effectChooser{DeckControlId::kEffectChooser};
    CNiSlide effectSlide1{DeckControlId::kEffectSlide1}, effectSlide2{DeckControlId::kEffectSlide2};
    CNiSlide tempo{DeckControlId::kTempo};
    CNiSlide spindle{DeckControlId::kSpindle};
    CNiSlide balance{DeckControlId::kBalance};
    CNiSlide graphRange{DeckControlId::kGraphRange};
    CNiKnob knob2D{DeckControlId::kKnob2D}, knob3D{DeckControlId::kKnob3D};
    CNiButton platterMode{DeckControlId::kPlatterMode};
    CNiButton cdErrorCorrection{DeckControlId::kCdErrorCorrection};
};
