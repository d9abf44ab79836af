/*
 * Checks the start rectangle that DefaultWindowRect gives the program's windows, mostly against
 * tables worked out for screens of 1280 by 1024 and 1000 by 1000. ExpectTable runs a list of cases
 * through the function with one screen size and one layout, large or small. The last test covers
 * windows that ignore the deck and the numbers that get an empty rectangle.
 */
#include "core/default_placement.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it stands
// outside the unnamed namespace.
void PrintTo(const WindowRect& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

struct Case {
    int id;
    int deck;
    // Four edges, not a position and a size: left, top, right, bottom.
    WindowRect expected;
};

void ExpectTable(bool lowRes, int width, int height, int screenHeight, std::initializer_list<Case> cases)
{
    // A failing case is reported with its window and deck, and the loop goes on to the next one.
    for (const Case& c : cases)
        EXPECT_EQ(DefaultWindowRect(c.id, c.deck, lowRes, width, height, screenHeight), c.expected)
            << "window " << c.id << " deck " << c.deck << (lowRes ? " LoRes " : " HiRes ") << width << "x" << height;
}

TEST(DefaultPlacement, LargeScreenTableAt1280x1024)
{
    // Edges are fractions of the screen cut to whole pixels: 0.36 x 1280 = 460.8 gives 460, and
    // 0.44 x 1024 = 450.56 gives 450. Window 132 has equal top and bottom, so its default height
    // is zero.
    ExpectTable(false, 1280, 1024, 1024,
                {
                    {129, 0, {460, 409, 819, 757}},
                    {130, 0, {0, 0, 500, 280}},
                    {131, 0, {0, 0, 460, 450}},
                    {131, 1, {819, 0, 1280, 450}},
                    {132, 0, {0, 450, 460, 450}},
                    {132, 1, {819, 450, 1280, 450}},
                    {137, 0, {0, 450, 460, 778}},
                    {137, 1, {819, 450, 1280, 778}},
                    {141, 0, {460, 0, 819, 409}},
                    {143, 0, {460, 409, 819, 675}},
                    {144, 0, {0, 450, 460, 696}},
                    {144, 1, {819, 450, 1280, 696}},
                });
}

TEST(DefaultPlacement, SmallScreenTableAt1280x1024)
{
    // The 3D graph's bottom is the screen's current height, not the one passed.
    ExpectTable(true, 1280, 1024, 990,
                {
                    {129, 0, {640, 563, 1280, 990}},
                    {130, 1, {0, 0, 500, 280}},
                    {131, 0, {0, 0, 640, 563}},
                    {131, 1, {640, 0, 1280, 563}},
                    {132, 0, {0, 563, 640, 563}},
                    {132, 1, {640, 563, 1280, 563}},
                    {137, 0, {0, 563, 640, 1024}},
                    {137, 1, {640, 563, 1280, 1024}},
                    {141, 0, {0, 563, 640, 1024}},
                    {143, 0, {640, 563, 1280, 1024}},
                    {144, 0, {0, 563, 640, 1024}},
                    {144, 1, {640, 563, 1280, 1024}},
                });
}

// The fractions are single-precision constants: 0.44, 0.64 and 0.76 lie just
// below their decimal values, so a 1000-pixel screen gives 439, 639 and 759.
TEST(DefaultPlacement, SinglePrecisionFractionsTruncate)
{
    ExpectTable(false, 1000, 1000, 1000,
                {
                    {131, 1, {639, 0, 1000, 439}},
                    {137, 0, {0, 439, 360, 759}},
                    {129, 0, {360, 400, 639, 740}},
                    {143, 0, {360, 400, 639, 660}},
                    {144, 1, {639, 439, 1000, 680}},
                });
    ExpectTable(true, 1000, 1000, 1000, {{131, 0, {0, 0, 500, 550}}});
}

TEST(DefaultPlacement, WindowsWithoutADeckIgnoreItAndUnknownOnesAreEmpty)
{
    EXPECT_EQ(DefaultWindowRect(143, 1, false, 1280, 1024, 1024), (WindowRect {460, 409, 819, 675}));
    EXPECT_EQ(DefaultWindowRect(130, 0, false, 640, 480, 480), (WindowRect {0, 0, 500, 280}));
    // 128 and 145 lie just outside the range of known numbers, 133 and 142 in gaps within it.
    for (int id : {0, 128, 133, 142, 145, -1})
        EXPECT_EQ(DefaultWindowRect(id, 0, false, 1280, 1024, 1024), WindowRect {}) << id;
    // These windows exist once per deck and accept decks 0 and 1 only, in both layouts.
    for (int deck : {-1, 2})
        for (int id : {131, 132, 137, 144}) {
            EXPECT_EQ(DefaultWindowRect(id, deck, false, 1280, 1024, 1024), WindowRect {}) << id;
            EXPECT_EQ(DefaultWindowRect(id, deck, true, 1280, 1024, 1024), WindowRect {}) << id;
        }
}

} // namespace
