#pragma once
// The ordered entries behind one deck's play list window. Knows nothing of
// windows or decks; every query answers a fixed value for an index outside
// 0..count-1, so callers may ask about rows that no longer exist.

#include "decks/track_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDaxTrackList {
public:
    CDaxTrackList();
    ~CDaxTrackList();
    CDaxTrackList(const CDaxTrackList&) = delete;
    CDaxTrackList& operator=(const CDaxTrackList&) = delete;

    int GetCount() const;
    std::string GetPath(int index) const;
    std::string GetTitle(int index) const;
    // File name without folder, drive and extension.
    std::string GetFileName(int index) const;
    float GetLength(int index) const;
    std::uint32_t GetData(int index) const;
    // "m:ss" (minutes unbounded), "" for an unknown length.
    std::string GetTimeText(int index) const;
    bool IsLoaded(int index) const;
    bool IsMeasuring(int index) const;
    bool IsUnusable(int index) const;
    // With readTag, first replaces the title by the file's ID3v1 title when
    // the file carries one.
    std::string GetTitleWithTag(int index, bool readTag);

    // index -1 appends; otherwise the new entry takes that index.
    void Insert(const std::string& path, float length, const std::string& title,
                std::uint32_t data, int index);
    void Append(const std::string& path, float length, const std::string& title,
                std::uint32_t data);
    // Inserts before the first entry from start on whose path compares higher.
    void InsertSortedByPath(const std::string& path, float length, const std::string& title,
                            std::uint32_t data, int start);
    void Remove(int index);
    void RemoveAll();
    void MoveUp(int index);
    void MoveDown(int index);

    void SetLength(int index, float seconds);
    void SetLoaded(int index);
    void ClearLoaded(int index);
    void SetMeasuring(int index);
    void ClearAllMeasuring();
    // The entries always carry a usable flag; failed loads may set it.
    void SetUnusable(int index, bool unusable);
    bool IsLengthFailed(int index) const;
    void SetLengthFailed(int index);

    void SortByPath();
    static bool PathLess(const std::string& a, const std::string& b);

    // Pure helpers, exposed for the list-file code and the tests.
    static std::string FormatTime(float seconds);
    static std::string FileNameOf(const std::string& path);
    // The title of an ID3v1 tag in the last 128 bytes of the file at path;
    // false when the file cannot be read, is 128 bytes or shorter, or has no tag.
    static bool ReadId3v1Title(const std::string& path, std::string& title);

private:
    const CDaxTrackItem* At(int index) const;
    CDaxTrackItem* At(int index);

    std::vector<std::unique_ptr<CDaxTrackItem>> m_items;
};
