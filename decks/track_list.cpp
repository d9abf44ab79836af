/*
 * Keeps a deck's entries in a vector of owned pointers, so inserting and reordering move pointers
 * and leave the entry objects where they are. Index queries and field setters go through At, which
 * turns an index outside the list into null and so into a default answer or no effect. Insert is
 * where entries are made; Append and InsertSortedByPath end in it. The static helpers format
 * times, cut file names and read titles from disk without touching the list.
 */
#include "decks/track_list.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kMinusOneBits = 0xBF800000u; // -1.0f

// ID3v1 text is Latin-1; our strings are UTF-8.
std::string Latin1ToUtf8(const char* text, std::size_t n)
{
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so 0x80 and up need two
            // bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

CDaxTrackList::CDaxTrackList() = default;
CDaxTrackList::~CDaxTrackList() = default;

const CDaxTrackItem* CDaxTrackList::At(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

CDaxTrackItem* CDaxTrackList::At(int index)
{
    // The cast only takes off the const that as_const added, so writing through the pointer is
    // allowed.
    return const_cast<CDaxTrackItem*>(std::as_const(*this).At(index));
}

int CDaxTrackList::GetCount() const
{
    return static_cast<int>(m_items.size());
}

std::string CDaxTrackList::GetPath(int index) const
{
    const CDaxTrackItem* item = At(index);
    return item ? item->path : std::string();
}

std::string CDaxTrackList::GetTitle(int index) const
{
    const CDaxTrackItem* item = At(index);
    return item ? item->title : std::string();
}

std::string CDaxTrackList::GetFileName(int index) const
{
    const CDaxTrackItem* item = At(index);
    return item ? FileNameOf(item->path) : std::string();
}

float CDaxTrackList::GetLength(int index) const
{
    const CDaxTrackItem* item = At(index);
    return item ? item->length : -1.0f;
}

std::uint32_t CDaxTrackList::GetData(int index) const
{
    const CDaxTrackItem* item = At(index);
    return item ? item->data : 0;
}

std::string CDaxTrackList::GetTimeText(int index) const
{
    const CDaxTrackItem* item = At(index);
    return item ? FormatTime(item->length) : std::string();
}

bool CDaxTrackList::IsLoaded(int index) const
{
    const CDaxTrackItem* item = At(index);
    return item && item->loaded;
}

bool CDaxTrackList::IsMeasuring(int index) const
{
    const CDaxTrackItem* item = At(index);
    return item && item->measuring;
}

bool CDaxTrackList::IsUnusable(int index) const
{
    const CDaxTrackItem* item = At(index);
    // An entry that does not exist counts as unusable, so a caller that passes over unusable
    // entries passes over it too.
    return item ? item->unusable : true;
}

std::string CDaxTrackList::GetTitleWithTag(int index, bool readTag)
{
    CDaxTrackItem* item = At(index);
    if (!item)
        return std::string();
    if (readTag) {
        std::string tagTitle;
        // A failed read leaves the entry's title as it was. A tag title stays in the entry, so
        // later calls without readTag return it too.
        if (ReadId3v1Title(item->path, tagTitle))
            item->title = tagTitle;
    }
    return item->title;
}

void CDaxTrackList::Insert(const std::string& path, float length, const std::string& title,
                           std::uint32_t data, int index)
{
    auto item = std::make_unique<CDaxTrackItem>();
    item->path = path;
    item->length = length;
    item->title = title;
    item->data = data;
    item->loaded = false;
    item->measuring = false;
    item->unusable = false;
    item->lengthFailed = false;
    // An index outside the list appends rather than corrupting the order.
    if (index < 0 || index >= GetCount())
        m_items.push_back(std::move(item));
    else
        m_items.insert(m_items.begin() + index, std::move(item));
}

void CDaxTrackList::Append(const std::string& path, float length, const std::string& title,
                           std::uint32_t data)
{
    Insert(path, length, title, data, -1);
}

void CDaxTrackList::InsertSortedByPath(const std::string& path, float length,
                                       const std::string& title, std::uint32_t data, int start)
{
    // Entries before start are not compared, so a new run can be sorted behind older entries. A
    // negative start counts as 0, and one past the end appends.
    for (int i = std::max(start, 0); i < GetCount(); ++i) {
        // Strictly less puts a duplicate behind its equals: adding B to A, B, C stops at C and
        // takes index 2.
        if (PathLess(path, m_items[static_cast<std::size_t>(i)]->path)) {
            Insert(path, length, title, data, i);
            return;
        }
    }
    Append(path, length, title, data);
}

void CDaxTrackList::Remove(int index)
{
    // Erasing frees the entry and lowers the index of those behind it by one, so pointers and
    // indices kept by callers go stale.
    if (index >= 0 && index < GetCount())
        m_items.erase(m_items.begin() + index);
}

void CDaxTrackList::RemoveAll()
{
    m_items.clear();
}

void CDaxTrackList::MoveUp(int index)
{
    if (index <= 0 || index >= GetCount())
        return;
    // The loaded, measuring and unusable marks travel with their entry; an index kept by a caller
    // does not follow the move.
    std::swap(m_items[static_cast<std::size_t>(index)], m_items[static_cast<std::size_t>(index - 1)]);
}

void CDaxTrackList::MoveDown(int index)
{
    if (index < 0 || index >= GetCount() - 1)
        return;
    std::swap(m_items[static_cast<std::size_t>(index)], m_items[static_cast<std::size_t>(index + 1)]);
}

void CDaxTrackList::SetLength(int index, float seconds)
{
    if (CDaxTrackItem* item = At(index))
        item->length = seconds;
}

void CDaxTrackList::SetLoaded(int index)
{
    if (CDaxTrackItem* item = At(index))
        item->loaded = true;
}

void CDaxTrackList::ClearLoaded(int index)
{
    if (CDaxTrackItem* item = At(index))
        item->loaded = false;
}

void CDaxTrackList::SetMeasuring(int index)
{
    // Clearing first keeps at most one entry marked, and an index outside the list leaves none
    // marked.
    ClearAllMeasuring();
    if (CDaxTrackItem* item = At(index))
        item->measuring = true;
}

void CDaxTrackList::ClearAllMeasuring()
{
    for (auto& item : m_items)
        item->measuring = false;
}

void CDaxTrackList::SetUnusable(int index, bool unusable)
{
    if (CDaxTrackItem* item = At(index))
        item->unusable = unusable;
}

bool CDaxTrackList::IsLengthFailed(int index) const
{
    const CDaxTrackItem* item = At(index);
    return item && item->lengthFailed;
}

void CDaxTrackList::SetLengthFailed(int index)
{
    if (CDaxTrackItem* item = At(index))
        item->lengthFailed = true;
}

void CDaxTrackList::SortByPath()
{
    // Bubble sort keeps equal paths in their order.
    const std::size_t n = m_items.size();
    // Written as pass + 1 < n because n - 1 would wrap round for an empty list.
    for (std::size_t pass = 0; pass + 1 < n; ++pass) {
        bool swapped = false;
        // Each pass brings the highest remaining path to the end, so the range shrinks by one: C,
        // B, A becomes B, A, C, and the second pass looks at the first pair only.
        for (std::size_t i = 0; i + 1 < n - pass; ++i) {
            if (PathLess(m_items[i + 1]->path, m_items[i]->path)) {
                std::swap(m_items[i], m_items[i + 1]);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
}

bool CDaxTrackList::PathLess(const std::string& a, const std::string& b)
{
    // Byte-wise, case-sensitive: 'c' sorts after 'C' and after every capital.
    return a.compare(b) < 0;
}

std::string CDaxTrackList::FormatTime(float seconds)
{
    if (std::bit_cast<std::uint32_t>(seconds) == kMinusOneBits)
        return std::string();
    // Truncation towards zero; a wild length from a list file must not
    // overflow the conversion.
    double s = static_cast<double>(seconds);
    // The negated test also catches NaN, for which both comparisons are false, so it shows as
    // 0:00.
    if (!(s > -2147483648.0 && s < 2147483648.0))
        s = 0.0;
    const long long n = static_cast<long long>(s);
    const long long minutes = n / 60;
    const long long secs = n % 60;
    char text[48];
    // The separator carries the leading zero: 65.9 is cut to 65, which gives minutes 1 and secs 5,
    // so 1:05.
    std::snprintf(text, sizeof text, "%lld%s%lld", minutes, secs < 10 ? ":0" : ":", secs);
    return text;
}

std::string CDaxTrackList::FileNameOf(const std::string& path)
{
    std::size_t begin = 0;
    // A drive prefix is dropped even when no slash follows, so C:song.mp3 gives song.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        begin = 2;
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos && slash + 1 > begin)
        begin = slash + 1;
    std::string name = path.substr(begin);
    // Searched in the name alone, so a dot in a folder cannot cut it: a.b/c gives c, and x.y.mp3
    // gives x.y.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

bool CDaxTrackList::ReadId3v1Title(const std::string& path, std::string& title)
{
    // Non-blocking open and a regular-file check: a list file may name a FIFO
    // or a device, which must not hang the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[129];
    std::memset(buffer, 0, sizeof buffer);
    struct stat info {};
    // The size test also keeps the offset st_size - 128 from going negative.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 128) {
        const ssize_t got = ::pread(fd, buffer, 128, info.st_size - 128);
        // A short read may leave part of a tag behind; zeroing the buffer makes the TAG test below
        // fail, as it does for a file that was not read at all.
        if (got != 128)
            std::memset(buffer, 0, sizeof buffer);
    }
    ::close(fd);
    if (std::strncmp(buffer, "TAG", 3) != 0)
        return false;
    // The title field, bytes 3..32, ends at its first zero byte.
    const char* field = buffer + 3;
    std::size_t n = 0;
    // A title that fills all 30 bytes has no zero byte, so the count must stop there and not run
    // into the next field.
    while (n < 30 && field[n] != '\0')
        ++n;
    title = Latin1ToUtf8(field, n);
    return true;
}
