#pragma once
// Views of the control models. A view is a Qt widget owned by its parent
// widget; it draws its model, follows every change of it, and turns the
// user's mouse input into the model's events. A model may be destroyed
// before its view: the view then shows nothing and ignores input.

class QWidget;

namespace platform {

class Control;

// The right view for the control's kind, made a child of parent and placed
// at the control's geometry.
QWidget* CreateControlView(Control& control, QWidget* parent);

} // namespace platform
