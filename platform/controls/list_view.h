#pragma once
// A report-style list view with Win32 row semantics: rows from 0, texts per
// column, an image index and a data value per row, and a selection mark.
//  - Inserting at or before the mark moves the mark down with its row;
//    deleting a row above the mark moves it up; deleting the marked row
//    leaves the mark on the row that takes its place (or the new last row,
//    -1 when the list becomes empty).
//  - A row or column that does not exist reads as empty (text "", image -1,
//    data 0), and writes to it fail.
// Click and DblClick are raised for the user's clicks with the row under the
// mouse (-1 below the last row); a click on a row first sets the mark.

#include "platform/controls/control.h"
#include "platform/controls/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ListView : public Control {
public:
    explicit ListView(int id = 0);

    // Columns.
    int InsertColumn(int index, const std::string& title, int width);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    std::string GetColumnTitle(int column) const;

    // Rows.
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    // Inserts before row index (an index beyond the end appends); returns the
    // new row's index, -1 for a negative index.
    int InsertItem(int index, const std::string& text, int image = -1);
    bool DeleteItem(int index);
    bool DeleteAllItems();
    std::string GetItemText(int row, int column) const;
    bool SetItemText(int row, int column, const std::string& text);
    std::intptr_t GetItemData(int row) const;
    bool SetItemData(int row, std::intptr_t data);
    int GetItemImage(int row) const;
    bool SetItemImage(int row, int image);

    int GetSelectionMark() const { return m_mark; }
    // Returns the previous mark.
    int SetSelectionMark(int row);

    // Scrolls row into view (the view follows).
    bool EnsureVisible(int row);
    int EnsureVisibleRequest() const { return m_ensureVisible; }
    // Asks the view to redraw rows first..last.
    bool RedrawItems(int first, int last);

    // Small icons by image index.
    void SetImageList(const std::vector<Picture>& images);
    const std::vector<Picture>& ImageList() const { return m_images; }

    Signal<int> Click;
    Signal<int> DoubleClick;

    // Views.
    void UserClick(int row);
    void UserDoubleClick(int row);

    // Fine-grained changes for the views.
    Signal<int> RowInserted;
    Signal<int> RowRemoved;
    Signal<int, int> RowsChanged; // first, last
    Signal<> Reset;

private:
    struct Row {
        std::vector<std::string> texts;
        int image = -1;
        std::intptr_t data = 0;
    };
    struct Column {
        std::string title;
        int width = 0;
    };
    bool ValidRow(int row) const { return row >= 0 && row < GetItemCount(); }

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::vector<Picture> m_images;
    int m_mark = -1;
    int m_ensureVisible = -1;
};

} // namespace platform
