#pragma once
// Running the whole program (or a tool it needs, such as an X server) from a
// test: the environment it gets (this process's with changes, the settings
// and lists in the test's own folder), its start, the wait for its start-up
// to complete, and its end. How long a close may take on a busy machine is
// program_exit.h's job.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace program_run {

using Clock = std::chrono::steady_clock;

inline const std::string& Binary()
{
    static const std::string path = TENVO_BINARY_DIR "/tenvo";
    return path;
}

// Changes to the environment: a value sets the variable, nullopt removes it.
using Changes = std::map<std::string, std::optional<std::string>>;

// The environment of this test with the changes.
inline std::vector<std::string> Environment(const Changes& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!changes.count(text.substr(0, text.find('='))))
            result.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value)
            result.push_back(name + "=" + *value);
    return result;
}

// The settings under folder/config and, with `lists`, the default play lists
// under folder/data: none of the user's.
inline Changes PrivateFolders(const std::filesystem::path& folder, bool lists = true)
{
    Changes changes = {{"XDG_CONFIG_HOME", (folder / "config").string()}};
    if (lists)
        changes["XDG_DATA_HOME"] = (folder / "data").string();
    return changes;
}

// Starts argv[0] (looked up on PATH when it has no slash) with its output
// thrown away and its errors in stderrFile; fd3, when given, is its file
// descriptor 3, and cwd, when given, its working folder. -1 when it could not
// be started.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::filesystem::path& stderrFile, int fd3 = -1, const std::filesystem::path& cwd = {})
{
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (fd3 >= 0)
        posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The program with this test's environment and the changes.
inline pid_t Start(const Changes& changes, const std::filesystem::path& stderrFile,
                   const std::filesystem::path& cwd = {})
{
    return Spawn({Binary()}, Environment(changes), stderrFile, -1, cwd);
}

// The child has ended (it is left to be waited for).
inline bool Ended(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

enum class Startup { Complete, Ended, TimedOut };

// The program ended at once because the X server refused its connection. On
// a machine loaded past its processors this came about once in several
// hundred starts, with the server up and other clients connecting to it
// meanwhile: the test rig's lot, not the program's, so the rig starts it
// once more (and says so in the test's output).
inline bool DisplayRefused(pid_t pid, const std::filesystem::path& stderrFile)
{
    if (!Ended(pid))
        return false;
    std::ifstream in(stderrFile);
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().find("could not connect to display") == std::string::npos)
        return false;
    std::printf("the X server refused the program's connection; starting it once more. It said:\n%s\n",
                text.str().c_str());
    std::fflush(stdout);
    return true;
}

// Waits for the program to write its start-up report (TENVO_STARTUP_REPORT),
// looking every `poll`, for at most `bound`.
inline Startup WaitForStartup(pid_t pid, const std::filesystem::path& report, std::chrono::milliseconds bound,
                              std::chrono::milliseconds poll = std::chrono::milliseconds(20))
{
    const auto deadline = Clock::now() + bound;
    for (;;) {
        if (std::filesystem::exists(report))
            return Startup::Complete;
        if (Ended(pid))
            return Startup::Ended;
        if (Clock::now() >= deadline)
            return Startup::TimedOut;
        std::this_thread::sleep_for(poll);
    }
}

// Start, then WaitForStartup; a start the X server refused is made once more.
// `pid` is the program's, also when the start-up did not complete.
inline Startup StartAndWaitForStartup(pid_t& pid, const Changes& changes, const std::filesystem::path& stderrFile,
                                      const std::filesystem::path& report, std::chrono::milliseconds bound,
                                      std::chrono::milliseconds poll = std::chrono::milliseconds(20),
                                      const std::filesystem::path& cwd = {})
{
    pid = Start(changes, stderrFile, cwd);
    Startup startup = pid > 0 ? WaitForStartup(pid, report, bound, poll) : Startup::Ended;
    if (startup == Startup::Ended && pid > 0 && DisplayRefused(pid, stderrFile)) {
        waitpid(pid, nullptr, 0);
        pid = Start(changes, stderrFile, cwd);
        startup = pid > 0 ? WaitForStartup(pid, report, bound, poll) : Startup::Ended;
    }
    return startup;
}

// The exit status (a signal's as 128 + its number), or nullopt when the child
// did not end within `bound` of wall time; it is then killed.
inline std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
}

inline void Kill(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A close request (SIGTERM), then SIGKILL when the child is still there after
// `grace`.
inline void Stop(pid_t pid, std::chrono::milliseconds grace)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + grace;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// The program for a test's scope: stopped with a close request (SIGTERM,
// `grace` to end) when the scope ends.
class Program {
public:
    Program(const Changes& changes, const std::filesystem::path& stderrFile,
            std::chrono::milliseconds grace = std::chrono::seconds(3))
        : m_changes(changes), m_stderrFile(stderrFile), m_pid(Start(changes, stderrFile)), m_grace(grace)
    {
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() { Stop(m_pid, m_grace); }
    pid_t Pid() const { return m_pid; }
    // When the X server refused the program's connection, the program is
    // started once more (only the first time): whether it was.
    bool RestartIfDisplayRefused()
    {
        if (m_restarted || m_pid <= 0 || !DisplayRefused(m_pid, m_stderrFile))
            return false;
        m_restarted = true;
        waitpid(m_pid, nullptr, 0);
        m_pid = Start(m_changes, m_stderrFile);
        return true;
    }

private:
    Changes m_changes;
    std::filesystem::path m_stderrFile;
    pid_t m_pid;
    std::chrono::milliseconds m_grace;
    bool m_restarted = false;
};

// A fresh folder in the temporary folder for this test process.
inline std::filesystem::path TempFolder(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tenvo-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The "name=value" lines the program writes when its shutdown begins
// (TENVO_STATE_REPORT).
inline std::map<std::string, double> ReadState(const std::filesystem::path& file)
{
    std::map<std::string, double> state;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            state[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
    return state;
}

// done() polled every `poll` for at most `bound`; its last answer.
template <class F>
bool WaitFor(F&& done, std::chrono::milliseconds bound, std::chrono::milliseconds poll = std::chrono::milliseconds(50))
{
    const auto until = Clock::now() + bound;
    while (Clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(poll);
    }
    return done();
}

// Key events go to whichever window holds the focus, so the runs of the
// program on the shared test display take turns: this holds the build's
// display lock for the test's scope.
class DisplayLock {
public:
    DisplayLock() = default;
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;
    ~DisplayLock()
    {
        if (m_fd >= 0)
            close(m_fd);  // also releases the lock
    }
    // Takes the lock, waiting for at most `bound`, or as long as it takes
    // without one. False when it was not taken.
    bool Take(std::optional<std::chrono::milliseconds> bound = std::nullopt)
    {
        m_fd = open((std::filesystem::path(TENVO_BINARY_DIR) / "e2e-display.lock").c_str(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0)
            return false;
        if (!bound)
            return flock(m_fd, LOCK_EX) == 0;
        const auto deadline = Clock::now() + *bound;
        while (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    int m_fd = -1;
};

} // namespace program_run
