/*
 * Holds the window's small images as text: a grid gives its size and points to row strings, and a
 * palette turns the characters into colours. To draw one, a reader walks the rows, leaves out the
 * dots and looks the other characters up in the palette. The row icons are found by position in
 * their table, the button pictures by control number. All of it is constant data with static
 * lifetime, so the pointers between tables, grids and strings stay valid for the whole run and
 * nothing is freed.
 */
#pragma once
// The play list window's pictures: the seven row icons (16 x 16, in image
// list order) and the pictures of its buttons, as character grids. Each
// character is one pixel, coloured by kPlayListPalette; '.' is transparent.

#include <cstdint>

namespace resources {

// One colour of the pictures. Case counts when a key is matched: 's' is 0xFF808080 while 'S' is
// the lighter 0xFFD0D0D0. Keys have to stay unique, since a search from the front would never
// reach the second of two equal ones.
struct PaletteEntry {
    // The dot has no entry, so a lookup for it finds nothing; a reader has to handle it apart from
    // the coloured characters.
    char key;
    // Alpha is the top byte, then red, green and blue. For 'r', 0xFFD02020 splits into alpha 255,
    // red 208, green 32 and blue 32. The table's entries all have alpha 255, so a pixel is either
    // opaque or, for a dot, absent.
    std::uint32_t argb;
};

// A letter used in a grid but not listed here would have no colour, so a new letter needs its
// entry too. For grey, blue, green and yellow the upper case letter is the lighter partner: 'b'
// fills the disc of a loaded, stopped row and 'B' is its highlight.
inline constexpr PaletteEntry kPlayListPalette[] = {
    {'k', 0xFF202020},
    {'w', 0xFFFFFFFF},
    {'s', 0xFF808080},
    {'S', 0xFFD0D0D0},
    {'b', 0xFF2050D0},
    {'B', 0xFF80A8FF},
    {'g', 0xFF10A030},
    {'G', 0xFF80E090},
    {'y', 0xFFE8B830},
    {'Y', 0xFFF8E080},
    {'o', 0xFFF08000},
    {'r', 0xFFD02020},
};

// A view of one picture, not a copy: it keeps only a pointer to the first row, and an array passed
// that way loses its length. Width and height must therefore be typed to match the strings; a
// height above the number of rows would make a reader run past the array.
struct PictureGrid {
    // For the row icons the index in kPlayListRowIcons carries the meaning, so even the fully
    // transparent plain icon keeps its place at 1. Playing and stopped swap places between the
    // halves: unselected has playing at 2 and stopped at 3, selected has stopped at 4 and playing
    // at 5. An index therefore can't be formed by adding a fixed offset for the selection.
    int width, height;
    // Row first, then column: rows[y][x]. In kRowIconSelected, rows[7][2] is 'o', which the
    // palette makes 0xFFF08000. In the icons that are both selected and loaded the arrow starts at
    // column 0 instead of 1, which leaves column 6 clear before the disc begins at column 7.
    const char* const* rows;
};

// selected (157)
inline constexpr const char* kRowIconSelected[] = {
    "................",
    "................",
    ".k..............",
    ".kk.............",
    ".kok............",
    ".kook...........",
    ".koook..........",
    ".kooook.........",
    ".koook..........",
    ".kook...........",
    ".kok............",
    ".kk.............",
    ".k..............",
    "................",
    "................",
    "................",
};
// plain (155)
inline constexpr const char* kRowIconPlain[] = {
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
};
// loaded, playing (156)
inline constexpr const char* kRowIconLoadedPlaying[] = {
    "................",
    "................",
    "................",
    "................",
    ".........kkkk...",
    "........kGGggk..",
    ".......kGGggggk.",
    ".......kGgggggk.",
    ".......kggggggk.",
    ".......kggggggk.",
    "........kggggk..",
    ".........kkkk...",
    "................",
    "................",
    "................",
    "................",
};
// loaded, stopped (153)
inline constexpr const char* kRowIconLoadedStopped[] = {
    "................",
    "................",
    "................",
    "................",
    ".........kkkk...",
    "........kBBbbk..",
    ".......kBBbbbbk.",
    ".......kBbbbbbk.",
    ".......kbbbbbbk.",
    ".......kbbbbbbk.",
    "........kbbbbk..",
    ".........kkkk...",
    "................",
    "................",
    "................",
    "................",
};
// selected and loaded, stopped (158)
inline constexpr const char* kRowIconSelectedLoaded[] = {
    "................",
    "................",
    "k...............",
    "kk..............",
    "kok......kkkk...",
    "kook....kBBbbk..",
    "koook..kBBbbbbk.",
    "kooook.kBbbbbbk.",
    "koook..kbbbbbbk.",
    "kook...kbbbbbbk.",
    "kok.....kbbbbk..",
    "kk.......kkkk...",
    "k...............",
    "................",
    "................",
    "................",
};
// selected and loaded, playing (159)
inline constexpr const char* kRowIconSelectedLoadedPlaying[] = {
    "................",
    "................",
    "k...............",
    "kk..............",
    "kok......kkkk...",
    "kook....kGGggk..",
    "koook..kGGggggk.",
    "kooook.kGgggggk.",
    "koook..kggggggk.",
    "kook...kggggggk.",
    "kok.....kggggk..",
    "kk.......kkkk...",
    "k...............",
    "................",
    "................",
    "................",
};
// unusable (160)
inline constexpr const char* kRowIconUnusable[] = {
    "................",
    "................",
    "................",
    "...rr......rr...",
    "...rrr....rrr...",
    "....rrr..rrr....",
    ".....rrrrrr.....",
    "......rrrr......",
    "......rrrr......",
    ".....rrrrrr.....",
    "....rrr..rrr....",
    "...rrr....rrr...",
    "...rr......rr...",
    "................",
    "................",
    "................",
};

// Image list order: selected, plain, loaded and playing, loaded, selected
// and loaded, selected and loaded and playing, unusable.
inline constexpr PictureGrid kPlayListRowIcons[] = {
    {16, 16, kRowIconSelected},
    {16, 16, kRowIconPlain},
    {16, 16, kRowIconLoadedPlaying},
    {16, 16, kRowIconLoadedStopped},
    {16, 16, kRowIconSelectedLoaded},
    {16, 16, kRowIconSelectedLoadedPlaying},
    {16, 16, kRowIconUnusable},
};

// 1021, open list
inline constexpr const char* kButtonPicture1021[] = {
    "................",
    "................",
    ".kkkk...........",
    "kyyyyk..........",
    "kyyyyykkkkkkk...",
    "kyyyyyyyyyyyk...",
    "kyyykkkkkkkkkkkk",
    "kyykYYYYYYYYYYk.",
    "kyykYYYYYYYYYYk.",
    "kykYYYYYYYYYYk..",
    "kykYYYYYYYYYYk..",
    "kkYYYYYYYYYYk...",
    "kkkkkkkkkkkkk...",
    "................",
    "................",
    "................",
};
// 1022, add a file
inline constexpr const char* kButtonPicture1022[] = {
    "..kkkkkkkk......",
    "..kwwwwwwkk.....",
    "..kwwwwwwkwk....",
    "..kwwwwwwkkkk...",
    "..kwsssswwwwk...",
    "..kwwwwwwwwwk...",
    "..kwsssssswwk...",
    "..kwwwwwwwwwk...",
    "..kwsssssswwk...",
    "..kwwwwwwwwkkk..",
    "..kwsssssswkGk..",
    "..kwwwwwwkkkGkkk",
    "..kwwwwwwkGGGGGk",
    "..kwwwwwwkkkGkkk",
    "..kkkkkkkkkkGk..",
    "...........kkk..",
};
// 1023, add a folder
inline constexpr const char* kButtonPicture1023[] = {
    "................",
    "................",
    ".kkkk...........",
    "kyyyyk..........",
    "kyyyyykkkkkkkk..",
    "kyyyyyyyyyyyyk..",
    "kyyyyyyyyyyyyk..",
    "kyyyyyyyyyyyyk..",
    "kyyyyyyyyyyyyk..",
    "kyyyyyyyyyykkk..",
    "kyyyyyyyyyykGk..",
    "kyyyyyyyykkkGkkk",
    "kkkkkkkkkkGGGGGk",
    ".........kkkGkkk",
    "...........kGk..",
    "...........kkk..",
};
// 1024, add a list
inline constexpr const char* kButtonPicture1024[] = {
    "................",
    "................",
    ".kk.kkkkkkkkk...",
    ".kk.kkkkkkkkk...",
    "................",
    ".kk.kkkkkkkkk...",
    ".kk.kkkkkkkkk...",
    "................",
    ".kk.kkkkkkkkk...",
    ".kk.kkkkkkkkkk..",
    "...........kGk..",
    ".kk.kkkkkkkkGkkk",
    ".kk.kkkkkkGGGGGk",
    ".........kkkGkkk",
    "...........kGk..",
    "...........kkk..",
};
// 1025, save as
inline constexpr const char* kButtonPicture1025[] = {
    "................",
    ".kkkkkkkkkkkkk..",
    ".kbkSSSSSSSkbkk.",
    ".kbkSSSSSSSkbbk.",
    ".kbkSSSSSSSkbbk.",
    ".kbkSSSSSSSkbbk.",
    ".kbbkkkkkkkbbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbkkkkkkkkbbkk",
    ".kbbkwwwwwwkbkrk",
    ".kbbkwkkkkwkkyk.",
    ".kbbkwwwwwwkykk.",
    ".kbbkwkkkkkykbk.",
    ".kbbkwwwwkykbbk.",
    ".kkkkkkkkkkkkkk.",
    "........kk......",
};
// 1026, save list
inline constexpr const char* kButtonPicture1026[] = {
    "................",
    ".kkkkkkkkkkkkk..",
    ".kbkSSSSSSSkbkk.",
    ".kbkSSSSSSSkbbk.",
    ".kbkSSSSSSSkbbk.",
    ".kbkSSSSSSSkbbk.",
    ".kbbkkkkkkkbbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbkkkkkkkkbbk.",
    ".kbbkwwwwwwkbbk.",
    ".kbbkwkkkkwkbbk.",
    ".kbbkwwwwwwkbbk.",
    ".kbbkwkkkkwkbbk.",
    ".kbbkwwwwwwkbbk.",
    ".kkkkkkkkkkkkkk.",
    "................",
};
// 1036, move item up
inline constexpr const char* kButtonPicture1036[] = {
    "................",
    "................",
    ".......kk.......",
    "......kBBk......",
    ".....kBbbBk.....",
    "....kBbbbbBk....",
    "...kBbbbbbbBk...",
    "..kbbbbbbbbbbk..",
    ".kkkkkbbbbkkkkk.",
    ".....kbbbbk.....",
    ".....kbbbbk.....",
    ".....kbbbbk.....",
    ".....kbbbbk.....",
    ".....kkkkkk.....",
    "................",
    "................",
};
// 1037, move item down
inline constexpr const char* kButtonPicture1037[] = {
    "................",
    "................",
    ".....kkkkkk.....",
    ".....kbbbbk.....",
    ".....kbbbbk.....",
    ".....kbbbbk.....",
    ".....kbbbbk.....",
    ".kkkkkbbbbkkkkk.",
    "..kbbbbbbbbbbk..",
    "...kBbbbbbbBk...",
    "....kBbbbbBk....",
    ".....kBbbBk.....",
    "......kBBk......",
    ".......kk.......",
    "................",
    "................",
};
// 1054, search
inline constexpr const char* kButtonPicture1054[] = {
    "........................................",
    "........................................",
    "........................................",
    "................................kkkk....",
    "...............................kBBwwk...",
    "..............................kBwwwwwk..",
    "..............................kwwwwwwk..",
    "..............................kwwwwwwk..",
    "...............................kwwwwk...",
    "................................kkkkkk..",
    "....................................kkk.",
    ".....................................kkk",
    "......................................kk",
    "........................................",
    "........................................",
    "........................................",
};
// 1055, delete item
inline constexpr const char* kButtonPicture1055[] = {
    "................",
    "................",
    "..rr........rr..",
    "..rrr......rrr..",
    "...rrr....rrr...",
    "....rrr..rrr....",
    ".....rrrrrr.....",
    "......rrrr......",
    "......rrrr......",
    ".....rrrrrr.....",
    "....rrr..rrr....",
    "...rrr....rrr...",
    "..rrr......rrr..",
    "..rr........rr..",
    "................",
    "................",
};
// 1056, select no items
inline constexpr const char* kButtonPicture1056[] = {
    "................",
    "................",
    "..kk.kk.kk.kk...",
    "..k..........k..",
    "................",
    "..k..........k..",
    "..k..........k..",
    "................",
    "..k..........k..",
    "..k..........k..",
    "................",
    "..k..........k..",
    "...kk.kk.kk.kk..",
    "................",
    "................",
    "................",
};

// Joins a control number to its picture. The grid is held by value but still points to the shared
// row strings, so copying an entry copies no pixels.
struct ButtonPicture {
    // Matches the id of a row in kPlayListComponents. Button 1057 shows the text "Name" and has no
    // entry here, so a search by id must accept finding nothing.
    int id;
    // Sizes differ: 1054 is 40 by 16 and the others are 16 by 16, so a reader has to use the
    // grid's own width. The left 30 columns of 1054 are transparent and its drawing sits at the
    // right.
    PictureGrid picture;
};

// Both states of each button show the same picture.
inline constexpr ButtonPicture kPlayListButtonPictures[] = {
    {1021, {16, 16, kButtonPicture1021}},
    {1022, {16, 16, kButtonPicture1022}},
    {1023, {16, 16, kButtonPicture1023}},
    {1024, {16, 16, kButtonPicture1024}},
    {1025, {16, 16, kButtonPicture1025}},
    {1026, {16, 16, kButtonPicture1026}},
    {1036, {16, 16, kButtonPicture1036}},
    {1037, {16, 16, kButtonPicture1037}},
    {1054, {40, 16, kButtonPicture1054}},
    {1055, {16, 16, kButtonPicture1055}},
    {1056, {16, 16, kButtonPicture1056}},
};

} // namespace resources
