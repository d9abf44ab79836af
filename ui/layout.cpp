/*
 * Places a window's controls from cells given as fractions of the window. Callers append
 * components and groups, CalculateLayout then notes their size in a reference window and who takes
 * up the slack of fixed-height ones, and RepositionAll turns the cells into pixels for the actual
 * window. Changes to cells, ratios or visibility only reach the controls at the next
 * RepositionAll. The order of appending matters throughout: it gives the indexes, decides which
 * neighbour closes a gap and sets which control is raised last.
 */
#include "ui/layout.h"

#include "core/default_placement.h"
#include "platform/controls/pointer_control.h"
#include "platform/window/screen_metrics.h"

#include <algorithm>

namespace {

// Has static lifetime, so the getters can return a reference to it for an index out of range.
const std::string kEmpty;

// Truncation towards zero, as every pixel conversion here is done.
int Trunc(double v) { return static_cast<int>(v); }

} // namespace

CDaxLayout::CDaxLayout() : m_captionHeight(platform::GetSystemMetrics(platform::SM_CYSIZE))
{
    ResetComponents();
}

// Returns null when the table is full, so callers must check the result or the room beforehand. It
// writes just the control and the cell: visibility, insets or ratios already set for this index
// survive.
CDaxLayout::Component* CDaxLayout::Append(platform::Control* control, float x, float y, float w, float h)
{
    if (m_count >= kMaxComponents)
        return nullptr;
    Component& c = m_components[m_count++];
    c.control = control;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    return &c;
}

void CDaxLayout::AddComponent(platform::Control* control, float x, float y, float w, float h)
{
    Append(control, x, y, w, h);
}

int CDaxLayout::AddComponentGroup(platform::Control* const* controls, int n, float x, float y, float w, float h,
                                  bool vertical, bool reversed)
{
    // Only the members that fit are recorded, so the group never names
    // components that do not exist.
    const int fit = std::min(n, kMaxComponents - m_count);
    // Also covers n of zero or less, which keeps the divisions by n below from dividing by zero.
    // Nothing has been recorded when -1 is returned.
    if (fit <= 0 || m_groupCount >= kMaxGroups || !controls)
        return -1;
    const int group = m_groupCount++;
    Group& g = m_groups[group];
    // Members take consecutive indexes from here on; SplitGroup and ResolveOverlaps reach them as
    // first + k.
    g.first = m_count;
    g.x = x;
    g.y = y;
    g.w = w;
    g.h = h;
    g.vertical = vertical;
    g.members = fit;
    for (int k = 0; k < fit; ++k) {
        // Slots are sized by n, not by fit, so a group cut short keeps its spacing. With n = 4, y
        // = 0 and h = 0.8 the vertical slots start at 0, 0.2, 0.4 and 0.6; reversed puts
        // controls[0] at 0.6. Append cannot return null here, since fit is no more than the free
        // room.
        const int slot = reversed ? n - 1 - k : k;
        Component* c = vertical ? Append(controls[k], x, y + slot * (h / n), w, h / n)
                                : Append(controls[k], x + slot * (w / n), y, w / n, h);
        c->group = group;
        c->inGroup = true;
    }
    return group;
}

void CDaxLayout::AddNiFontComponent(platform::Control* control, float x, float y, float w, float h, int fontSize,
                                    int characters)
{
    // Checked before the font name is set, so a control that finds no room is left untouched and
    // the Append below cannot return null.
    if (m_count >= kMaxComponents)
        return;
    if (control)
        control->SetFontName("Arial");
    Component* c = Append(control, x, y, w, h);
    c->fontScaled = true;
    c->fontSize = fontSize;
    c->characters = characters;
}

void CDaxLayout::AddStackedComponent(platform::Control* control, float x, float y, float w, float h)
{
    if (Component* c = Append(control, x, y, w, h))
        c->stacked = true;
}

// The control will be fixedPixels high whatever its cell says. Its fraction h is kept as well,
// because ResolveOverlaps hands that share of any change in window height to the neighbours: those
// above for axis 0, those below otherwise.
void CDaxLayout::AddGroupMember(platform::Control* control, float x, float y, float w, float h, int fixedPixels,
                                int axis)
{
    if (Component* c = Append(control, x, y, w, h)) {
        c->fixedHeight = true;
        c->fixedPixels = fixedPixels;
        c->fixedFraction = h;
        c->stretchAxis = axis;
    }
}

