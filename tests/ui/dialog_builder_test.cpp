/*
 * Builds two small windows from one table of control rows and compares the controls and views with
 * what the rows say. BuildControls gives the caller's controls their starting state from the rows,
 * matching them by id; BuildView then makes a Qt widget from the same template and the same
 * controls, so the tests call them in that order. The last tests feed in lists that do not fit the
 * table, then check the program's own tables for ids, titles and a sample of rows. The tests share
 * only the constant table; each makes its own controls.
 */
#include "platform/controls/control_view.h"
#include "platform/controls/ni_controls.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

using namespace resources;
using Action = resources::ButtonAction;
using ModelAction = platform::ButtonControl::Action;
using Look = platform::ButtonControl::Look;

namespace {

// A small window of every kind the tables know.
constexpr ControlTemplate kRows[] = {
    Button(1021, "fwd", "rev").Acting(Action::SwitchUntilReleased).At(0, 0),
    Light(1022).At(0, 1),
    Label(1103, "No Track").At(1, 0, 1, 2),
    Slide(1058, -8.0, 8.0).Value(-1.0).PointerColor(Rgb{100, 100, 100}).At(2, 0),
    Knob(1073, 0.0, 1.0).Pointers(2, 2).Hidden().At(2, 1),
    LedStrip(1101, 170).At(3, 0, 1, 2),
    ComboBox(1069).Disabled(),
    Graph(1067),
};
// The # in the caption gives way to the deck's letter: deck 1 turns it into "Deck B Test".
constexpr DialogTemplate kGridDialog{900, "Deck # Test", ViewLayout::Grid, kRows};
// The same rows as the grid dialog, so the two view tests differ by layout and caption alone.
constexpr DialogTemplate kColumnDialog{901, "Column", ViewLayout::Column, kRows};

// One control for each row of kRows, with the row's id and a class that fits its kind; lights and
// labels are CNiButton objects too. All() lists them in row order, and the refusal test picks
// controls to leave out by their place in that list, so a new row needs its control at the
// matching place.
struct TestControls {
    CNiButton direction{1021}, light{1022}, label{1103};
    CNiSlide tempo{1058};
    CNiKnob knob{1073};
    platform::LedStrip leds{1101};
    platform::ComboBox chooser{1069};
    CNiGraph graph{1067};
    std::vector<platform::Control*> All()
    {
        return {&direction, &light, &label, &tempo, &knob, &leds, &chooser, &graph};
    }
};

// Sets up the controls without making a view, so what is checked comes from the rows alone. A
// light and a label get the Indicator action from their kind, as their rows name no action.
TEST(DialogBuilder, ControlsTakeTheirRowsStartingState)
{
    TestControls c;
    ui::BuildControls(kGridDialog, c.All());

    EXPECT_EQ(c.direction.StateTextA(), "fwd");
    EXPECT_EQ(c.direction.StateTextB(), "rev");
    EXPECT_EQ(c.direction.GetAction(), ModelAction::SwitchUntilReleased);
    EXPECT_EQ(c.direction.GetLook(), Look::PushButton);
    EXPECT_EQ(c.light.GetLook(), Look::Light);
    EXPECT_EQ(c.light.GetAction(), ModelAction::Indicator);
    EXPECT_EQ(c.label.GetLook(), Look::Label);
    EXPECT_EQ(c.label.GetAction(), ModelAction::Indicator);
    EXPECT_EQ(c.label.Caption(), "No Track");

    EXPECT_DOUBLE_EQ(c.tempo.GetAxis().GetMinimum(), -8.0);
    EXPECT_DOUBLE_EQ(c.tempo.GetAxis().GetMaximum(), 8.0);
    EXPECT_DOUBLE_EQ(c.tempo.Value(), -1.0);
    // Pointers count from 1, so Pointer(1) is the first one.
    EXPECT_EQ(c.tempo.Pointer(1).GetColor(), platform::Color(100, 100, 100));
    EXPECT_EQ(c.knob.PointerCount(), 2);
    // Pointers(2, 2) gives two pointers of which the first is a Control and the second an
    // Indicator.
    EXPECT_EQ(c.knob.Pointer(1).GetMode(), CNiPointer::Mode::Control);
    EXPECT_EQ(c.knob.Pointer(2).GetMode(), CNiPointer::Mode::Indicator);
    EXPECT_FALSE(c.knob.IsVisible());
    EXPECT_EQ(c.leds.Count(), 170);
    EXPECT_FALSE(c.chooser.IsEnabled());
    // The graph's row has no modifiers, so it shows the defaults: enabled and visible.
    EXPECT_TRUE(c.graph.IsEnabled());
    EXPECT_TRUE(c.graph.IsVisible());
}

// A row is in the view when it has a cell, whether or not its control is visible: the knob is
// hidden yet still takes cell (2, 1). That makes six items out of eight rows.
TEST(DialogBuilder, GridViewPutsEachShownControlInItsCell)
{
    TestControls c;
    ui::BuildControls(kGridDialog, c.All());
    const std::unique_ptr<QWidget> view = ui::BuildView(kGridDialog, c.All(), 1);
    EXPECT_EQ(view->windowTitle().toStdString(), "Deck B Test");

    auto* grid = qobject_cast<QGridLayout*>(view->layout());
    ASSERT_NE(grid, nullptr);
    // The combo box and the graph have no cell: no view.
    ASSERT_EQ(grid->count(), 6);
    // Two items in the same cell would share one key and leave fewer than six entries, so the
    // comparison also catches overlapping positions.
    std::map<std::pair<int, int>, std::pair<int, int>> cells; // (row, column) -> spans
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        cells[{row, column}] = {rowSpan, columnSpan};
    }
    const std::map<std::pair<int, int>, std::pair<int, int>> expected = {
        {{0, 0}, {1, 1}}, {{0, 1}, {1, 1}}, {{1, 0}, {1, 2}},
        {{2, 0}, {1, 1}}, {{2, 1}, {1, 1}}, {{3, 0}, {1, 2}},
    };
    EXPECT_EQ(cells, expected);
}

