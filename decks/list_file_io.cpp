/*
 * Moves play list text between memory and the disk and works out the paths around it. Reading
 * takes in a whole file within a size bound; writing goes through a temporary file that is flushed
 * and then renamed over the target. Folder creation, flushing and entry paths share one helper
 * that cuts a path at its last slash. Nothing is kept between calls, and a failed read or write
 * shows as a false result.
 */
#include "decks/list_file_io.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace listfile {

namespace {

// Works on the text alone: "/a/b.m3u" gives "/a", "/b.m3u" gives "/" and "b.m3u" gives ".", so the
// result can be opened as a folder.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than offered, so the loop goes on from done; a call broken
        // off by a signal is repeated.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool ReadRegularFile(const std::string& path, std::string& text, std::size_t maxBytes)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The file can grow after fstat, so the bound is tested again on what was really read.
        if (text.size() > maxBytes) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // close stands on the left so that it runs even when writing failed; its own error counts as a
    // failed write too.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string DefaultListFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.local/share";
    }
    return base + "/Orvane/Tenvo";
}

std::string DefaultListPath(char deckLetter)
{
    return DefaultListFolder() + "/Deck" + deckLetter + "PlayList.m3u";
}

bool MakeFolders(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const std::string parent = FolderOf(path);
    if (parent != path && parent != "." && parent != "/" && !MakeFolders(parent))
        return false;
    // EEXIST counts as success: another process may have made the folder since stat, and for
    // "/a/b/" the parent "/a/b" was just made by the recursion.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

std::string ResolveAgainstList(const std::string& listPath, const std::string& entryPath)
{
    if (entryPath.empty() || entryPath[0] == '/' ||
        entryPath.find("://") != std::string::npos)
        return entryPath;
    std::string_view rest = entryPath;
    while (rest.substr(0, 2) == "./")
        rest.remove_prefix(2);
    const std::string folder = FolderOf(listPath);
    // A list in the root would otherwise give "//song.mp3"; "/x/l.m3u" with "./a.mp3" gives
    // "/x/a.mp3".
    return (folder == "/" ? std::string() : folder) + "/" + std::string(rest);
}

} // namespace listfile
