/*
 * Keeps the columns, rows, icons and selection mark of a report list, without drawing anything.
 * Each edit changes the stored data first and raises its signal afterwards, so a listener that
 * reads the list back sees the new state. Single-row edits raise a row signal, while wholesale
 * changes raise Reset. Clicks from a view come in through the User methods, which move the mark
 * before telling the program.
 */
#include "platform/controls/list_view.h"

#include <algorithm>

namespace platform {

ListView::ListView(int id) : Control(ControlKind::ListView, id) {}

int ListView::InsertColumn(int index, const std::string& title, int width)
{
    if (index < 0)
        return -1;
    index = std::min(index, GetColumnCount());
    m_columns.insert(m_columns.begin() + index, Column{title, width});
    // A row holds texts only up to the last column written. Inserting at 1 turns {a, b} into {a,
    // empty, b}, while a row holding only {a} stays as it is, since missing cells read as empty.
    for (Row& r : m_rows)
        if (static_cast<int>(r.texts.size()) > index)
            r.texts.insert(r.texts.begin() + index, std::string());
    Notify(ControlChange::Look);
    Reset();
    return index;
}

int ListView::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return m_columns[static_cast<std::size_t>(column)].width;
}

bool ListView::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    m_columns[static_cast<std::size_t>(column)].width = width;
    Notify(ControlChange::Look);
    return true;
}

std::string ListView::GetColumnTitle(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return std::string();
    return m_columns[static_cast<std::size_t>(column)].title;
}

int ListView::InsertItem(int index, const std::string& text, int image)
{
    if (index < 0)
        return -1;
    index = std::min(index, GetItemCount());
    Row row;
    row.texts.push_back(text);
    row.image = image;
    m_rows.insert(m_rows.begin() + index, std::move(row));
    // With the mark on 2, inserting at 2 moves it to 3. A mark of -1 never moves, because index is
    // at least 0 here.
    if (m_mark >= index)
        ++m_mark;
    RowInserted(index);
    return index;
}

bool ListView::DeleteItem(int index)
{
    if (!ValidRow(index))
        return false;
    m_rows.erase(m_rows.begin() + index);
    // The row is already gone, so the count is the new one. Deleting marked row 4 of 5 gives
    // min(4, 3) = 3, and deleting the only row gives min(0, -1) = -1.
    if (m_mark > index)
        --m_mark;
    else if (m_mark == index)
        m_mark = std::min(m_mark, GetItemCount() - 1);
    RowRemoved(index);
    return true;
}

bool ListView::DeleteAllItems()
{
    m_rows.clear();
    m_mark = -1;
    // Drops the old scroll request too, so that it cannot apply to rows added later. Columns and
    // icons stay.
    m_ensureVisible = -1;
    Reset();
    return true;
}

std::string ListView::GetItemText(int row, int column) const
{
    if (!ValidRow(row) || column < 0)
        return std::string();
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    if (column >= static_cast<int>(r.texts.size()))
        return std::string();
    return r.texts[static_cast<std::size_t>(column)];
}

bool ListView::SetItemText(int row, int column, const std::string& text)
{
    // Column 0 always exists, as in Win32; others need their column.
    if (!ValidRow(row) || column < 0 || (column > 0 && column >= GetColumnCount()))
        return false;
    Row& r = m_rows[static_cast<std::size_t>(row)];
    // Writing column 3 of a row with one text grows it to four, the cells between being empty.
    // Other rows keep their length.
    if (static_cast<int>(r.texts.size()) <= column)
        r.texts.resize(static_cast<std::size_t>(column) + 1);
    r.texts[static_cast<std::size_t>(column)] = text;
    RowsChanged(row, row);
    return true;
}

std::intptr_t ListView::GetItemData(int row) const
{
    return ValidRow(row) ? m_rows[static_cast<std::size_t>(row)].data : 0;
}

bool ListView::SetItemData(int row, std::intptr_t data)
{
    if (!ValidRow(row))
        return false;
    // No signal is raised, as the item model does not show this value.
    m_rows[static_cast<std::size_t>(row)].data = data;
    return true;
}

int ListView::GetItemImage(int row) const
{
    return ValidRow(row) ? m_rows[static_cast<std::size_t>(row)].image : -1;
}

bool ListView::SetItemImage(int row, int image)
{
    if (!ValidRow(row))
        return false;
    m_rows[static_cast<std::size_t>(row)].image = image;
    RowsChanged(row, row);
    return true;
}

int ListView::SetSelectionMark(int row)
{
    const int old = m_mark;
    // The row is not checked, so -1 can be passed to clear the mark.
    m_mark = row;
    if (old != row)
        Notify(ControlChange::Value);
    return old;
}

bool ListView::EnsureVisible(int row)
{
    if (!ValidRow(row))
        return false;
    // Store the request before notifying, because the widget reads it back inside its change
    // handler. Asking for the same row again notifies again.
    m_ensureVisible = row;
    Notify(ControlChange::Value);
    return true;
}

bool ListView::RedrawItems(int first, int last)
{
    if (GetItemCount() == 0)
        return true;
    // The empty list has to be handled above, since clamp needs an upper bound not below the lower
    // one. In a list of 10, rows 0 to 99 become 0 to 9, and a reversed 5 to 2 becomes just row 5.
    first = std::clamp(first, 0, GetItemCount() - 1);
    last = std::clamp(last, first, GetItemCount() - 1);
    RowsChanged(first, last);
    return true;
}

void ListView::SetImageList(const std::vector<Picture>& images)
{
    m_images = images;
    Reset();
}

void ListView::UserClick(int row)
{
    if (!IsEnabled())
        return;
    if (ValidRow(row))
        SetSelectionMark(row);
    // The row is tested again because a handler of the mark change may have removed it. A click
    // below the rows leaves the mark alone and reports -1.
    Click(ValidRow(row) ? row : -1);
}

void ListView::UserDoubleClick(int row)
{
    if (!IsEnabled())
        return;
    if (ValidRow(row))
        SetSelectionMark(row);
    DoubleClick(ValidRow(row) ? row : -1);
}

} // namespace platform