// Stacked controls are 192 x 28, start at (4, 4) and leave 4 pixels between them. A control that
// already has a rectangle keeps it, and the stack goes on below it: the light ends at 10 + 40 =
// 50, so the label starts at 54, and the slide at 54 + 28 + 4 = 86.
TEST(DialogBuilder, ColumnViewStacksUnplacedControlsAndKeepsPlacedOnes)
{
    TestControls c;
    ui::BuildControls(kColumnDialog, c.All());
    // Placed by the program before the view exists: kept.
    c.light.SetGeometry(platform::Rect{300, 10, 40, 40});
    const std::unique_ptr<QWidget> view = ui::BuildView(kColumnDialog, c.All(), -1, {});
    EXPECT_EQ(view->windowTitle().toStdString(), "Column");

    EXPECT_EQ(c.direction.Geometry(), (platform::Rect{4, 4, 192, 28}));
    EXPECT_EQ(c.light.Geometry(), (platform::Rect{300, 10, 40, 40}));
    EXPECT_EQ(c.label.Geometry(), (platform::Rect{4, 54, 192, 28}));
    EXPECT_EQ(c.tempo.Geometry(), (platform::Rect{4, 86, 192, 28}));
    // Not in the view: never placed.
    EXPECT_EQ(c.graph.Geometry(), platform::Rect{});
    // Direct children only, so widgets nested inside a control's own widget do not count. The six
    // are the rows that were given a cell.
    EXPECT_EQ(view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 6);
    // Wide enough for the light, which reaches furthest right: 300 + 40, and 4 more pixels.
    EXPECT_GE(view->width(), 344);
}

