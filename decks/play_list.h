#pragma once
// One deck's play list: the track list, which entry is loaded in the deck and
// whether the deck plays. Answers the deck's questions about the current,
// next and previous entry and keeps the loading marks (row icons).

#include "decks/track_list.h"
#include "platform/window/window.h"

#include <cstdint>
#include <string>
#include <vector>

class CDaxPlayList {
public:
    // Row icons (image list indices).
    enum Icon { kSelected, kPlain, kLoadedPlaying, kLoadedStopped, kSelectedLoaded,
                kSelectedLoadedPlaying, kUnusable };

    CDaxPlayList();

    void SetUpWindow(platform::HWND deckWindow, std::int32_t deck);
    // 0 CD mode, 1 file mode.
    void SetMode(std::int32_t mode) { m_mode = mode; }
    void KillAllTimers() {}

    int GetCount() const { return m_trackList.GetCount(); }
    float GetItemLength(int i) const { return m_trackList.GetLength(i); }
    std::string GetCurrentPath() const;
    std::string GetCurrentFileName() const;
    float GetCurrentLength() const;
    std::int32_t GetCurrentData() const;
    std::string GetNextPath() const;
    bool IsNextConsecutiveTrack() const;

    void FindLoadedIndex();
    bool LoadFirst();
    bool LoadNext();
    bool LoadPrevious();
    void LoadItemAt(int i);
    // true = failed (index out of range or the entry is unusable).
    bool MarkLoaded(int i);
    void UnmarkLoaded(int i);
    void SetPlaying(bool on);
    bool IsPlaying() const { return m_playing; }
    void SetCurrentLength(float seconds);
    int GetLoadedIndex() const { return m_loadedIndex; }

    // A double click on row i: selects it and, when it is not the loaded
    // one, loads it and tells the deck.
    void OnListDoubleClick(int row);
    void SetSelection(int row) { m_selection = row; }

    // Appends an entry (and its row).
    void AddItem(const std::string& path, float length, const std::string& title,
                 std::uint32_t data = 0xFFFFFFFFu);
    void Clear();
    int GetRowIcon(int i) const;
    CDaxTrackList& GetTrackList() { return m_trackList; }

    // Whole seconds (each length truncated; an unknown length counts as -1)
    // of all entries, and of the entries before entry n (0 when n < 1).
    long long GetTotalLength() const;
    long long GetLengthBefore(int n) const;

private:
    int Rows() const { return m_trackList.GetCount(); }
    void SetRowIcon(int i, int icon);

    std::int32_t m_loadedIndex = -1;
    platform::HWND m_deckWindow = nullptr;
    std::int32_t m_deck = 0;
    bool m_playing = false;
    std::int32_t m_selection = -1;
    std::int32_t m_mode = 1;
    CDaxTrackList m_trackList;
    std::vector<int> m_icons;
};
