#pragma once
// The processor load the main mixer shows once a second: the whole machine's
// busy share from the kernel's counters, and this program's own share.

#include <string>

#include "platform/system/processor_load.h"

class CDaxCpuUsage {
public:
    // Takes the starting counters at once (Init).
    explicit CDaxCpuUsage(std::string statFile = "/proc/stat", std::string selfStatFile = "/proc/self/stat");

    // Takes the starting counters: the first reading after it covers the
    // interval since, never the time since boot.
    void Init();
    // Percent of all processors busy since the previous call (0 .. 100);
    // 0 for the first call after Init and when the counters cannot be read.
    double GetCpuUsage();
    // This program's percent of all processors over the same interval.
    double GetProgramUsage() const { return m_program; }

private:
    std::string m_statFile;
    std::string m_selfStatFile;
    platform::ProgramLoadSampler m_sampler;
    double m_program = 0.0;
};
