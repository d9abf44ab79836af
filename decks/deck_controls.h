#pragma once
// The deck window's controls the deck's operations touch, by dialog id, and
// the captions and pointer colours those operations switch between.

#include "platform/controls/ni_controls.h"

namespace deck_text {
inline constexpr const char* kStart = "start";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kDrop = "drop";
inline constexpr const char* kLift = "lift";
inline const CNiColor kPointerGrey(100, 100, 100);
inline const CNiColor kPointerRed(200, 15, 25);
} // namespace deck_text

struct CDaxDeckControls {
    CDaxDeckControls();
    CNiButton eject{1021}, startStop{1022}, needle{1023}, direction{1024};
    CNiButton rewind{1025}, fastForward{1026}, previous{1027}, next{1028};
    CNiSlide progress{1075};
    CNiButton title{1103};
    CNiButton trackCounter{1104};
    CNiButton discBufferLight{1105};
    CNiButton timeDisplay{1113};
    CNiButton readErrorLight{1106};
    CNiButton freshDataLight{1109};
    CNiButton tempoLabel{1112};
    CNiButton modeButton{1074};
    platform::ComboBox driveChooser{1069};
    platform::ComboBox effectChooser{1061};
    CNiSlide effectSlide1{1059}, effectSlide2{1060};
    CNiSlide tempo{1058};
    CNiSlide spindle{1094};
    CNiSlide balance{1063};
    CNiSlide graphRange{1098};
    CNiKnob knob2D{1072}, knob3D{1073};
    CNiButton platterMode{1090};
};
