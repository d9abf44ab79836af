// CDDB answers as a server could send them: the query and read parsers and
// the title look-up must stay within the bytes given and bound every field.

#include "platform/cd/cddb.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view answer(reinterpret_cast<const char*>(data), size);

    int count = -1;
    platform::CddbMatch match;
    const std::int32_t query = platform::ParseCddbQueryAnswer(answer, count, match);
    if (query != 0 && query != platform::kCddbBadAnswer)
        std::abort();
    if (count < 0 || match.category.size() > platform::kCddbFieldChars ||
        match.title.size() > platform::kCddbFieldChars || match.artist.size() > match.title.size())
        std::abort();

    std::string entry;
    const std::int32_t read = platform::ParseCddbReadAnswer(answer, entry);
    if ((read != 0 && read != platform::kCddbBadAnswer) || entry.size() > platform::kCddbEntryBytes)
        std::abort();
    for (int index = 0; index < 100; ++index) {
        const std::string title = platform::CddbTrackTitle(entry, index);
        if (title.size() > entry.size())
            std::abort();
    }
    // The raw answer as an entry too: titles are looked up in whatever came.
    for (int index : {0, 1, 9, 10, 99})
        (void)platform::CddbTrackTitle(answer, index);
    return 0;
}