void CDaxLayout::SetComponentControl(int index, platform::Control* control)
{
    if (Valid(index))
        m_components[index].control = control;
}

void CDaxLayout::SetComponentRect(int index, float x, float y, float w, float h)
{
    if (!Valid(index))
        return;
    Component& c = m_components[index];
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
}

void CDaxLayout::SetComponentVisible(int index, bool shown)
{
    if (index >= 0 && index < kMaxComponents)
        m_components[index].shown = shown;
}

void CDaxLayout::SetComponentPixelRect(int index, int left, int top, int right, int bottom)
{
    if (index < 0 || index >= kMaxComponents)
        return;
    Component& c = m_components[index];
    c.insetLeft = left;
    c.insetTop = top;
    c.insetRight = right;
    c.insetBottom = bottom;
}

void CDaxLayout::SetComponentSizeRatio(int index, float ratio)
{
    // A ratio outside 0..1 is ignored, and so is a NaN, for which both comparisons are false.
    if (index >= 0 && index < kMaxComponents && ratio >= 0.0f && ratio <= 1.0f)
        m_components[index].heightRatio = ratio;
}

void CDaxLayout::SetComponentWidthRatio(int index, float ratio)
{
    if (index >= 0 && index < kMaxComponents && ratio >= 0.0f && ratio <= 1.0f)
        m_components[index].widthRatio = ratio;
}

void CDaxLayout::SetStackedComponentCount(int index, int n)
{
    if (!Valid(index) || n <= 0 || !m_components[index].stacked)
        return;
    Component& c = m_components[index];
    // Five entries give 1 - 0.2 + 0.04 = 0.84 of the cell's width. Fifty would give 1.02, which is
    // out of range, so the earlier ratio stays while the axis below still gets its new end.
    const float ratio = 1.0f - 1.0f / static_cast<float>(n) + 0.04f;
    if (ratio >= 0.0f && ratio <= 1.0f)
        c.widthRatio = ratio;
    if (auto* slide = dynamic_cast<platform::PointerControl*>(c.control))
        slide->GetAxis().SetMinMax(1.0, static_cast<double>(n));
}

void CDaxLayout::SetComponentFont(int index, int size, int characters)
{
    if (index < 0 || index >= kMaxComponents)
        return;
    Component& c = m_components[index];
    c.fontScaled = true;
    c.fontSize = size;
    c.characters = characters;
}

void CDaxLayout::SetMargins(int left, int top, int right, int bottom)
{
    m_margins[0] = left;
    m_margins[1] = top;
    m_margins[2] = right;
    m_margins[3] = bottom;
}

void CDaxLayout::SetComponentDescription(int index, const std::string& text)
{
    if (index >= 0 && index < kMaxComponents)
        m_components[index].description = text;
}

void CDaxLayout::SetComponentTitle(int index, const std::string& text)
{
    if (index >= 0 && index < kMaxComponents)
        m_components[index].title = text;
}

void CDaxLayout::SetComponentName(int index, const std::string& text)
{
    if (index >= 0 && index < kMaxComponents)
        m_components[index].name = text;
}

const std::string& CDaxLayout::GetComponentDescription(int index) const
{
    return index >= 0 && index < kMaxComponents ? m_components[index].description : kEmpty;
}

const std::string& CDaxLayout::GetComponentTitle(int index) const
{
    return index >= 0 && index < kMaxComponents ? m_components[index].title : kEmpty;
}

const std::string& CDaxLayout::GetComponentName(int index) const
{
    return index >= 0 && index < kMaxComponents ? m_components[index].name : kEmpty;
}

// Compares with the cells of RepositionAll's first pass, so that must have run. The tolerance of
// one pixel covers its second pass, which moves a left or top edge by one pixel at most. Where
// several components match, the lowest index wins.
std::string CDaxLayout::FindComponentName(int left, int top) const
{
    for (int i = 0; i < m_count; ++i) {
        const LayoutRect& r = m_components[i].placed;
        if (std::abs(r.left - left) <= 1 && std::abs(r.top - top) <= 1)
            return m_components[i].name;
    }
    return "couldn't find the component";
}

void CDaxLayout::UseSmallCaption() { m_captionHeight = platform::GetSystemMetrics(platform::SM_CYSMSIZE); }

// Invalidates all indexes and group numbers handed out before. Margins and caption height are
// kept.
void CDaxLayout::ResetComponents()
{
    for (Component& c : m_components)
        c = Component();
    for (Group& g : m_groups)
        g = Group();
    m_count = 0;
    m_groupCount = 0;
    m_toolTips.DestroyAll();
    m_toolTips.Activate(false);
}

