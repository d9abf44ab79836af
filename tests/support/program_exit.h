#pragma once
// Waiting for a whole-program run to end on a busy machine. A close is
// prompt when the program itself takes little time for it; what the machine
// withheld from it is discounted. The kernel adds each wait of a thread in
// the run queue (runnable while other work had the processors) to
// /proc/PID/task/TID/schedstat (second field, nanoseconds) when the thread
// runs again, so a wait seen at a look ended then and began that long
// before. Discounted are:
// - the waits of the main thread, which drives the close;
// - while the main thread is blocked other than in a sleep of its own (a
//   join, a message sent to another thread), the waits of the other threads,
//   since it waits for them;
// - likewise the waits of the X server (found through its socket), whose
//   replies and events the main thread waits for;
// - once the main thread has ended, the time the threads left (the kernel
//   tearing the process down in one of them, often a low-priority one) stay
//   runnable.
// The waits of other threads during the main thread's own sleeps are not:
// counting every thread's wait all the time took more than the close's own
// sleeps away on a loaded machine.
// Nor can the program's time be told while the waiting side itself was held:
// a look that comes far later than asked (the machine gave this process no
// processor, or a read of the ending process's /proc files stalled) leaves
// open when in that stretch the program ended, so the stretch counts as
// withheld. One such stretch of 5 s once failed a close that had taken under
// 3 s of its own until then.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace program_exit {

using Clock = std::chrono::steady_clock;

struct Exit {
    std::optional<int> status;  // nullopt: it did not end in time and was killed
    Clock::duration wall{};
    Clock::duration withheld{};
    // The time the close took of the program's own.
    Clock::duration Own() const { return wall - withheld; }
    long long WallMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(wall).count(); }
    long long WithheldMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(withheld).count(); }
    long long OwnMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(Own()).count(); }
};

// A small /proc file's text, "" when it is gone (a thread that just ended).
inline std::string ReadProc(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

struct ThreadSample {
    long long waited = 0;  // run-queue wait so far, nanoseconds
    char state = '?';      // R runnable or running, S sleeping, Z ended, ...
};

// The main thread is blocked, and not in a sleep of its own: its system call
// (the first field of /proc/PID/syscall) is neither nanosleep nor
// clock_nanosleep.
inline bool BlockedOnOthers(pid_t pid, const ThreadSample& main)
{
    if (main.state != 'S' && main.state != 'D')
        return false;
    std::istringstream in(ReadProc("/proc/" + std::to_string(pid) + "/syscall"));
    std::string call;
    if (!(in >> call) || call == "running")
        return false;
    return call != "35" && call != "230";
}

inline std::map<std::string, ThreadSample> SampleThreads(pid_t pid)
{
    std::map<std::string, ThreadSample> threads;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::directory_entry& task = *it;
        ThreadSample t;
        long long running = 0;
        std::istringstream sched(ReadProc((task.path() / "schedstat").string()));
        if (!(sched >> running >> t.waited))
            continue;
        const std::string line = ReadProc((task.path() / "stat").string());
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size())
            t.state = line[close + 2];
        threads[task.path().filename().string()] = t;
    }
    return threads;
}

// The process listening on the X display's socket (":N" is
// /tmp/.X11-unix/XN), or -1: the socket's inode from /proc/net/unix, then
// the process holding it open.
inline pid_t XServerPid(const std::string& display)
{
    const auto colon = display.find(':');
    if (colon == std::string::npos)
        return -1;
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    std::ifstream unixSockets("/proc/net/unix");
    std::string line, inode;
    while (std::getline(unixSockets, line)) {
        std::istringstream fields(line);
        std::string f[8];
        for (std::string& x : f)
            fields >> x;
        if (f[7] == socketPath) {
            inode = f[6];
            break;
        }
    }
    if (inode.empty())
        return -1;
    const std::string target = "socket:[" + inode + "]";
    std::error_code ec;
    for (std::filesystem::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
        const std::string name = proc->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code fdError;
        for (std::filesystem::directory_iterator fd(proc->path() / "fd", fdError), fdEnd; !fdError && fd != fdEnd;
             fd.increment(fdError)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd->path(), linkError).string() == target)
                return static_cast<pid_t>(std::stol(name));
        }
    }
    return -1;
}

// Waits for pid (a child) to end, for at most `bound` of its own time (wall
// time less what the machine withheld) and `wallCap` in all; kills it if it
// is still there.
inline Exit WaitForExit(pid_t pid, std::chrono::milliseconds bound,
                        std::chrono::milliseconds wallCap = std::chrono::minutes(2))
{
    const char* display = std::getenv("DISPLAY");
    const pid_t xServer = display != nullptr ? XServerPid(display) : -1;
    using Ns = std::chrono::nanoseconds;
    Exit result;
    const std::string main = std::to_string(pid);
    const Clock::time_point start = Clock::now();
    std::map<std::string, ThreadSample> before = SampleThreads(pid);
    Clock::time_point last = start;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> held;
    std::optional<Clock::time_point> blockedSince;
    const auto withheld = [&] {
        std::sort(held.begin(), held.end());
        Clock::duration total{};
        Clock::time_point end = start;
        for (const auto& [from, to] : held) {
            const Clock::time_point a = std::max(from, end);
            if (to > a)
                total += to - a;
            end = std::max(end, to);
        }
        return total;
    };
    // Each look asks for 2 ms of sleep and takes a few of reading; far more
    // means this side was held.
    constexpr auto kLateLook = std::chrono::milliseconds(100);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        const Clock::time_point now = Clock::now();
        std::map<std::string, ThreadSample> threads = SampleThreads(pid);
        if (xServer > 0)
            for (const auto& [thread, t] : SampleThreads(xServer))
                threads["x" + thread] = t;
        if (now - last > kLateLook)
            held.emplace_back(last, now);
        const auto was = before.find(main);
        const auto is = threads.find(main);
        if (was != before.end() && is != threads.end()) {
            const long long waited = is->second.waited - was->second.waited;
            if (waited > 0)
                held.emplace_back(std::max(start, now - Ns(waited)), now);
            const bool ending = was->second.state == 'Z' && is->second.state == 'Z';
            const bool runnable = std::any_of(threads.begin(), threads.end(), [&](const auto& t) {
                return t.first != main && t.first[0] != 'x' && t.second.state == 'R';
            });
            if (ending && runnable)
                held.emplace_back(last, now);
            const bool blocked = BlockedOnOthers(pid, is->second);
            if (blocked && blockedSince) {
                for (const auto& [thread, t] : threads) {
                    const auto then = before.find(thread);
                    const long long w = t.waited - (then != before.end() ? then->second.waited : 0);
                    if (thread != main && then != before.end() && w > 0)
                        held.emplace_back(std::max(*blockedSince, now - Ns(w)), now);
                }
            }
            if (!blocked)
                blockedSince.reset();
            else if (!blockedSince)
                blockedSince = now;
        }
        for (const auto& [thread, t] : threads)
            before[thread] = t;
        last = now;
        result.wall = now - start;
        result.withheld = withheld();
        if (done == pid) {
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return result;
        }
        if (result.Own() >= bound || result.wall >= wallCap)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return result;
}

} // namespace program_exit
