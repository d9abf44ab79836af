#pragma once
// The text of extended M3U and PLS play list files: reading a file's text into
// entries and writing entries as text. Plain C++ with no other dependency, so
// the fuzz target builds it on its own.
//
// Reading follows the program's historical rules, strict as they are: an M3U
// entry needs an "#EXTINF:" line followed by its path line (bare paths are
// skipped), a PLS entry needs its File, Title and Length lines in that order.
// A UTF-8 byte-order mark before the header is skipped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listfile {

struct Entry {
    std::string path;
    // Whole seconds; -1 unknown.
    std::int32_t length = -1;
    std::string title;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// The integer conversion of the C library (leading blanks and a sign, stops at
// the first other character, no digits gives 0), saturating at the 32-bit
// range instead of overflowing.
std::int32_t ParseInt(std::string_view text);

// Both return false when the text does not start with the format's header
// (then entries is left as it was); otherwise the entries found are appended.
bool ReadM3u(std::string_view text, std::vector<Entry>& entries);
bool ReadPls(std::string_view text, std::vector<Entry>& entries);

// Every line ends in CR LF. Titles have CR and LF replaced by blanks; a path
// holding CR or LF cannot be written (see PathIsWritable), callers leave such
// entries out.
std::string WriteM3u(const std::vector<Entry>& entries);
std::string WritePls(const std::vector<Entry>& entries);

bool PathIsWritable(std::string_view path);
std::string CleanTitle(std::string_view title);

// Whole seconds for the writer: truncated towards zero, -1 for an unknown or
// negative length, saturated at the 32-bit range.
std::int32_t WholeSeconds(float seconds);

// The lower-cased extension with its dot ("" when there is none) of the last
// path component.
std::string LowerExtension(std::string_view path);

enum class Format { None, M3u, Pls };
// By extension, compared without letter case.
Format FormatOf(std::string_view path);

} // namespace listfile
