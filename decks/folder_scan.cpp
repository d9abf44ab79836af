/*
 * Walks a folder tree with a stack of its own instead of recursion, so the walk can pause between
 * names and go on at the next Step. Start pushes the root, Step takes names from the top folder
 * and pushes sub-folders as they come up, and an empty stack means the scan is done.
 */
#include "decks/folder_scan.h"

#include <algorithm>

#include <sys/stat.h>

CDaxFolderScan::CDaxFolderScan() = default;
CDaxFolderScan::~CDaxFolderScan() = default;

void CDaxFolderScan::Start(const std::string& folder)
{
    m_stack.clear();
    m_skippedLineBreaks = 0;
    std::string root = folder;
    // Avoids doubled separators in joined paths: "/music//" becomes "/music", while "/" stays.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    Push(root);
}

void CDaxFolderScan::Cancel() { m_stack.clear(); }

void CDaxFolderScan::Push(const std::string& path)
{
    Folder folder;
    folder.path = path;
    // A folder that cannot be listed adds nothing.
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.empty() || name == "." || name == "..")
                continue;
            folder.names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(folder.names.begin(), folder.names.end());
    // An empty or unlistable folder is pushed too; Step pops it on a later turn.
    m_stack.push_back(std::move(folder));
}

bool CDaxFolderScan::ExtensionMatches(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return std::string(kAudioPatterns).find(ext) != std::string::npos;
}

bool CDaxFolderScan::Step(std::vector<std::string>& found, int maxNames,
                          std::chrono::microseconds budget)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    // Popping a finished folder uses up a turn as well, so maxNames also bounds those.
    for (int n = 0; n < maxNames && !m_stack.empty(); ++n) {
        Folder& top = m_stack.back();
        if (top.next >= top.names.size()) {
            m_stack.pop_back();
            continue;
        }
        // Copied, and the index advanced, before Push can reallocate the stack and leave top
        // dangling.
        const std::string name = top.names[top.next++];
        const std::string full = (top.path == "/" ? std::string() : top.path) + "/" + name;
        struct stat link {};
        // lstat looks at the link itself, so a link to a folder does not pass the directory test
        // below.
        if (::lstat(full.c_str(), &link) != 0)
            continue;
        if (S_ISDIR(link.st_mode)) {
            Push(full);  // invalidates top
        } else {
            struct stat target {};
            // A file symlink counts as its file; a link to a folder, a FIFO,
            // a device or a socket is passed by.
            const bool regular = S_ISREG(link.st_mode) ||
                                 (S_ISLNK(link.st_mode) && ::stat(full.c_str(), &target) == 0 &&
                                  S_ISREG(target.st_mode));
            if (regular && ExtensionMatches(name)) {
                if (full.find_first_of("\r\n") != std::string::npos)
                    ++m_skippedLineBreaks;
                else
                    found.push_back(full);
            }
        }
        // Checked after the work, so even a zero budget gets through one name.
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    return Done();
}

void CDaxFolderScan::RunToEnd(std::vector<std::string>& found)
{
    while (!Step(found, 1 << 20, std::chrono::hours(1))) {
    }
}
