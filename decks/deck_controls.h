#pragma once
// The deck window's controls the deck's operations touch, by dialog id, and
// the captions and pointer colours those operations switch between.

#include "decks/deck_ids.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/ni_controls.h"

#include <vector>

namespace deck_text {
inline constexpr const char* kStart = "start";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kDrop = "drop";
inline constexpr const char* kLift = "lift";
inline const CNiColor kPointerGrey(100, 100, 100);
inline const CNiColor kPointerRed(200, 15, 25);
} // namespace deck_text

struct CDaxDeckControls {
    using Id = DeckControlId;
    CDaxDeckControls();
    CNiButton eject{Id::kEject}, startStop{Id::kStartStop}, needle{Id::kNeedle}, direction{Id::kDirection};
    CNiButton rewind{Id::kRewind}, fastForward{Id::kFastForward}, previous{Id::kPreviousTrack}, next{Id::kNextTrack};
    CNiSlide progress{Id::kTrackProgress};
    CNiButton title{Id::kTitle};
    CNiButton trackCounter{Id::kTrackCounter};
    CNiButton discBufferLight{Id::kDiscBufferLight};
    CNiButton timeDisplay{Id::kTimeDisplay};
    CNiButton timeMode{Id::kTimeMode};
    CNiButton readErrorLight{Id::kReadErrorLight};
    CNiButton freshDataLight{Id::kFreshDataLight};
    CNiButton tempoLabel{Id::kTempoLabel};
    CNiButton modeButton{Id::kModeButton};
    platform::ComboBox driveChooser{Id::kDriveChooser};
    platform::ComboBox effectChooser{Id::kEffectChooser};
    CNiSlide effectSlide1{Id::kEffectSlide1}, effectSlide2{Id::kEffectSlide2};
    CNiButton effectValue1{Id::kEffectValue1}, effectValue2{Id::kEffectValue2};
    CNiSlide tempo{Id::kTempo};
    CNiSlide spindle{Id::kSpindle};
    CNiButton tempoUp{Id::kTempoUp}, tempoDown{Id::kTempoDown};
    CNiButton resetTempo{Id::kResetTempo};
    CNiSlide balance{Id::kBalance};
    CNiButton autoPan{Id::kAutoPan};
    CNiSlide autoPanSpeed{Id::kAutoPanSpeed};
    CNiSlide graphRange{Id::kGraphRange};
    CNiKnob knob2D{Id::kKnob2D}, knob3D{Id::kKnob3D};
    CNiButton turntable2D3D{Id::kTurntable2D3D};
    CNiButton platterMode{Id::kPlatterMode};
    CNiButton showEqualizer{Id::kShowEqualizer}, showPlayList{Id::kShowPlayList}, showDeckInfo{Id::kShowDeckInfo};
    CNiButton phaseVocoder{Id::kPhaseVocoder};
    CNiButton cdErrorCorrection{Id::kCdErrorCorrection};
    CNiButton graphType{Id::kGraphType}, graphChannels{Id::kGraphChannels}, beatFindMode{Id::kBeatFindMode};
    CNiGraph graphA{Id::kGraphA}, graphB{Id::kGraphB};
    CNiSlide beatLedBand{Id::kBeatLedBand};
    CNiButton bands[5] = {CNiButton{Id::kBands2}, CNiButton{Id::kBands3}, CNiButton{Id::kBands6},
                          CNiButton{Id::kBands12}, CNiButton{Id::kBands24}};
    CNiButton scopeBands[3] = {CNiButton{Id::kScopeBand1}, CNiButton{Id::kScopeBand2}, CNiButton{Id::kScopeBand3}};
    CNiSlide scopeGain{Id::kScopeGain};
    CNiSlide leftPeakMeter{Id::kLeftPeakMeter}, rightPeakMeter{Id::kRightPeakMeter};
    CNiButton sumScope{Id::kSumScope};
    CNiButton peakValue{Id::kPeakValue};
    CNiSlide scopeTimeRange{Id::kScopeTimeRange};

    // Every bound control (the effect and drive choosers included), in id order.
    std::vector<platform::Control*> All();
    // The control with that dialog id, nullptr when the deck has none.
    platform::Control* ById(int id);
};