// Each case breaks the one-to-one match of rows and controls in a single way. Both functions must
// refuse the list by themselves, so BuildView cannot lean on an earlier BuildControls.
TEST(DialogBuilder, TableAndControlsThatDisagreeAreRefused)
{
    struct Case {
        const char* what;
        // Places in the list from All(): 2 is the label, 0 the direction button.
        std::vector<int> drop;    // controls left out of the list
        bool extra;               // a control without a row
        bool duplicate;           // a second control with a row's id
        bool wrongKind;           // a slide where the row has a button
    };
    const Case cases[] = {
        {"a row without its control", {2}, false, false, false},
        {"a control without a row", {}, true, false, false},
        {"two controls for one row", {}, false, true, false},
        {"a control of another kind", {0}, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestControls c;
        // 4242 is in no row, 1058 repeats the slide's id, and 1021 is the direction button's id on
        // a slide. The last case also drops the real button, so the id still comes once and only
        // the kind is wrong.
        CNiSlide extra{4242}, second{1058}, wrong{1021};
        std::vector<platform::Control*> list;
        const std::vector<platform::Control*> all = c.All();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (std::find(k.drop.begin(), k.drop.end(), static_cast<int>(i)) == k.drop.end())
                list.push_back(all[i]);
        if (k.extra)
            list.push_back(&extra);
        if (k.duplicate)
            list.push_back(&second);
        if (k.wrongKind)
            list.push_back(&wrong);
        EXPECT_THROW(ui::BuildControls(kGridDialog, list), std::logic_error);
        EXPECT_THROW(ui::BuildView(kGridDialog, list), std::logic_error);
    }
}

TEST(DialogTemplates, EveryWindowHasOneTableWithItsIdsAndCaptions)
{
    std::set<int> ids;
    for (const DialogTemplate* t : DialogTemplates()) {
        // insert reports false for an id already seen, so two tables with one id fail here.
        EXPECT_TRUE(ids.insert(t->id).second) << t->id;
        // Compares addresses: the lookup must give the very table in the list, not an equal one.
        EXPECT_EQ(&DialogTemplateOf(t->id), t);
        EXPECT_FALSE(t->controls.empty()) << t->id;
    }
    EXPECT_EQ(ids, (std::set<int>{130, 131, 132, 137, 141, 143}));
    EXPECT_THROW(DialogTemplateOf(999), std::out_of_range);

    struct Titles {
        int id;
        const char* deckA;
        const char* deckB;
    };
    // Deck 0 is A and deck 1 is B. The configuration and the two mixers belong to no single deck,
    // so their titles are the same for both.
    for (const Titles& t : {Titles{130, "Tenvo Configuration", "Tenvo Configuration"},
                            Titles{131, "Deck A", "Deck B"}, Titles{132, "Deck A Info", "Deck B Info"},
                            Titles{137, "Deck A Equalizer", "Deck B Equalizer"},
                            Titles{141, "Main Mixer", "Main Mixer"},
                            Titles{143, "Headphones Mixer", "Headphones Mixer"}}) {
        EXPECT_EQ(ui::WindowTitle(DialogTemplateOf(t.id), 0), t.deckA);
        EXPECT_EQ(ui::WindowTitle(DialogTemplateOf(t.id), 1), t.deckB);
    }

    // Looks an id up within one dialog, as the same id can mean different controls elsewhere: 1021
    // is a light in 132 but a button in kRows. Null when the dialog has no such row.
    auto row = [](int dialog, int id) -> const ControlTemplate* {
        for (const ControlTemplate& r : DialogTemplateOf(dialog).controls)
            if (r.id == id)
                return &r;
        return nullptr;
    };
    struct Expected {
        int dialog, id;
        ControlKind kind;
        const char* caption;
    };
    const Expected expected[] = {
        {132, 1066, ControlKind::Button, "Meters"},     {132, 1100, ControlKind::LedStrip, nullptr},
        {132, 1101, ControlKind::LedStrip, nullptr},    {132, 1021, ControlKind::Light, nullptr},
        {131, 1022, ControlKind::Button, "start"},      {131, 1023, ControlKind::Button, "drop"},
        {131, 1103, ControlKind::Label, "No Track Is Loaded"}, {131, 1069, ControlKind::ComboBox, nullptr},
        {141, 1058, ControlKind::Slide, nullptr},       {141, 1168, ControlKind::Light, nullptr},
        {141, 1171, ControlKind::Button, "0.0"},        {143, 1059, ControlKind::Slide, nullptr},
        {143, 1061, ControlKind::Graph, nullptr},       {130, 1177, ControlKind::ComboBox, nullptr},
        {137, 1048, ControlKind::Slide, nullptr},
    };
    for (const Expected& e : expected) {
        // Puts both ids into one readable number: dialog 132 and control 1066 give 1321066.
        SCOPED_TRACE(e.dialog * 10000 + e.id);
        const ControlTemplate* r = row(e.dialog, e.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->kind, e.kind);
        // A null caption here demands that the row has none; it does not skip the check.
        if (e.caption)
            EXPECT_STREQ(r->caption, e.caption);
        else
            EXPECT_EQ(r->caption, nullptr);
    }
}

} // namespace
