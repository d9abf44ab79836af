/*
 * Keeps a list of texts, a number for each and the selected index, with Win32-style results. Calls
 * that add or remove items change both vectors together, so one index fits both, and they move the
 * selection along with its item. Changes made by the program only notify the view; UserSelect also
 * raises the events.
 */
#include "platform/controls/combo_box.h"

#include <algorithm>
#include <cctype>

namespace platform {

ComboBox::ComboBox(int id) : Control(ControlKind::ComboBox, id) {}

int ComboBox::AddString(const std::string& text)
{
    m_items.push_back(text);
    m_data.push_back(0);
    Notify(ControlChange::Data);
    return GetCount() - 1;
}

int ComboBox::InsertString(int index, const std::string& text)
{
    if (index == -1)
        return AddString(text);
    // An index equal to the count is allowed and adds at the end.
    if (index < 0 || index > GetCount())
        return -1;
    m_items.insert(m_items.begin() + index, text);
    m_data.insert(m_data.begin() + index, 0);
    // Keeps the same item selected: with item 2 selected, inserting at 1 makes it item 3.
    if (m_sel >= index)
        ++m_sel;
    Notify(ControlChange::Data);
    return index;
}

int ComboBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return -1;
    m_items.erase(m_items.begin() + index);
    m_data.erase(m_data.begin() + index);
    // Deleting the selected item leaves no selection; deleting one before it moves the index down.
    if (m_sel == index)
        m_sel = -1;
    else if (m_sel > index)
        --m_sel;
    Notify(ControlChange::Data);
    return GetCount();
}

void ComboBox::ResetContent()
{
    m_items.clear();
    m_data.clear();
    m_sel = -1;
    Notify(ControlChange::Data);
}

int ComboBox::SetCurSel(int index)
{
    if (index < 0 || index >= GetCount()) {
        // Win32: the selection is removed and the call reports failure.
        if (m_sel != -1) {
            m_sel = -1;
            Notify(ControlChange::Value);
        }
        return -1;
    }
    if (m_sel != index) {
        m_sel = index;
        Notify(ControlChange::Value);
    }
    return index;
}

std::string ComboBox::GetLBText(int index) const
{
    if (index < 0 || index >= GetCount())
        return std::string();
    return m_items[static_cast<std::size_t>(index)];
}

bool ComboBox::SetItemData(int index, std::intptr_t data)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_data[static_cast<std::size_t>(index)] = data;
    return true;
}

std::intptr_t ComboBox::GetItemData(int index) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    return m_data[static_cast<std::size_t>(index)];
}

int ComboBox::FindStringExact(int start, const std::string& text) const
{
    const int n = GetCount();
    if (n == 0)
        return -1;
    // The search begins after start and wraps round, reaching start itself last. With three items
    // and start 1 the order is 2, 0, 1. A start out of range begins at the top.
    const int first = (start < -1 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        const std::string& item = m_items[static_cast<std::size_t>(i)];
        // Equal sizes are checked first because std::equal reads as many characters of text as the
        // item has.
        if (item.size() == text.size() &&
            std::equal(item.begin(), item.end(), text.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return i;
    }
    return -1;
}

void ComboBox::UserSelect(int index)
{
    if (!IsEnabled() || index < 0 || index >= GetCount())
        return;
    // Picking the selected item again changes nothing, so only SelEndOk is raised.
    if (index == m_sel) {
        SelEndOk();
        return;
    }
    // Stored before the events, so their handlers already read the new selection; SelEndOk comes
    // before SelChange.
    m_sel = index;
    Notify(ControlChange::Value);
    SelEndOk();
    SelChange();
}

} // namespace platform
