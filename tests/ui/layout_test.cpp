/*
 * Places controls with CDaxLayout and compares their pixel rectangles, fonts and texts with values
 * worked out by hand. Components are added as fractions of the client area, CalculateLayout takes
 * a reference size where fonts or stretching need one, and RepositionAll turns the fractions into
 * pixels for a given window. The fixture fixes the screen metrics, so the numbers do not depend on
 * the machine. Components are addressed by the order in which they were added, which is why loops
 * over cases start from an empty layout.
 */
#include "ui/layout.h"

#include "platform/controls/ni_controls.h"
#include "platform/window/screen_metrics.h"
#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Frames of 4 pixels, an 18-pixel caption and the layout's 3-pixel margins:
// a window of 414 x 432 has a client area of 400 x 400.
constexpr LayoutRect kWindow{0, 0, 414, 432};

class LayoutTest : public ::testing::Test {
protected:
    // The metrics are set before the layout is made, so it meets these values whether it reads
    // them then or later. They leave 414 - 2*4 - 2*3 = 400 pixels across and 432 - 2*4 - 18 - 2*3
    // = 400 down.
    void SetUp() override
    {
        platform::ScreenMetrics m;
        m.frameWidth = 4;
        m.frameHeight = 4;
        m.captionHeight = 18;
        m.smallCaptionHeight = 15;
        platform::SetScreenMetrics(m);
        layout = std::make_unique<CDaxLayout>();
    }
    // The metrics live outside the fixture and would otherwise carry over into the next test of
    // the process.
    void TearDown() override { platform::ResetScreenMetrics(); }

    platform::Control* NewControl()
    {
        // The fixture owns the controls and the layout gets plain pointers. Those stay good as the
        // vector grows, because only the unique_ptrs move. Ids run from 1.
        controls.push_back(std::make_unique<CNiButton>(static_cast<int>(controls.size()) + 1));
        return controls.back().get();
    }
    // A layout whose client area is exactly the window (no frame, caption
    // or margins), so the reference size is the window size.
    void Bare()
    {
        platform::ScreenMetrics m;
        m.frameWidth = 0;
        m.frameHeight = 0;
        platform::SetScreenMetrics(m);
        // A new layout also drops the components of an earlier case, so a loop that calls Bare()
        // needs no ResetComponents().
        layout = std::make_unique<CDaxLayout>();
        layout->SetHasCaption(false);
        layout->SetMargins(0, 0, 0, 0);
    }

    std::vector<std::unique_ptr<platform::Control>> controls;
    // Declared after the controls, so it is destroyed before the controls it points to.
    std::unique_ptr<CDaxLayout> layout;
};

