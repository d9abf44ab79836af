#pragma once
// A dialog template as data: the window's title and one row per control
// (id, kind, caption and starting properties). The builder in ui/ gives a
// window's control models their starting state from these rows and lays out
// the window's plain view; nothing here knows a window class.

#include <span>

namespace resources {

// Light and Label are buttons with that look that the user cannot change.
enum class ControlKind { Button, Light, Label, Slide, Knob, Graph, ComboBox, LedStrip };

// How the user's mouse changes a button (as the button model has it).
enum class ButtonAction { SwitchWhenPressed, SwitchWhenReleased, SwitchUntilReleased, Indicator };

struct Rgb {
    int red = 0, green = 0, blue = 0;
};

// How the plain view places a window's controls: in grid cells, or in one
// column in table order (a control the program has already placed keeps its
// place).
enum class ViewLayout { Grid, Column };

struct GridCell {
    int row = -1; // -1: the control is not in the plain view
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

struct ControlTemplate {
    using Action = ButtonAction;

    int id = 0;
    ControlKind kind = ControlKind::Button;
    // Buttons: the text of both states, or of the off state when captionOn
    // is given. Null leaves the model's default.
    const char* caption = nullptr;
    const char* captionOn = nullptr;
    bool hasAction = false;
    Action action = Action::SwitchWhenPressed;
    // Slides and knobs: the axis range, when axisMin < axisMax.
    double axisMin = 0.0;
    double axisMax = 0.0;
    bool hasValue = false;
    double value = 0.0;
    // Slides and knobs: the pointer count (0 leaves one); LED strips: the
    // number of lights.
    int count = 0;
    // Slides and knobs: a pointer (from 1) only the program moves; 0 none.
    int indicatorPointer = 0;
    bool hasPointerColor = false;
    Rgb pointerColor{}; // colour of pointer 1
    bool visible = true;
    bool enabled = true;
    GridCell cell{};
    bool inView = false;

    // Modifiers for the rows of a table. With comes first: clang evaluates the
    // tables at compile time and needs it defined before its callers.
private:
    template <class F> constexpr ControlTemplate With(F change) const
    {
        ControlTemplate t = *this;
        change(t);
        return t;
    }

public:
    constexpr ControlTemplate At(int row, int column, int rowSpan = 1, int columnSpan = 1) const
    {
        return With([&](ControlTemplate& t) {
            t.cell = GridCell{row, column, rowSpan, columnSpan};
            t.inView = true;
        });
    }
    // In a column view, in table order.
    constexpr ControlTemplate Shown() const
    {
        return With([](ControlTemplate& t) { t.inView = true; });
    }
    constexpr ControlTemplate Acting(Action a) const
    {
        return With([&](ControlTemplate& t) {
            t.hasAction = true;
            t.action = a;
        });
    }
    constexpr ControlTemplate Value(double v) const
    {
        return With([&](ControlTemplate& t) {
            t.hasValue = true;
            t.value = v;
        });
    }
    constexpr ControlTemplate Pointers(int n, int indicator = 0) const
    {
        return With([&](ControlTemplate& t) {
            t.count = n;
            t.indicatorPointer = indicator;
        });
    }
    constexpr ControlTemplate PointerColor(Rgb c) const
    {
        return With([&](ControlTemplate& t) {
            t.hasPointerColor = true;
            t.pointerColor = c;
        });
    }
    constexpr ControlTemplate Hidden() const
    {
        return With([](ControlTemplate& t) { t.visible = false; });
    }
    constexpr ControlTemplate Disabled() const
    {
        return With([](ControlTemplate& t) { t.enabled = false; });
    }
};

// The rows of a table, one maker per kind.
constexpr ControlTemplate Row(int id, ControlKind kind, const char* caption = nullptr, const char* captionOn = nullptr)
{
    ControlTemplate t;
    t.id = id;
    t.kind = kind;
    t.caption = caption;
    t.captionOn = captionOn;
    return t;
}
constexpr ControlTemplate Button(int id, const char* caption = nullptr, const char* captionOn = nullptr)
{
    return Row(id, ControlKind::Button, caption, captionOn);
}
constexpr ControlTemplate Light(int id) { return Row(id, ControlKind::Light); }
constexpr ControlTemplate Label(int id, const char* caption) { return Row(id, ControlKind::Label, caption); }
constexpr ControlTemplate Slide(int id, double axisMin = 0.0, double axisMax = 0.0, ControlKind kind = ControlKind::Slide)
{
    ControlTemplate t = Row(id, kind);
    t.axisMin = axisMin;
    t.axisMax = axisMax;
    return t;
}
constexpr ControlTemplate Knob(int id, double axisMin = 0.0, double axisMax = 0.0)
{
    return Slide(id, axisMin, axisMax, ControlKind::Knob);
}
constexpr ControlTemplate Graph(int id) { return Row(id, ControlKind::Graph); }
constexpr ControlTemplate ComboBox(int id) { return Row(id, ControlKind::ComboBox); }
constexpr ControlTemplate LedStrip(int id, int lights)
{
    ControlTemplate t = Row(id, ControlKind::LedStrip);
    t.count = lights;
    return t;
}

struct DialogTemplate {
    int id = 0;
    // '#' stands for the deck letter.
    const char* title = "";
    ViewLayout layout = ViewLayout::Column;
    std::span<const ControlTemplate> controls;
};

// The template with that id; throws std::out_of_range for an unknown one.
const DialogTemplate& DialogTemplateOf(int templateId);
std::span<const DialogTemplate* const> DialogTemplates();

// Template ids.
inline constexpr int kConfigureDialog = 130;
inline constexpr int kDeckDialog = 131;
inline constexpr int kDeckInfoDialog = 132;
inline constexpr int kEqualizerDialog = 137;
inline constexpr int kMainMixerDialog = 141;
inline constexpr int kHeadphonesMixerDialog = 143;

} // namespace resources
