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

} // namespace platform