// Positions start at the 3-pixel margin, since they are relative to the client area. The plain
// cell is at 3 + 0.25 * 400 = 103 and 3 + 0.5 * 400 = 203, 200 x 100 in size. Insets run left,
// top, right, bottom: 2 and 2 take 4 from the width, 1 and 1 take 2 from the height. Fractions of
// a pixel are cut off: 0.333 * 400 = 133.2 gives 133.
TEST_F(LayoutTest, PlacesCellsWithRatiosAndInsets)
{
    struct Case {
        const char* what;
        float x, y, w, h;
        float heightRatio;
        int insets[4];
        platform::Rect expected;
    } cases[] = {
        {"plain cell", 0.25f, 0.5f, 0.5f, 0.25f, 1.0f, {0, 0, 0, 0}, {103, 203, 200, 100}},
        // 1 - 0.8f is a little under 0.2: the centring offset truncates to 19.
        {"height ratio centres", 0.0f, 0.0f, 0.5f, 0.5f, 0.8f, {0, 0, 0, 0}, {3, 22, 200, 160}},
        {"insets", 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, {2, 1, 2, 1}, {5, 4, 196, 198}},
        {"truncation", 0.333f, 0.0f, 0.333f, 0.1f, 1.0f, {0, 0, 0, 0}, {136, 3, 133, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the layout so that the new control is component 0, the index used below.
        layout->ResetComponents();
        platform::Control* control = NewControl();
        layout->AddComponent(control, c.x, c.y, c.w, c.h);
        layout->SetComponentSizeRatio(0, c.heightRatio);
        layout->SetComponentPixelRect(0, c.insets[0], c.insets[1], c.insets[2], c.insets[3]);
        layout->RepositionAll(kWindow);
        EXPECT_EQ(control->Geometry(), c.expected);
        EXPECT_TRUE(control->IsVisible());
    }
}

TEST_F(LayoutTest, CaptionAndHiddenComponents)
{
    platform::Control* a = NewControl();
    platform::Control* b = NewControl();
    layout->AddComponent(a, 0, 0, 1, 1);
    layout->AddComponent(b, 0, 0, 0.5f, 0.5f);
    layout->SetComponentVisible(1, false);
    layout->RepositionAll(kWindow);
    EXPECT_EQ(a->Geometry(), (platform::Rect{3, 3, 400, 400}));
    EXPECT_FALSE(b->IsVisible());
    // The small caption leaves three more pixels; no caption leaves all 18.
    layout->UseSmallCaption();
    layout->RepositionAll(kWindow);
    EXPECT_EQ(a->Geometry().height, 403);
    // The small caption is still chosen, so having no caption must win over it: 432 - 8 - 6 = 418.
    layout->SetHasCaption(false);
    layout->RepositionAll(kWindow);
    EXPECT_EQ(a->Geometry().height, 418);
}

// The nominal size is scaled by window height over reference height, then held to half the cell's
// height and to the cell's width per character, and last raised to at least 6. With a 400 x 400
// window the cell is 200 x 40, so 30 points drop to 20, and 20 characters allow 200 / 20 = 10. At
// 100 x 100 the cell is 10 high and half of it is 5, yet the result is 6: the lower bound wins
// over the limits.
TEST_F(LayoutTest, FontSizes)
{
    struct Case {
        const char* what;
        int fontSize, characters;
        LayoutRect reference, window;
        int expected;
    } cases[] = {
        {"nominal at the reference size", 14, 1, {0, 0, 400, 400}, {0, 0, 400, 400}, 14},
        {"half the size", 14, 1, {0, 0, 400, 400}, {0, 0, 200, 200}, 7},
        {"never below 6 points", 14, 1, {0, 0, 400, 400}, {0, 0, 100, 100}, 6},
        {"half the pixel height at most", 30, 1, {0, 0, 400, 400}, {0, 0, 400, 400}, 20},
        {"pixel width per character at most", 14, 20, {0, 0, 400, 400}, {0, 0, 400, 400}, 10},
        {"no character count, no cap", 14, 0, {0, 0, 400, 400}, {0, 0, 400, 400}, 14},
        {"reference height 0 scales by 1", 14, 1, {0, 0, 400, 0}, {0, 0, 400, 400}, 14},
        {"empty window still 6 points", 14, 1, {0, 0, 400, 400}, {0, 0, 0, 0}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bare();
        platform::Control* control = NewControl();
        layout->AddNiFontComponent(control, 0, 0, 0.5f, 0.1f, c.fontSize, c.characters);
        // The reference size has to be known before RepositionAll can scale a font by it.
        layout->CalculateLayout(c.reference);
        layout->RepositionAll(c.window);
        EXPECT_EQ(control->FontSize(), c.expected);
        EXPECT_EQ(control->FontName(), "Arial");
    }
}

TEST_F(LayoutTest, FontsFollowTheDefaultRectangleOfTheWindow)
{
    // The main mixer's default rectangle on 1280 x 1024 is 359 x 409.
    Bare();
    platform::Control* control = NewControl();
    layout->AddNiFontComponentScaled(control, 0.79f, 0.90333f, 0.11f, 0.09667f, 14);
    // Takes a window's id instead of a rectangle and uses that window's default rectangle as the
    // reference.
    layout->CalculateLayout(141);
    EXPECT_EQ(layout->ReferenceRect().Width(), 359);
    EXPECT_EQ(layout->ReferenceRect().Height(), 409);
    // At the reference size the scale is 1. The cell is about 39 pixels high, so the half-height
    // limit stays above 14 and the nominal size comes through.
    layout->RepositionAll(layout->ReferenceRect());
    EXPECT_EQ(control->FontSize(), 14);
}

// Three members share the cell at 0.1, 0 of size 0.3 x 0.6: stacked they are 0.2 high each, side
// by side 0.1 wide each. Reversed, the first member gets the last share.
TEST_F(LayoutTest, Groups)
{
    struct Case {
        const char* what;
        bool vertical, reversed;
        float expected[3][4]; // x, y, w, h of each member
    } cases[] = {
        {"vertical", true, false, {{0.1f, 0.0f, 0.3f, 0.2f}, {0.1f, 0.2f, 0.3f, 0.2f}, {0.1f, 0.4f, 0.3f, 0.2f}}},
        {"side by side", false, false, {{0.1f, 0, 0.1f, 0.6f}, {0.2f, 0, 0.1f, 0.6f}, {0.3f, 0, 0.1f, 0.6f}}},
        {"vertical reversed", true, true, {{0.1f, 0.4f, 0.3f, 0.2f}, {0.1f, 0.2f, 0.3f, 0.2f}, {0.1f, 0, 0.3f, 0.2f}}},
        {"side by side reversed", false, true, {{0.3f, 0, 0.1f, 0.6f}, {0.2f, 0, 0.1f, 0.6f}, {0.1f, 0, 0.1f, 0.6f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layout->ResetComponents();
        platform::Control* members[3] = {NewControl(), NewControl(), NewControl()};
        // The group number is 0 in each case, so ResetComponents has to clear the groups along
        // with the components.
        EXPECT_EQ(layout->AddComponentGroup(members, 3, 0.1f, 0.0f, 0.3f, 0.6f, c.vertical, c.reversed), 0);
        ASSERT_EQ(layout->Count(), 3);
        for (int k = 0; k < 3; ++k) {
            const CDaxLayout::Component& m = layout->ComponentAt(k);
            EXPECT_NEAR(m.x, c.expected[k][0], 1e-6);
            EXPECT_NEAR(m.y, c.expected[k][1], 1e-6);
            EXPECT_NEAR(m.w, c.expected[k][2], 1e-6);
            EXPECT_NEAR(m.h, c.expected[k][3], 1e-6);
            EXPECT_EQ(m.group, 0);
            EXPECT_TRUE(m.inGroup);
        }
    }
}

TEST_F(LayoutTest, SplitGroupSharesTheCellAndClampsTheCount)
{
    struct Case {
        int n;
        int sharing; // members that share the cell
    } cases[] = {{2, 2}, {1, 1}, {3, 3}, {0, 1}, {-4, 1}, {7, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        layout->ResetComponents();
        platform::Control* members[3] = {NewControl(), NewControl(), NewControl()};
        // Reversed: the split still gives the cell out in forward order.
        const int group = layout->AddComponentGroup(members, 3, 0.0f, 0.0f, 0.6f, 0.5f, false, true);
        layout->SplitGroup(group, c.n);
        for (int k = 0; k < 3; ++k) {
            const CDaxLayout::Component& m = layout->ComponentAt(k);
            if (k < c.sharing) {
                EXPECT_NEAR(m.x, k * 0.6f / c.sharing, 1e-6);
                EXPECT_NEAR(m.w, 0.6f / c.sharing, 1e-6);
                EXPECT_NEAR(m.h, 0.5f, 1e-6);
            } else {
                EXPECT_EQ(m.w, 0.0f);
                EXPECT_EQ(m.h, 0.0f);
            }
        }
        // A member without a share must end up with no width on the screen too, not keep an older
        // rectangle.
        layout->RepositionAll(kWindow);
        if (c.sharing < 3) {
            EXPECT_EQ(members[2]->Geometry().width, 0);
        }
    }
    // Unknown groups do nothing.
    layout->SplitGroup(5, 1);
    // -1 is also what AddComponentGroup returns when nothing fits, so that result can be passed on
    // unchecked.
    layout->SplitGroup(-1, 1);
}

// Fills 98 places and then adds a group of five, so the limit falls inside the group. Once the
// layout is full, further additions and names past the end are dropped without changing anything.
TEST_F(LayoutTest, AHundredComponentsAtMost)
{
    for (int i = 0; i < 98; ++i)
        layout->AddComponent(NewControl(), 0, 0, 0.01f, 0.01f);
    platform::Control* members[5] = {NewControl(), NewControl(), NewControl(), NewControl(), NewControl()};
    const int group = layout->AddComponentGroup(members, 5, 0, 0.5f, 0.5f, 0.5f, true, false);
    ASSERT_EQ(group, 0);
    EXPECT_EQ(layout->Count(), 100);
    // Only the two members that fit belong to the group.
    EXPECT_EQ(layout->GroupAt(group).members, 2);
    layout->SplitGroup(group, 5);
    // The split counts the two members that fit, not the five asked for: the last starts at 0.5 +
    // 0.5 / 2 = 0.75. With five shares the second would start at 0.6.
    EXPECT_NEAR(layout->ComponentAt(99).y, 0.75f, 1e-6);

    platform::Control* extra = NewControl();
    // The font calls set Arial, as the font tests show, so a name that stays Courier proves that
    // the refused control was left untouched.
    extra->SetFontName("Courier");
    layout->SetComponentName(100, "dropped");
    layout->AddComponent(extra, 0, 0, 1, 1);
    layout->AddNiFontComponentScaled(extra, 0, 0, 1, 1, 10);
    // With no room for even one member there is no group: the result is -1 and the group count
    // stays at 1.
    EXPECT_EQ(layout->AddComponentGroup(members, 2, 0, 0, 1, 1, true, false), -1);
    EXPECT_EQ(layout->Count(), 100);
    EXPECT_EQ(layout->GroupCount(), 1);
    EXPECT_EQ(layout->GetComponentName(100), "");
    EXPECT_EQ(extra->FontName(), "Courier");
    layout->RepositionAll(kWindow);
    EXPECT_EQ(extra->Geometry(), platform::Rect{});
}

// An inset of 1 beside a neighbour would leave a one-pixel gap, and the second control grows to
// close it. On the left, the first ends at 203 and the second would start at 204; it is moved back
// to 203 and gets its full 200 pixels. A gap of two pixels is taken as meant, so that control
// stays at 205, 198 wide.
TEST_F(LayoutTest, ClosesOnePixelSlits)
{
    struct Cell {
        float x, y, w, h;
        int insets[4];
    };
    struct Case {
        const char* what;
        Cell first, second;
        platform::Rect expected; // of the second
    } cases[] = {
        {"slit on the left", {0, 0, 0.5f, 0.1f, {}}, {0.5f, 0, 0.5f, 0.1f, {1, 0, 0, 0}}, {203, 3, 200, 40}},
        {"slit above", {0, 0, 0.5f, 0.1f, {}}, {0, 0.1f, 0.5f, 0.1f, {0, 1, 0, 0}}, {3, 43, 200, 40}},
        {"slit below", {0, 0.5f, 0.5f, 0.1f, {}}, {0, 0.25f, 0.5f, 0.25f, {0, 0, 0, 1}}, {3, 103, 200, 100}},
        {"slit on the right", {0.5f, 0, 0.5f, 0.1f, {}}, {0, 0, 0.5f, 0.1f, {0, 0, 1, 0}}, {3, 3, 200, 40}},
        {"two pixels stay", {0, 0, 0.5f, 0.1f, {}}, {0.5f, 0, 0.5f, 0.1f, {2, 0, 0, 0}}, {205, 3, 198, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layout->ResetComponents();
        const Cell* cells[2] = {&c.first, &c.second};
        platform::Control* placed[2] = {NewControl(), NewControl()};
        for (int i = 0; i < 2; ++i) {
            const Cell& cell = *cells[i];
            layout->AddComponent(placed[i], cell.x, cell.y, cell.w, cell.h);
            layout->SetComponentPixelRect(i, cell.insets[0], cell.insets[1], cell.insets[2], cell.insets[3]);
        }
        layout->RepositionAll(kWindow);
        EXPECT_EQ(placed[1]->Geometry(), c.expected);
    }
    // The rectangle before closing is kept.
    EXPECT_EQ(layout->ComponentAt(1).placed.left, 205);
}

// A control of fixed height does not grow with the window, so the neighbour whose lower edge meets
// its upper edge takes over that growth. The window gains 200 pixels over the reference: the
// neighbour gets 600 * 0.25 = 150 for itself and 200 * 0.25 = 50 for the fixed control, which
// stays at 30.
TEST_F(LayoutTest, FixedHeightControlsStretchTheirNeighbours)
{
    struct Case {
        const char* what;
        float neighbourY, neighbourH, fixedY;
        float expectedStretch;
    } cases[] = {
        {"edges meet", 0.25f, 0.25f, 0.5f, 0.25f},
        // 0.28f + 0.14f is not 0.42f: the edges do not meet.
        {"sums that differ in double", 0.28f, 0.14f, 0.42f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layout->ResetComponents();
        platform::Control* neighbour = NewControl();
        platform::Control* fixed = NewControl();
        layout->AddComponent(neighbour, 0, c.neighbourY, 1, c.neighbourH);
        layout->AddGroupMember(fixed, 0, c.fixedY, 1, 0.25f, 30, 0);
        // The stretch is worked out here from the cells; RepositionAll below only applies it to
        // the taller window.
        layout->CalculateLayout(LayoutRect{0, 0, 414, 432});
        EXPECT_FLOAT_EQ(layout->ComponentAt(0).stretchAbove, c.expectedStretch);
        layout->RepositionAll(LayoutRect{0, 0, 414, 632});
        EXPECT_EQ(fixed->Geometry().height, 30);
        const int plain = static_cast<int>(600.0f * c.neighbourH);
        EXPECT_EQ(neighbour->Geometry().height, plain + static_cast<int>(200 * c.expectedStretch));
    }
}

TEST_F(LayoutTest, StackedSelectorAndTexts)
{
    CNiSlide selector(7);
    // Titles, descriptions and names belong to an index, so they can be set before component 0 is
    // added.
    layout->SetComponentTitle(0, "Selector:");
    layout->SetComponentDescription(0, "Chooses.");
    layout->SetComponentName(0, "selector");
    layout->ToolTips().AddTool(selector, layout->GetComponentName(0));
    layout->ToolTips().Activate(true);
    layout->AddStackedComponent(&selector, 0, 0, 1, 0.5f);
    layout->SetStackedComponentCount(0, 4);
    // The ratio is 1 - 1/count + 0.04, so 4 items give 0.79 and a single item 0.04. With 30 it
    // would be about 1.007, so the old ratio stays while the axis still takes the new maximum.
    EXPECT_FLOAT_EQ(layout->ComponentAt(0).widthRatio, 1.0f - 0.25f + 0.04f);
    EXPECT_EQ(selector.GetAxis().GetMinimum(), 1.0);
    EXPECT_EQ(selector.GetAxis().GetMaximum(), 4.0);
    layout->SetStackedComponentCount(0, 1);
    EXPECT_FLOAT_EQ(layout->ComponentAt(0).widthRatio, 0.04f);
    // From 26 items on the ratio would pass 1 and is not kept.
    layout->SetStackedComponentCount(0, 30);
    EXPECT_FLOAT_EQ(layout->ComponentAt(0).widthRatio, 0.04f);
    EXPECT_EQ(selector.GetAxis().GetMaximum(), 30.0);
    EXPECT_EQ(layout->GetComponentTitle(0), "Selector:");
    EXPECT_EQ(layout->GetComponentDescription(0), "Chooses.");
    EXPECT_EQ(selector.ToolTipText(), "selector");
    layout->RepositionAll(kWindow);
    // One pixel inside the left edge and on the top margin line, so the point lies within the
    // selector however narrow it is.
    EXPECT_EQ(layout->FindComponentName(selector.Geometry().x + 1, 3), "selector");
    EXPECT_EQ(layout->FindComponentName(300, 300), "couldn't find the component");

    // Emptying the layout clears the names and the tool tip as well. It also lets go of the
    // selector, which ends with this test body while the layout lives on in the fixture.
    layout->ResetComponents();
    EXPECT_EQ(layout->Count(), 0);
    EXPECT_EQ(layout->GetComponentName(0), "");
    EXPECT_EQ(selector.ToolTipText(), "");
}

// Fills the layout to its limit of 100, with 70 font components in seven rows of ten and a
// reversed group of 30 below them, and offers one more, so placing, fonts and groups all take part
// in the counted calls.
TEST_F(LayoutTest, RepositionAllAllocatesNothing)
{
    if (!AllocCounter::Available())
        GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    for (int i = 0; i < 70; ++i)
        layout->AddNiFontComponentScaled(NewControl(), (i % 10) * 0.1f, (i / 10) * 0.1f, 0.1f, 0.1f, 10);
    platform::Control* members[30];
    for (platform::Control*& m : members)
        m = NewControl();
    layout->AddComponentGroup(members, 30, 0, 0.7f, 1, 0.3f, true, true);
    layout->AddComponent(NewControl(), 0, 0, 1, 1); // the 101st
    layout->CalculateLayout(141);
    // Counting starts after the set-up, which may allocate, and covers this thread alone. Two
    // windows of different position and size make the second call move the controls again.
    AllocCounter::Reset();
    AllocCounter::CountThisThread(true);
    layout->RepositionAll(LayoutRect{0, 0, 600, 500});
    layout->RepositionAll(LayoutRect{10, 10, 900, 900});
    // Stopped before the check, so that the test framework's own allocations are not counted.
    AllocCounter::CountThisThread(false);
    EXPECT_EQ(AllocCounter::Count(), 0);
}

} // namespace