// Shares the group's rectangle among its first n members and gives the rest an empty cell: a
// horizontal group of width 0.9 split by 3 has cells 0.3 wide. Only fractions change here.
void CDaxLayout::SplitGroup(int group, int n)
{
    if (group < 0 || group >= m_groupCount)
        return;
    const Group& g = m_groups[group];
    if (g.members <= 0)
        return;
    // A count outside the group would divide by zero or reach past it.
    n = std::clamp(n, 1, g.members);
    for (int k = 0; k < g.members; ++k) {
        Component& c = m_components[g.first + k];
        if (k >= n) {
            c.w = 0.0f;
            c.h = 0.0f;
        } else if (g.vertical) {
            c.x = g.x;
            c.w = g.w;
            c.y = g.y + k * (g.h / n);
            c.h = g.h / n;
        } else {
            c.y = g.y;
            c.h = g.h;
            c.x = g.x + k * (g.w / n);
            c.w = g.w / n;
        }
    }
}

// Stores the rectangle alone; the members keep their cells until SplitGroup deals it out.
void CDaxLayout::SetGroupRect(int group, float x, float y, float w, float h)
{
    if (group < 0 || group >= m_groupCount)
        return;
    Group& g = m_groups[group];
    g.x = x;
    g.y = y;
    g.w = w;
    g.h = h;
}

void CDaxLayout::CalculateLayout(int windowId)
{
    const ::WindowRect r = DefaultWindowRect(windowId, 0, false, 1280, 1024, 1024);
    CalculateLayout(LayoutRect{r.left, r.top, r.right, r.bottom});
}

void CDaxLayout::CalculateLayout(const LayoutRect& reference)
{
    m_referenceRect = reference;
    const int rw = reference.Width();
    const int rh = reference.Height();
    // Cleared in a loop of its own because ResolveOverlaps adds to other components' shares.
    // Without it a second call would count them twice, and clearing inside the next loop would
    // wipe shares just given.
    for (int i = 0; i < m_count; ++i) {
        m_components[i].stretchAbove = 0.0f;
        m_components[i].stretchBelow = 0.0f;
    }
    for (int i = 0; i < m_count; ++i) {
        Component& c = m_components[i];
        if (c.fixedHeight)
            ResolveOverlaps(i, c.stretchAxis);
        // The size in the reference window, against which RepositionAll scales fonts.
        c.referenceWidth = Trunc(static_cast<float>(rw) * c.w);
        c.referenceHeight = Trunc(static_cast<float>(rh) * c.h);
    }
}

