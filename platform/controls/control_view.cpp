/*
 * Picks the widget class for a model by its kind and constructs it over that model, with the given
 * parent. Each view's constructor does the rest, so a new kind needs its own case here.
 */
#include "platform/controls/control_view.h"

#include "platform/controls/button_view.h"
#include "platform/controls/combo_box_view.h"
#include "platform/controls/edit_view.h"
#include "platform/controls/graph3d_view.h"
#include "platform/controls/graph_view.h"
#include "platform/controls/knob_view.h"
#include "platform/controls/led_strip_view.h"
#include "platform/controls/list_view_widget.h"
#include "platform/controls/slide_view.h"

namespace platform {

QWidget* CreateControlView(Control& control, QWidget* parent)
{
    // The casts are unchecked: the kind passed to Control's constructor must match the model's
    // real class, or the view works on the wrong type. Without a default label, compilers can warn
    // when an enumerator has no case.
    switch (control.Kind()) {
    case ControlKind::Button: return new ButtonView(static_cast<ButtonControl&>(control), parent);
    case ControlKind::Slide: return new SlideView(static_cast<SlideControl&>(control), parent);
    case ControlKind::Knob: return new KnobView(static_cast<KnobControl&>(control), parent);
    case ControlKind::Graph: return new GraphView(static_cast<GraphControl&>(control), parent);
    case ControlKind::Graph3D: return new Graph3DView(static_cast<Graph3DControl&>(control), parent);
    case ControlKind::ComboBox: return new ComboBoxView(static_cast<ComboBox&>(control), parent);
    case ControlKind::ListView: return new ListViewWidget(static_cast<ListView&>(control), parent);
    case ControlKind::LedStrip: return new LedStripView(static_cast<LedStrip&>(control), parent);
    case ControlKind::Edit: return new EditView(static_cast<EditControl&>(control), parent);
    }
    // Reached only by a kind outside the enumerators.
    return nullptr;
}

} // namespace platform
