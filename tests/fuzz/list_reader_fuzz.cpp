// Fuzz target for the M3U and PLS readers: any bytes, read both ways; the
// entries read must write and read back to the same entries.

#include "decks/list_file_format.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool pls : {false, true}) {
        std::vector<listfile::Entry> entries;
        if (!(pls ? listfile::ReadPls(text, entries) : listfile::ReadM3u(text, entries)))
            continue;
        // What the program writes it must read back whole (paths with line
        // breaks are left out by the writer; titles lose theirs).
        std::vector<listfile::Entry> kept;
        for (listfile::Entry e : entries) {
            if (!listfile::PathIsWritable(e.path))
                continue;
            e.title = listfile::CleanTitle(e.title);
            kept.push_back(e);
        }
        const std::string written = pls ? listfile::WritePls(kept) : listfile::WriteM3u(kept);
        std::vector<listfile::Entry> back;
        if (!(pls ? listfile::ReadPls(written, back) : listfile::ReadM3u(written, back)))
            std::abort();
        // PLS loses an entry whose path is read as the title candidate of
        // the one before only when the writer's order is broken, which it
        // never is: both must agree entry for entry.
        if (back.size() != kept.size())
            std::abort();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (back[i].path != kept[i].path || back[i].title != kept[i].title ||
                back[i].length != kept[i].length)
                std::abort();
        }
    }
    return 0;
}
