/*
 * Turns a dialog template into the starting state of existing control models and into a plain Qt
 * window that shows them. BuildControls and BuildView both start with Bind, which pairs rows with
 * controls by id and throws when they do not match. Its result is in row order, so the later steps
 * use one index for row and control and cast by the row's kind. BuildControls then applies each
 * row to its model, whereas BuildView creates the window, sets its title and lays the controls out
 * in a grid or a column.
 */
#include "ui/dialog_builder.h"

#include "platform/controls/button_control.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/control.h"
#include "platform/controls/control_view.h"
#include "platform/controls/led_strip.h"
#include "platform/controls/pointer_control.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui {
namespace {

using resources::ControlKind;
using resources::ControlTemplate;
using resources::DialogTemplate;

// Buttons, lights and labels share one model kind, so Bind cannot tell them apart; ApplyButton
// gives them their different look and action.
platform::ControlKind ModelKind(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Button:
    case ControlKind::Light:
    case ControlKind::Label: return platform::ControlKind::Button;
    case ControlKind::Slide: return platform::ControlKind::Slide;
    case ControlKind::Knob: return platform::ControlKind::Knob;
    case ControlKind::Graph: return platform::ControlKind::Graph;
    case ControlKind::ComboBox: return platform::ControlKind::ComboBox;
    case ControlKind::LedStrip: return platform::ControlKind::LedStrip;
    }
    // Reached only by a value that none of the cases names.
    return platform::ControlKind::Button;
}

platform::ButtonControl::Action ButtonActionOf(resources::ButtonAction action)
{
    using Action = platform::ButtonControl::Action;
    switch (action) {
    case resources::ButtonAction::SwitchWhenPressed: return Action::SwitchWhenPressed;
    case resources::ButtonAction::SwitchWhenReleased: return Action::SwitchWhenReleased;
    case resources::ButtonAction::SwitchUntilReleased: return Action::SwitchUntilReleased;
    case resources::ButtonAction::Indicator: return Action::Indicator;
    }
    return Action::SwitchWhenPressed;
}

[[noreturn]] void Fail(const DialogTemplate& dialog, const std::string& what)
{
    throw std::logic_error("dialog " + std::to_string(dialog.id) + ": " + what);
}

// The control of each row, in table order.
std::vector<platform::Control*> Bind(const DialogTemplate& dialog, std::span<platform::Control* const> controls)
{
    std::vector<platform::Control*> bound;
    bound.reserve(dialog.controls.size());
    for (const ControlTemplate& row : dialog.controls) {
        // Null entries are skipped here, so a lookup never dereferences one.
        const auto it = std::find_if(controls.begin(), controls.end(),
                                     [&row](const platform::Control* c) { return c && c->Id() == row.id; });
        if (it == controls.end())
            Fail(dialog, "no control for id " + std::to_string(row.id));
        // Apply's static_casts rely on this check: a pair that passed it has the model class its
        // row's kind calls for.
        if ((*it)->Kind() != ModelKind(row.kind))
            Fail(dialog, "control " + std::to_string(row.id) + " is not of its row's kind");
        // The search goes on just past the first hit, so a second control with the same id throws
        // instead of being silently left out.
        if (std::find_if(it + 1, controls.end(), [&row](const platform::Control* c) {
                return c && c->Id() == row.id;
            }) != controls.end())
            Fail(dialog, "two controls with id " + std::to_string(row.id));
        bound.push_back(*it);
    }
    // Every row has added one entry by now, so fewer entries than controls means that some control
    // was not named. A null entry fails here too, since the span's size counts it: 5 rows against
    // 5 controls and a null gives 5 and 6.
    if (bound.size() != controls.size())
        Fail(dialog, "a control has no row");
    return bound;
}

void ApplyButton(const ControlTemplate& row, platform::ButtonControl& b)
{
    using Look = platform::ButtonControl::Look;
    using Action = platform::ButtonControl::Action;
    if (row.kind == ControlKind::Light || row.kind == ControlKind::Label) {
        b.SetLook(row.kind == ControlKind::Light ? Look::Light : Look::Label);
        b.SetAction(Action::Indicator);
    }
    // Comes after the look's default, so a light or label row with an action of its own overrides
    // Indicator.
    if (row.hasAction)
        b.SetAction(ButtonActionOf(row.action));
    // Without a caption the control keeps its texts. Without captionOn both states show the same
    // caption.
    if (row.caption) {
        b.SetStateTextA(row.caption);
        b.SetStateTextB(row.captionOn ? row.captionOn : row.caption);
    }
    if (row.hasValue)
        b.SetValue(row.value != 0.0);
}

void ApplyPointers(const ControlTemplate& row, platform::PointerControl& p)
{
    // A row whose ends are equal or reversed, such as 0 and 0, leaves the axis as the control has
    // it.
    if (row.axisMin < row.axisMax)
        p.GetAxis().SetMinMax(row.axisMin, row.axisMax);
    if (row.count > 0)
        p.SetPointerCount(row.count);
    // Pointers are numbered from 1, so 0 in the row means that no pointer becomes an indicator.
    if (row.indicatorPointer > 0)
        p.Pointer(row.indicatorPointer).SetMode(platform::SlidePointer::Mode::Indicator);
    if (row.hasPointerColor)
        p.Pointer(1).SetColor(platform::Color(row.pointerColor.red, row.pointerColor.green, row.pointerColor.blue));
    if (row.hasValue)
        p.SetValue(row.value);
}

