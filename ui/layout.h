#pragma once
// The layout and tool-tip manager every program window embeds. It keeps, for
// up to 100 controls, a cell given as fractions of the window's client area
// and three texts (help-page title and description, tool-tip name). On every
// size change RepositionAll places the controls in pixels, scales the fonts
// of text controls, stretches neighbours of fixed-height controls and closes
// one-pixel slits between neighbours (never making two controls overlap). Fonts are given for the window's
// default size on a 1280 x 1024 screen (the reference size).
//
// All conversions from float to pixels truncate towards zero. RepositionAll
// allocates nothing and touches each control once (plus its font).
//
// How a window uses it: before its first control the window clears the
// layout (ResetComponents); for every control it sets the title,
// description and name at index Count(), adds the tool tip
// (ToolTips().AddTool with the name) and then adds the component; after the
// last control it calls CalculateLayout with its dialog id and activates the
// tool tips. Its size handler calls RepositionAll with its window rectangle.

#include "platform/controls/tool_tips.h"

#include <cstdint>
#include <string>

namespace platform { class Control; }

// A window rectangle in screen pixels, right and bottom exclusive.
struct LayoutRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

class CDaxLayout {
public:
    static constexpr int kMaxComponents = 100;
    static constexpr int kMaxGroups = 100;
    static constexpr int kMinFontSize = 6;

    CDaxLayout();
    CDaxLayout(const CDaxLayout&) = delete;
    CDaxLayout& operator=(const CDaxLayout&) = delete;

    // Adding components: a component beyond the 100th is ignored.
    void AddComponent(platform::Control* control, float x, float y, float w, float h);
    // n controls sharing the cell, stacked downwards (vertical) or side by
    // side, from the far end when reversed. Returns the group's number, or
    // -1 when nothing was added. Only the members that fit are recorded.
    int AddComponentGroup(platform::Control* const* controls, int n, float x, float y, float w, float h,
                          bool vertical, bool reversed);
    // A text control whose font follows the layout: fontSize points at the
    // reference size, and at most the pixel width / characters.
    void AddNiFontComponent(platform::Control* control, float x, float y, float w, float h, int fontSize,
                            int characters);
    void AddNiFontComponentScaled(platform::Control* control, float x, float y, float w, float h, int fontSize)
    {
        AddNiFontComponent(control, x, y, w, h, fontSize, 1);
    }
    // A stacked selector: its width ratio follows its item count.
    void AddStackedComponent(platform::Control* control, float x, float y, float w, float h);
    // A control of fixed pixel height; its neighbours above (axis 0) or
    // below (axis 1) stretch to take up what it leaves.
    void AddGroupMember(platform::Control* control, float x, float y, float w, float h, int fixedPixels, int axis);

    // Setters by index; an index out of range does nothing.
    // The control a component places (a window that shows one of two
    // controls in one cell points the cell at the one shown).
    void SetComponentControl(int index, platform::Control* control);
    void SetComponentRect(int index, float x, float y, float w, float h);
    void SetComponentVisible(int index, bool shown);
    // Pixels taken off each side of the cell.
    void SetComponentPixelRect(int index, int left, int top, int right, int bottom);
    // Share of the cell height used, centred; kept only within 0..1.
    void SetComponentSizeRatio(int index, float ratio);
    void SetComponentWidthRatio(int index, float ratio);
    void SetStackedComponentCount(int index, int n);
    void SetComponentFont(int index, int size, int characters);
    void SetComponentFontSize(int index, int size) { SetComponentFont(index, size, 1); }
    void SetMargins(int left, int top, int right, int bottom);

    void SetComponentDescription(int index, const std::string& text);
    void SetComponentTitle(int index, const std::string& text);
    void SetComponentName(int index, const std::string& text);
    // Empty for an index out of range.
    const std::string& GetComponentDescription(int index) const;
    const std::string& GetComponentTitle(int index) const;
    const std::string& GetComponentName(int index) const;
    // The name of the component placed at (left, top) within one pixel.
    std::string FindComponentName(int left, int top) const;

    void UseSmallCaption();
    // Whether the caption height is taken off the client height; the window
    // sets it with its title bar.
    void SetHasCaption(bool on) { m_hasCaption = on; }
    bool HasCaption() const { return m_hasCaption; }
    int CaptionHeight() const { return m_captionHeight; }

    // Every component back to its defaults, no components or groups, and the
    // tool tips gone.
    void ResetComponents();
    // The first n members share the group's cell again, in forward order;
    // the rest collapse to zero size. n is clamped to 1..member count.
    void SplitGroup(int group, int n);
    // Moves a group's cell; its members follow with the next SplitGroup.
    void SetGroupRect(int group, float x, float y, float w, float h);
    // Reference size from the window's default rectangle on a 1280 x 1024
    // screen, and the stretch fractions of the fixed-height controls.
    void CalculateLayout(int windowId);
    // The same with the reference rectangle given.
    void CalculateLayout(const LayoutRect& reference);
    void RepositionAll(const LayoutRect& window);

    platform::ToolTips& ToolTips() { return m_toolTips; }

    int Count() const { return m_count; }
    int GroupCount() const { return m_groupCount; }
    const LayoutRect& WindowRect() const { return m_windowRect; }
    const LayoutRect& ReferenceRect() const { return m_referenceRect; }

    // What the layout holds and computed, for tests and the help pages.
    struct Component {
        platform::Control* control = nullptr;
        float x = 0, y = 0, w = 0, h = 0;
        std::string description, title, name;
        bool shown = true;
        int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
        float heightRatio = 1.0f;
        float widthRatio = 1.0f;
        bool stacked = false;
        bool fontScaled = false;
        int fontSize = 0;
        int characters = 0;
        int group = -1;
        bool inGroup = false;
        bool fixedHeight = false;
        int fixedPixels = 0;
        float fixedFraction = 0.0f;
        int stretchAxis = 0;
        float stretchAbove = 0.0f, stretchBelow = 0.0f;
        int referenceWidth = 1, referenceHeight = 1;
        LayoutRect placed;
    };
    struct Group {
        int first = 0;
        float x = 0, y = 0, w = 0, h = 0;
        bool vertical = false;
        int members = 0;
    };
    const Component& ComponentAt(int index) const { return m_components[index]; }
    const Group& GroupAt(int index) const { return m_groups[index]; }

private:
    bool Valid(int index) const { return index >= 0 && index < m_count; }
    Component* Append(platform::Control* control, float x, float y, float w, float h);
    void ResolveOverlaps(int index, int axis);
    bool InVerticalGroup(const Component& c) const;
    // Whether r meets another shown control that before did not.
    bool OverlapsPlaced(int index, const LayoutRect& r, const LayoutRect& before) const;

    int m_count = 0;
    int m_groupCount = 0;
    platform::ToolTips m_toolTips;
    int m_captionHeight;
    bool m_hasCaption = true;
    int m_margins[4] = {3, 3, 3, 3};
    LayoutRect m_referenceRect;
    LayoutRect m_windowRect;
    Component m_components[kMaxComponents];
    Group m_groups[kMaxGroups];
    // Where the last layout put each shown control (after slit closing).
    LayoutRect m_final[kMaxComponents];
};
