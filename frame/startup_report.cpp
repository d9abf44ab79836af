/*
 * Measures the process's age and writes small report files, each switched on by an environment
 * variable that holds its path. An unset or empty variable counts as off.
 */
#include "frame/startup_report.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

long long MillisecondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The command name may hold spaces: the fields count from its closing parenthesis.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips the parenthesis and the space after it, so the first field read is the state.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Field 3 (state) is the first after the name; the start time is field 22.
    unsigned long long startTicks = 0;
    // A line with too few fields leaves startTicks at 0, which is reported as -1 below.
    for (int index = 3; index <= 22 && fields >> field; ++index)
        if (index == 22)
            startTicks = std::strtoull(field.c_str(), nullptr, 10);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // The kernel counts the start time from boot, including time suspended, so the clock compared
    // with it must do the same.
    timespec now{};
    if (startTicks == 0 || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // Multiplied before dividing to keep the fraction of a second: at 100 ticks per second, 12345
    // ticks give 123450 ms.
    const long long startMs = static_cast<long long>(startTicks) * 1000 / ticksPerSecond;
    return nowMs - startMs;
}

void WriteStartupReport()
{
    const char* path = std::getenv("TENVO_STARTUP_REPORT");
    if (!path || !*path)
        return;
    // A failed measurement is still written, as -1.
    const long long ms = MillisecondsSinceProcessStart();
    // Written whole and renamed into place, so a reader never sees half of it.
    const std::string temporary = std::string(path) + ".part";
    if (FILE* file = std::fopen(temporary.c_str(), "w")) {
        std::fprintf(file, "%lld\n", ms);
        std::fclose(file);
        std::rename(temporary.c_str(), path);
    }
}

const char* TestTrackForDeckA()
{
    const char* path = std::getenv("TENVO_TEST_TRACK_A");
    // The pointer refers to the environment's own storage, so the caller must not free it.
    return path && *path ? path : nullptr;
}

// Both arrays must hold at least count entries.
void WriteStateReport(const char* const* names, const double* values, int count)
{
    const char* path = std::getenv("TENVO_STATE_REPORT");
    if (!path || !*path)
        return;
    const std::string temporary = std::string(path) + ".part";
    if (FILE* file = std::fopen(temporary.c_str(), "w")) {
        for (int i = 0; i < count; ++i)
            std::fprintf(file, "%s=%.6f\n", names[i], values[i]);
        std::fclose(file);
        std::rename(temporary.c_str(), path);
    }
}
