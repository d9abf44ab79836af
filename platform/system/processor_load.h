#pragma once
// Processor load from the kernel's time counters (/proc/stat): each Sample()
// gives the busy share of all processors since the previous one.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The all-processor counters of a /proc/stat text, in clock ticks.
struct ProcessorTimes {
    std::uint64_t idle = 0;  // idle and waiting for input/output
    std::uint64_t total = 0; // every state
};
std::optional<ProcessorTimes> ParseProcStat(const std::string& text);

class ProcessorLoadSampler {
public:
    explicit ProcessorLoadSampler(std::string statFile = "/proc/stat");

    // Busy fraction 0..1 since the previous call; the first call measures
    // from boot. A counter file that cannot be read, or no time passed,
    // gives 0 and keeps the previous reading as the start of the next one.
    double Sample();

private:
    std::string m_statFile;
    ProcessorTimes m_previous;
};

// The process's own processor time (user + system) from a /proc/<pid>/stat
// text, in clock ticks; the command name in parentheses may hold spaces.
std::optional<std::uint64_t> ParseProcPidStat(const std::string& text);

// The machine's load and this program's share of it, both 0..1 of all
// processors, over the interval since the previous call. The first call only
// takes the starting counters and gives 0 for both; an unreadable file or no
// time passed gives 0 and keeps the previous start.
class ProgramLoadSampler {
public:
    explicit ProgramLoadSampler(std::string statFile = "/proc/stat", std::string selfStatFile = "/proc/self/stat");

    struct Load {
        double machine = 0.0;
        double program = 0.0;
    };
    Load Sample();

private:
    std::string m_statFile;
    std::string m_selfStatFile;
    bool m_started = false;
    ProcessorTimes m_previous;
    std::uint64_t m_previousProgram = 0;
};

} // namespace platform
