#include "platform/system/processor_load.h"

#include <fstream>
#include <sstream>

namespace platform {

std::optional<ProcessorTimes> ParseProcStat(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string label;
        words >> label;
        if (label != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal; guest time is
        // already counted in user and nice.
        std::uint64_t counters[8] = {};
        int count = 0;
        while (count < 8 && words >> counters[count])
            ++count;
        if (count < 4)
            return std::nullopt;
        ProcessorTimes times;
        times.idle = counters[3] + counters[4];
        for (int i = 0; i < count; ++i)
            times.total += counters[i];
        return times;
    }
    return std::nullopt;
}

ProcessorLoadSampler::ProcessorLoadSampler(std::string statFile) : m_statFile(std::move(statFile)) {}

double ProcessorLoadSampler::Sample()
{
    std::ifstream in(m_statFile);
    std::ostringstream text;
    text << in.rdbuf();
    const std::optional<ProcessorTimes> now = ParseProcStat(text.str());
    if (!now || now->total <= m_previous.total)
        return 0.0;
    const double elapsed = static_cast<double>(now->total - m_previous.total);
    const double idle = now->idle >= m_previous.idle ? static_cast<double>(now->idle - m_previous.idle) : 0.0;
    m_previous = *now;
    const double busy = 1.0 - idle / elapsed;
    return busy < 0.0 ? 0.0 : (busy > 1.0 ? 1.0 : busy);
}

} // namespace platform
