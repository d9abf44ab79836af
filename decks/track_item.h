#pragma once
// One play list entry.

#include <cstdint>
#include <string>

class CDaxTrackItem {
public:
    CDaxTrackItem();

    // Display title: the list file's text when the entry was made, replaced
    // by the file's ID3v1 title once that has been read.
    std::string title;
    // The entry is the one loaded in the deck.
    bool loaded;
    // The entry's length was the last one asked of the length thread.
    bool measuring;
    // The entry cannot be loaded.
    bool unusable;
    // Its length could not be measured; the measuring scan passes it by.
    bool lengthFailed = false;
    // Seconds; -1.0 = unknown.
    float length;
    // Full path, or "Track n" for a CD entry.
    std::string path;
    // CD track number, or 0xFFFFFFFF for entries from files, folders and lists.
    std::uint32_t data;
};
