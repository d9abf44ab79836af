#pragma once
// A drop-down list of texts with Win32 combo box answers: indices from 0,
// -1 = no selection, and queries outside the list answer -1 or "".
// SelChange is raised only when the user picks another item; the program's
// own SetCurSel stays silent. SelEndOk is raised on every pick of the user,
// also of the item already selected (Win32's CBN_SELENDOK).

#include "platform/controls/control.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ComboBox : public Control {
public:
    explicit ComboBox(int id = 0);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Index of the new item.
    int AddString(const std::string& text);
    // index -1 appends; an index beyond the end fails with -1.
    int InsertString(int index, const std::string& text);
    // Items left; -1 for a bad index.
    int DeleteString(int index);
    void ResetContent();
    // -1 for a bad index, else the index.
    int SetCurSel(int index);
    int GetCurSel() const { return m_sel; }
    std::string GetLBText(int index) const;
    // First item equal to text (ignoring ASCII case, as Win32 does) from after start (-1: from the top); -1 none.
    int FindStringExact(int start, const std::string& text) const;
    // The current item's text, "" when none is selected.
    std::string GetWindowText() const { return GetLBText(m_sel); }
    // A number kept with each item (0 when added): false / 0 for a bad index.
    bool SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;

    Signal<> SelChange;
    Signal<> SelEndOk;

    // Views: the user picked item index.
    void UserSelect(int index);

    const std::vector<std::string>& Items() const { return m_items; }

private:
    std::vector<std::string> m_items;
    std::vector<std::intptr_t> m_data;
    int m_sel = -1;
};

} // namespace platform
