/*
 * Describes the play list window as data: the dialog's number and size in dialog units, then one
 * table row for each control with its kind, place and texts. A row is placed either by its own
 * fractions of the client area or, when marked as a group member, through the shared strip on the
 * left edge. Since positions are fractions, neighbouring rows can be checked by adding offsets to
 * sizes. The control numbers also key the button pictures in play_list_pictures.h, so a changed
 * number has to change in both.
 */
#pragma once
// The play list window (dialog 144): its controls and their layout
// components. Rectangles are fractions of the client area (x, y, width,
// height); the six list-file buttons form one vertical group. Buttons with
// a picture (play_list_pictures.h) have no caption but "Find:".

namespace resources {

enum class PlayListControlKind { ListView, Edit, Button, Slide };

struct PlayListComponent {
    int id;
    PlayListControlKind kind;
    const char* caption;
    // Using these without checking inGroup would give a group member no area. Neighbours have to
    // add up: the list runs from 0.10 to 0.10 + 0.82 = 0.92, where the right-hand column of
    // buttons starts.
    double x, y, width, height;  // group members: 0 (the group places them)
    bool inGroup;
    const char* title;
    const char* name;  // also the tool tip
    const char* description;
};

inline constexpr int kPlayListDialogId = 144;
inline constexpr int kPlayListWidthDlu = 270;
inline constexpr int kPlayListHeightDlu = 182;
// The vertical button group of components 4 to 9.
inline constexpr double kPlayListGroupRect[4] = {0.0, 0.0, 0.10, 1.0};

// The progress bar shares the top strip with "Find:" and the search field: all start from 0.10,
// and 0.12 + 0.64 = 0.76 is exactly its width, so they cover each other if shown together. The
// note on the group rectangle counts positions in this table from zero, so a row inserted before
// 1021 shifts them.
inline constexpr PlayListComponent kPlayListComponents[] = {
    {1057, PlayListControlKind::Button, "Name", 0.86, 0, 0.14, 0.18, false, "Name/Tag/Path Button:", "name/tag/path",
     "Press this to switch between displaying the file name, tag name or path name."},
    {1055, PlayListControlKind::Button, "", 0.92, 0.85, 0.08, 0.15, false, "Delete Item:", "delete item",
     "This will remove the selected item from the play list.  Hold shift and press this to delete all of the items."},
    {1036, PlayListControlKind::Button, "", 0.92, 0.18, 0.08, 0.26, false, "Move Item Up:", "move item up",
     "This will move the selected track up in the play list."},
    {1037, PlayListControlKind::Button, "", 0.92, 0.44, 0.08, 0.26, false, "Move Item Down:", "move item down",
     "This will move the selected track down in the play list."},
    {1021, PlayListControlKind::Button, "", 0, 0, 0, 0, true, "Open List:", "open list",
     "This button will display the open file dialog and allow you to open a list."},
    {1022, PlayListControlKind::Button, "", 0, 0, 0, 0, true, "Add a File:", "add a file (inserted after selection)",
     "This button will display the open file dialog and allow you to add files."},
    {1023, PlayListControlKind::Button, "", 0, 0, 0, 0, true, "Add a Folder:", "add a folder (inserted after selection)",
     "This button will display the open folder dialog and allow you to add a folder."},
    {1024, PlayListControlKind::Button, "", 0, 0, 0, 0, true, "Add a List:", "add a list (inserted after selection)",
     "This button will display the open file dialog and allow you to add a list."},
    {1025, PlayListControlKind::Button, "", 0, 0, 0, 0, true, "Save List As:", "save as",
     "This button will display the save folder dialog an allow you to save the list."},
    {1026, PlayListControlKind::Button, "", 0, 0, 0, 0, true, "Save List:", "save list",
     "This button will save the list with the name on the title bar of the window."},
    {1052, PlayListControlKind::ListView, "", 0.10, 0.18, 0.82, 0.82, false, "Play List Control:", "Play List",
     "The Play List:\ntriange = Item is selected.\nblue object = Item is loaded in deck.\ngreen object = Item is playing."},
    {1054, PlayListControlKind::Button, "Find:", 0.10, 0, 0.12, 0.18, false, "Search Button:", "Click to search",
     "Click this button to search for the text in the search field."},
    {1053, PlayListControlKind::Edit, "", 0.22, 0, 0.64, 0.18, false, "Text To Search For:", "text to search for",
     "Type the text you want to search for in this field."},
    {1058, PlayListControlKind::Slide, "", 0.10, 0, 0.76, 0.18, false, "Play List Progress Bar:", "add files status",
     "Indicates the progress of adding files."},
    {1056, PlayListControlKind::Button, "", 0.92, 0.70, 0.08, 0.15, false, "Select No Items:", "select no items",
     "This button will unselect any selected item.\nIf no item is selected, any item added will be added to the beginning of the list.\nOtherwise, items added will be added after the selected item."},
};

// Taken from the array itself, so a new row is counted without an edit here; the rows above give
// 15.
inline constexpr int kPlayListComponentCount =
    static_cast<int>(sizeof kPlayListComponents / sizeof kPlayListComponents[0]);

} // namespace resources