// Needs a pair that Bind has matched, as the casts are unchecked and a control of another class
// would be undefined behaviour.
void Apply(const ControlTemplate& row, platform::Control& control)
{
    switch (row.kind) {
    case ControlKind::Button:
    case ControlKind::Light:
    case ControlKind::Label: ApplyButton(row, static_cast<platform::ButtonControl&>(control)); break;
    case ControlKind::Slide:
    case ControlKind::Knob: ApplyPointers(row, static_cast<platform::PointerControl&>(control)); break;
    case ControlKind::LedStrip: {
        auto& strip = static_cast<platform::LedStrip&>(control);
        if (row.count != strip.Count())
            strip.SetCount(row.count);
        break;
    }
    case ControlKind::Graph:
    case ControlKind::ComboBox: break;
    }
    // Rows can only hide or disable here. A visible, enabled row leaves the control's state alone,
    // so applying it again does not bring back a control hidden in the meantime.
    if (!row.visible)
        control.SetVisible(false);
    if (!row.enabled)
        control.SetEnabled(false);
}

class View : public QWidget {
public:
    View(std::function<void()> onClose, QWidget* parent) : QWidget(parent), m_onClose(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Without a callback Qt's default accepts the event, which hides the window.
        if (!m_onClose) {
            QWidget::closeEvent(event);
            return;
        }
        event->ignore();
        // The call is queued on the application object with its own copy of the callback, so it
        // still runs, and stays valid, if this view is destroyed first. The ignored event keeps
        // the window open until the callback acts.
        QMetaObject::invokeMethod(QCoreApplication::instance(), m_onClose, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_onClose;
};

// Controls the program has not placed yet go one under the other.
void LayOutColumn(const DialogTemplate& dialog, const std::vector<platform::Control*>& bound, QWidget& view)
{
    int y = 4;
    int width = 200;
    for (std::size_t i = 0; i < bound.size(); ++i) {
        if (!dialog.controls[i].inView)
            continue;
        platform::Control& control = *bound[i];
        // A width or height of zero counts as not placed. Two such controls get tops 4 and 36: the
        // first ends at 32 and a gap of 4 follows. A control already placed at 100 with height 50
        // moves y to 154, so later unplaced ones go below it.
        if (control.Geometry().width == 0 || control.Geometry().height == 0) {
            control.SetGeometry(platform::Rect{4, y, 192, 28});
            y += 32;
        }
        const platform::Rect& r = control.Geometry();
        width = std::max(width, r.x + r.width + 4);
        y = std::max(y, r.y + r.height + 4);
        platform::CreateControlView(control, &view);
    }
    view.resize(width, y);
}

void LayOutGrid(const DialogTemplate& dialog, const std::vector<platform::Control*>& bound, QWidget& view)
{
    // Built with the view as its parent, the layout is installed there and owned by it, so nothing
    // deletes it here.
    auto* grid = new QGridLayout(&view);
    for (std::size_t i = 0; i < bound.size(); ++i) {
        const ControlTemplate& row = dialog.controls[i];
        if (!row.inView)
            continue;
        grid->addWidget(platform::CreateControlView(*bound[i], &view), row.cell.row, row.cell.column,
                        row.cell.rowSpan, row.cell.columnSpan);
    }
}

} // namespace

// Bind only reads, so when it throws no model has been changed yet.
void BuildControls(const DialogTemplate& dialog, std::span<platform::Control* const> controls)
{
    const std::vector<platform::Control*> bound = Bind(dialog, controls);
    for (std::size_t i = 0; i < bound.size(); ++i)
        Apply(dialog.controls[i], *bound[i]);
}

// Replaces the first '#' only: "Deck # EQ" for deck 1 becomes "Deck B EQ". A deck other than 0 or
// 1 just drops the mark, and a title without one comes back unchanged.
std::string WindowTitle(const DialogTemplate& dialog, int deck)
{
    const std::string title = dialog.title;
    const auto at = title.find('#');
    if (at == std::string::npos)
        return title;
    return title.substr(0, at) + (deck == 0 ? "A" : deck == 1 ? "B" : "") + title.substr(at + 1);
}

// Binds before it creates the widget, so a mismatch throws with no window made. The window is not
// shown here; that is left to the caller, for instance through ShowView. When a parent is given,
// the returned pointer must be destroyed before that parent, because Qt deletes children along
// with their parent.
std::unique_ptr<QWidget> BuildView(const DialogTemplate& dialog, std::span<platform::Control* const> controls,
                                   int deck, std::function<void()> onClose, QWidget* parent)
{
    const std::vector<platform::Control*> bound = Bind(dialog, controls);
    auto view = std::make_unique<View>(std::move(onClose), parent);
    view->setWindowTitle(QString::fromStdString(WindowTitle(dialog, deck)));
    if (dialog.layout == resources::ViewLayout::Grid)
        LayOutGrid(dialog, bound, *view);
    else
        LayOutColumn(dialog, bound, *view);
    return view;
}

void FocusView(QWidget* view)
{
    if (!view)
        return;
    // Activation comes first because Qt gives a widget the focus only while its window is the
    // active one.
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}

void ShowView(QWidget* view, bool on)
{
    if (view)
        view->setVisible(on);
}

} // namespace ui