// Tells whether r would run into a shown control that before did not touch. Overlaps that already
// exist, such as controls laid over each other on purpose, therefore do not block a change. Edges
// that just touch do not count: 0..10 and 10..20 do not meet.
bool CDaxLayout::OverlapsPlaced(int index, const LayoutRect& r, const LayoutRect& before) const
{
    const auto meet = [](const LayoutRect& a, const LayoutRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    if (r.Width() <= 0 || r.Height() <= 0)
        return false;
    // The controls before index are where they end up, the later ones still
    // in their cells.
    for (int j = 0; j < m_count; ++j) {
        if (j == index || !m_components[j].shown)
            continue;
        const LayoutRect& o = j < index ? m_final[j] : m_components[j].placed;
        if (o.Width() > 0 && o.Height() > 0 && meet(r, o) && !meet(before, o))
            return true;
    }
    return false;
}

bool CDaxLayout::InVerticalGroup(const Component& c) const
{
    return c.inGroup && c.group >= 0 && c.group < m_groupCount && m_groups[c.group].vertical;
}

// Passes the height share of a fixed-height component to the components that touch it and lie
// within its horizontal span. Axis 0 looks for those ending at its top, any other value for those
// starting at its bottom.
void CDaxLayout::ResolveOverlaps(int index, int axis)
{
    const Component& a = m_components[index];
    // Edges meet only when their sums are exactly equal (in double): cells
    // are designed on the same decimal fractions.
    const double ax = a.x, ay = a.y, aw = a.w, ah = a.h;
    for (int j = 0; j < m_count; ++j) {
        if (j == index)
            continue;
        Component& b = m_components[j];
        const double bx = b.x, by = b.y, bw = b.w, bh = b.h;
        // Spans are compared with a little room: a cell that ends at the
        // window's edge sums to one in its table but not always in float.
        constexpr double kSlack = 1e-6;
        if (!(ax <= bx + kSlack && bx + bw <= ax + aw + kSlack))
            continue;
        if (axis == 0) {
            if (by + bh != ay)
                continue;
            if (InVerticalGroup(b)) {
                const Group& g = m_groups[b.group];
                // Every member gets the full share, though only one may touch the component,
                // because RepositionAll divides it by the number of members.
                for (int k = 0; k < g.members; ++k)
                    m_components[g.first + k].stretchAbove += a.fixedFraction;
            } else {
                b.stretchAbove += a.fixedFraction;
            }
        } else {
            if (ay + ah != by)
                continue;
            if (InVerticalGroup(b)) {
                const Group& g = m_groups[b.group];
                for (int k = 0; k < g.members; ++k)
                    m_components[g.first + k].stretchBelow += a.fixedFraction;
            } else {
                // Hands on what the component itself received, so shares add up down a column: two
                // fixed rows of 0.1 above a list give it 0.2. This needs the upper row to have the
                // lower index, as CalculateLayout resolves in index order.
                if (a.stretchBelow > 0.0f)
                    b.stretchBelow += a.stretchBelow;
                b.stretchBelow += a.fixedFraction;
            }
        }
    }
}

// Works in two passes: the first computes all cells into placed, the second closes gaps and moves
// the controls. They cannot be merged, since OverlapsPlaced also looks at the cells of later
// components.
void CDaxLayout::RepositionAll(const LayoutRect& window)
{
    m_windowRect = window;
    const platform::ScreenMetrics metrics = platform::GetScreenMetrics();
    // The area inside the frame, which is taken off on both sides, and inside the margins.
    const int W = window.Width() - 2 * metrics.frameWidth - m_margins[0] - m_margins[2];
    int H = window.Height() - 2 * metrics.frameHeight - m_margins[1] - m_margins[3];
    if (m_hasCaption)
        H -= m_captionHeight;
    // Products in double: in float, a cell's end and its neighbour's start
    // can round to opposite sides of a pixel and overlap by one.
    const double fw = W;
    const double fh = H;

    for (int i = 0; i < m_count; ++i) {
        Component& c = m_components[i];
        const double rw = c.widthRatio;
        const double rh = c.heightRatio;
        // A ratio below 1 shrinks the control and centres it in its cell. With fw = 800, w = 0.25
        // and a width ratio of 0.5 the cell is 200 wide, the control 100, and px moves right by
        // 50, as subtracting the negative term adds. Insets come off after that.
        int pw = Trunc(fw * rw * c.w) - c.insetRight - c.insetLeft;
        int ph = Trunc(fh * rh * c.h) - c.insetBottom - c.insetTop;
        int px = Trunc(fw * c.x) - Trunc(-0.5 * (1.0 - rw) * fw * c.w) + m_margins[0] + c.insetLeft;
        int py = Trunc(fh * c.y) - Trunc(-0.5 * (1.0 - rh) * fh * c.h) + m_margins[1] + c.insetTop;

        // Scales by the tighter direction, then caps by half the height and by the width per
        // character; kMinFontSize wins over all of these. For size 20 with a reference of 200 by
        // 40, a cell of 100 by 40 gives 10, and 12 characters lower it to 100 / 12 = 8.
        if (c.fontScaled && c.control) {
            // A zero reference size (an empty cell, a window without a
            // default height) gives no scale, and no character count no cap.
            float scale = 1.0f;
            if (c.referenceHeight != 0 && c.referenceWidth != 0)
                scale = std::min(static_cast<float>(ph) / static_cast<float>(c.referenceHeight),
                                 static_cast<float>(pw) / static_cast<float>(c.referenceWidth));
            int size = Trunc(static_cast<float>(c.fontSize) * scale);
            size = std::min(size, Trunc(ph * 0.5));
            if (c.characters != 0)
                size = std::min(size, pw / c.characters);
            size = std::max(size, kMinFontSize);
            c.control->SetFontSize(size);
        }

        // Comes after the font, which is sized by the cell, and before the stretch, which is added
        // to the fixed height.
        if (c.fixedHeight)
            ph = c.fixedPixels;

        if (c.stretchAbove > 0.0f || c.stretchBelow > 0.0f) {
            // The change against the reference window, negative when the window is smaller, so
            // neighbours shrink as well as grow. A share of 0.1 in a window 200 pixels taller is
            // worth 20 pixels.
            const int dH = window.Height() - m_referenceRect.Height();
            const int d1 = Trunc(static_cast<float>(dH) * c.stretchBelow);
            const int d0 = Trunc(static_cast<float>(dH) * c.stretchAbove);
            if (InVerticalGroup(c)) {
                const Group& g = m_groups[c.group];
                const int n = std::max(g.members, 1);
                const int k = i - g.first;
                const int s1 = d1 / n;
                const int s0 = d0 / n;
                // Members grow upwards together and the last one's bottom stays put. With d1 = 20
                // and four members each gains 5 pixels; member 0 moves up by 20 and member 3 by 5.
                // Integer division drops any remainder.
                if (c.stretchBelow > 0.0f) {
                    ph += s1;
                    py -= (n - k) * s1;
                }
                if (c.stretchAbove > 0.0f) {
                    ph += s0;
                    py += (n - k) * s0;
                }
            } else {
                // Moving the top up by the amount gained keeps the bottom edge where it was.
                if (c.stretchBelow > 0.0f) {
                    ph += d1;
                    py -= d1;
                }
                if (c.stretchAbove > 0.0f)
                    ph += d0;
            }
        }

        c.placed = LayoutRect{px, py, px + pw, py + ph};
    }

    // Second pass, once every cell is known: slits, then the controls.
    for (int i = 0; i < m_count; ++i) {
        Component& c = m_components[i];
        int px = c.placed.left, py = c.placed.top;
        int pw = c.placed.Width(), ph = c.placed.Height();

        // Close one-pixel slits against the controls placed before. Only a
        // control beside this one counts (its span on the other axis meets
        // this one's), and a closing that would make this control overlap
        // one already placed is not made: edges that merely line up with a
        // control elsewhere in the window must not push neighbours together.
        const LayoutRect before{px, py, px + pw, py + ph};
        int vy = py, vh = ph;
        bool grewDown = false;
        // Right and bottom are exclusive, so a bottom of 99 below which a neighbour starts at 100
        // leaves one free row. Looking at earlier components alone means that one control of a
        // pair closes the gap, not both.
        for (int j = 0; j < i && !grewDown; ++j) {
            const LayoutRect& o = m_components[j].placed;
            grewDown = o.left < px + pw && px < o.right && o.top - 1 == py + ph;
        }
        if (grewDown) {
            ++vh;
        } else {
            for (int j = 0; j < i; ++j) {
                const LayoutRect& o = m_components[j].placed;
                if (o.left < px + pw && px < o.right && o.bottom + 1 == py) {
                    --vy;
                    ++vh;
                    break;
                }
            }
        }
        // Takes back the vertical change only; the horizontal step below still runs, using
        // whatever top and height result here.
        if (vh != ph && OverlapsPlaced(i, LayoutRect{px, vy, px + pw, vy + vh}, before)) {
            vy = py;
            vh = ph;
        }
        py = vy;
        ph = vh;
        int hx = px, hw = pw;
        bool grewLeft = false;
        for (int j = 0; j < i && !grewLeft; ++j) {
            const LayoutRect& o = m_components[j].placed;
            grewLeft = o.top < py + ph && py < o.bottom && o.right + 1 == px;
        }
        if (grewLeft) {
            --hx;
            ++hw;
        } else {
            for (int j = 0; j < i; ++j) {
                const LayoutRect& o = m_components[j].placed;
                if (o.top < py + ph && py < o.bottom && o.left - 1 == px + pw) {
                    ++hw;
                    break;
                }
            }
        }
        if (hw != pw && OverlapsPlaced(i, LayoutRect{hx, py, hx + hw, py + ph}, before)) {
            hx = px;
            hw = pw;
        }
        px = hx;
        pw = hw;
        // A hidden component ends with an empty rectangle, though its placed cell stays and still
        // counts when later components look for slits.
        m_final[i] = c.shown ? LayoutRect{px, py, px + pw, py + ph} : LayoutRect{};

        // A component without a control still takes up its cell for the others.
        if (!c.control)
            continue;
        if (c.shown) {
            // Insets larger than the cell make a size negative, hence the floor of zero.
            c.control->SetGeometry(platform::Rect{px, py, std::max(pw, 0), std::max(ph, 0)});
            c.control->SetVisible(true);
            // Raising in index order puts later components on top of earlier ones where they
            // overlap.
            c.control->Raise();
        } else {
            c.control->SetVisible(false);
        }
    }
}
