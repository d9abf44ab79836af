#pragma once
// The instrument controls under the names the program's windows use.

#include "platform/controls/axis.h"
#include "platform/controls/button_control.h"
#include "platform/controls/color.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/edit_control.h"
#include "platform/controls/graph3d_control.h"
#include "platform/controls/graph_control.h"
#include "platform/controls/knob_control.h"
#include "platform/controls/led_strip.h"
#include "platform/controls/list_view.h"
#include "platform/controls/picture.h"
#include "platform/controls/slide_control.h"
#include "platform/controls/tool_tips.h"

using CNiColor = platform::Color;
using CNiPicture = platform::Picture;
using CNiAxis = platform::Axis;
using CNiPointer = platform::SlidePointer;
using CNiButton = platform::ButtonControl;
using CNiSlide = platform::SlideControl;
using CNiKnob = platform::KnobControl;
using CNiGraph = platform::GraphControl;
using CNiPlot = platform::GraphPlot;
using CNiCursor = platform::GraphCursor;
using CNiGraph3D = platform::Graph3DControl;
