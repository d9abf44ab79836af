/*
 * Converts play lists between M3U or PLS text and entries, all in memory; reading and writing the
 * files is left to the caller. The readers take lines from Lines, check the header line and append
 * to entries; without the header they return false and add nothing. The writers leave out entries
 * whose path holds a line break, since the formats give each value one line. Lengths are whole
 * seconds, with -1 for unknown.
 */
#include "decks/list_file_format.h"

#include <cmath>
#include <limits>

namespace listfile {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Splits text into lines at LF; one CR before the LF belongs to the line end
// (the files are written in text mode with CR LF). A last line without LF
// counts too.
class Lines {
public:
    // Keeps only a view, and the lines handed out point into the same text, which must outlive
    // them.
    explicit Lines(std::string_view text) : m_text(text) {}
    bool Next(std::string_view& line)
    {
        // A final LF adds no empty line: "a\n" gives one line, "a\n\nb" gives "a", "" and "b".
        if (m_pos >= m_text.size())
            return false;
        const std::size_t lf = m_text.find('\n', m_pos);
        const std::size_t end = lf == std::string_view::npos ? m_text.size() : lf;
        line = m_text.substr(m_pos, end - m_pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_pos = lf == std::string_view::npos ? m_text.size() : lf + 1;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

std::string_view WithoutBom(std::string_view text)
{
    if (text.substr(0, kBom.size()) == kBom)
        text.remove_prefix(kBom.size());
    return text;
}

// substr shortens the count to what is there, so a string shorter than the prefix compares unequal
// and does not throw.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A length read from a file: negative ones are unknown.
std::int32_t ReadLength(std::string_view text)
{
    const std::int32_t n = ParseInt(text);
    return n < 0 ? -1 : n;
}

void AppendLine(std::string& out, std::string_view line)
{
    out.append(line);
    out.append("\r\n");
}

} // namespace

// Skips leading white space, takes one optional sign and reads digits up to the first other
// character: "12abc" gives 12, and text without digits gives 0. Values out of range stop at the
// int32 limits.
std::int32_t ParseInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    // One more than the int32 maximum, 2147483648, so that its negation is exactly the int32
    // minimum. A positive value that reaches it is returned as 2147483647.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping after each digit keeps the next multiplication far inside 64 bits, however long
        // the number is.
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return value >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

bool ReadM3u(std::string_view text, std::vector<Entry>& entries)
{
    Lines lines(WithoutBom(text));
    std::string_view line;
    if (!lines.Next(line) || !StartsWith(line, "#EXTM3U"))
        return false;
    while (lines.Next(line)) {
        // Only an #EXTINF line begins an entry; a path without one before it is passed over.
        if (!StartsWith(line, "#EXTINF:"))
            continue;
        Entry entry;
        // The prefix is 8 characters long. In "#EXTINF:215,Song" the comma is at 11, so the length
        // is 215 and the title "Song". With no comma, or nothing before it, both keep their
        // defaults.
        const std::size_t comma = line.find(',', 8);
        if (comma != std::string_view::npos && comma != 8) {
            entry.length = ReadLength(line.substr(8, comma - 8));
            entry.title = std::string(line.substr(comma + 1));
        }
        std::string_view path;
        // The following line is taken as the path whatever it holds; at the end of the text the
        // entry is still added, without one.
        if (lines.Next(path))
            entry.path = std::string(path);
        entries.push_back(std::move(entry));
    }
    return true;
}

bool ReadPls(std::string_view text, std::vector<Entry>& entries)
{
    Lines lines(WithoutBom(text));
    std::string_view line;
    if (!lines.Next(line) || !StartsWith(line, "[playlist]"))
        return false;
    while (lines.Next(line)) {
        // The equals sign must lie beyond index 4, so something has to stand between "File" and
        // it: "File1=" passes, "File=" does not. The number is not read; entries keep the order of
        // the text.
        const std::size_t eq = line.find('=');
        if (!StartsWith(line, "File") || eq == std::string_view::npos || eq <= 4)
            continue;
        Entry entry;
        entry.path = std::string(line.substr(eq + 1));
        // The next two lines are always taken as the title and the length
        // candidates, whatever they hold.
        std::string_view candidate;
        if (lines.Next(candidate)) {
            const std::size_t e = candidate.find('=');
            if (StartsWith(candidate, "Title") && e != std::string_view::npos && e > 5)
                entry.title = std::string(candidate.substr(e + 1));
            if (lines.Next(candidate)) {
                const std::size_t e2 = candidate.find('=');
                if (StartsWith(candidate, "Length") && e2 != std::string_view::npos && e2 > 6)
                    entry.length = ReadLength(candidate.substr(e2 + 1));
            }
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool PathIsWritable(std::string_view path)
{
    return path.find_first_of("\r\n") == std::string_view::npos;
}

// Turns each CR and LF into a space, so a CR LF pair becomes two. A break left in would split the
// title's line and shift the lines the readers pair up.
std::string CleanTitle(std::string_view title)
{
    std::string out(title);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

std::int32_t WholeSeconds(float seconds)
{
    // Written as a negation so that NaN gives -1 along with negative values. Other values lose
    // their fraction: 215.9 gives 215.
    if (!(seconds >= 0.0f))
        return -1;
    // As a float this constant is 2147483648, the first value the cast could not hold; the next
    // float below it, 2147483520, still fits.
    if (seconds >= 2147483647.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(seconds);
}

std::string WriteM3u(const std::vector<Entry>& entries)
{
    std::string out;
    AppendLine(out, "#EXTM3U");
    for (const Entry& e : entries) {
        if (!PathIsWritable(e.path))
            continue;
        AppendLine(out, "#EXTINF:" + std::to_string(e.length) + "," + CleanTitle(e.title));
        AppendLine(out, e.path);
    }
    return out;
}

std::string WritePls(const std::vector<Entry>& entries)
{
    std::string out;
    AppendLine(out, "[playlist]");
    int n = 0;
    for (const Entry& e : entries) {
        if (!PathIsWritable(e.path))
            continue;
        // Counts only the entries written, so a skipped one leaves no gap in the numbers and
        // NumberOfEntries agrees with them.
        ++n;
        const std::string k = std::to_string(n);
        AppendLine(out, "File" + k + "=" + e.path);
        AppendLine(out, "Title" + k + "=" + CleanTitle(e.title));
        AppendLine(out, "Length" + k + "=" + std::to_string(e.length));
    }
    AppendLine(out, "NumberOfEntries=" + std::to_string(n));
    AppendLine(out, "Version=2");
    return out;
}

std::string LowerExtension(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    // The folder part is cut off first, so that its dots do not count: "a.b/song" has no
    // extension, "a.b/Song.MP3" gives ".mp3".
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::string();
    std::string ext(name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

Format FormatOf(std::string_view path)
{
    // The extension comes back in lower case, so "List.M3U" is recognised too.
    const std::string ext = LowerExtension(path);
    if (ext == ".m3u")
        return Format::M3u;
    if (ext == ".pls")
        return Format::Pls;
    return Format::None;
}

} // namespace listfile
