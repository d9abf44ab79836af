#pragma once
// File-system side of the play list files: reading a list file without
// blocking on a FIFO or a device, writing one atomically, the default list's
// place in the user's data folder, and relative paths in a list.

#include <string>

namespace listfile {

// Reads the whole of a regular file (at most maxBytes); false when it is
// missing, not a regular file, unreadable or larger.
bool ReadRegularFile(const std::string& path, std::string& text,
                     std::size_t maxBytes = 64u << 20);

// Writes text to a temporary file beside path, flushes it to the disk and
// renames it into place, so that path always holds either the old or the new
// whole file. false (and path untouched) on any failure.
bool WriteFileAtomically(const std::string& path, const std::string& text);

// $XDG_DATA_HOME/Orvane/Tenvo when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/Orvane/Tenvo.
std::string DefaultListFolder();
// The default list of the deck with that letter: DeckAPlayList.m3u, DeckBPlayList.m3u.
std::string DefaultListPath(char deckLetter);
// Creates path and its parents as needed; true when it is a folder afterwards.
bool MakeFolders(const std::string& path);

// An entry's path as a list file gives it, taken against the list file's
// folder when it is relative. URLs and empty paths stay as they are.
std::string ResolveAgainstList(const std::string& listPath, const std::string& entryPath);

} // namespace listfile
