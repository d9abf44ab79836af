/*
 * Turns the kernel's cumulative tick counters into load fractions by comparing two readings. The
 * parsers take text and touch no files; the samplers read the files, keep the last good reading
 * and divide the differences by the total ticks elapsed. That total covers all processors, so one
 * fully busy thread on four processors shows as about 0.25.
 */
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
        // The label must match exactly, which passes over the per-processor lines such as cpu0.
        if (label != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal; guest time is
        // already counted in user and nice.
        std::uint64_t counters[8] = {};
        int count = 0;
        while (count < 8 && words >> counters[count])
            ++count;
        // Idle is the fourth counter, so a shorter line is useless. Later counters that are absent
        // stay 0.
        if (count < 4)
            return std::nullopt;
        ProcessorTimes times;
        // For "cpu 100 0 50 800 50" idle is 850 and total 1000.
        times.idle = counters[3] + counters[4];
        for (int i = 0; i < count; ++i)
            times.total += counters[i];
        return times;
    }
    return std::nullopt;
}

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double Clamp01(double x) { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }

} // namespace

std::optional<std::uint64_t> ParseProcPidStat(const std::string& text)
{
    // pid (comm) state ppid ... utime stime: fields 14 and 15, that is the
    // 12th and 13th after the closing parenthesis.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream words(text.substr(close + 1));
    std::string word;
    std::uint64_t utime = 0;
    std::uint64_t stime = 0;
    // Counting starts at 3 because the first word after the name is the state, field 3.
    for (int field = 3; field <= 15; ++field) {
        if (!(words >> word))
            return std::nullopt;
        if (field == 14 || field == 15) {
            std::istringstream number(word);
            std::uint64_t value = 0;
            if (!(number >> value))
                return std::nullopt;
            (field == 14 ? utime : stime) = value;
        }
    }
    return utime + stime;
}

ProgramLoadSampler::ProgramLoadSampler(std::string statFile, std::string selfStatFile)
    : m_statFile(std::move(statFile)), m_selfStatFile(std::move(selfStatFile))
{
}

ProgramLoadSampler::Load ProgramLoadSampler::Sample()
{
    const std::optional<ProcessorTimes> now = ParseProcStat(ReadWhole(m_statFile));
    const std::optional<std::uint64_t> program = ParseProcPidStat(ReadWhole(m_selfStatFile));
    // Both readings must succeed before anything is stored, so the machine and program starting
    // points always belong to the same call.
    if (!now || !program)
        return {};
    if (!m_started) {
        m_started = true;
        m_previous = *now;
        m_previousProgram = *program;
        return {};
    }
    // This also keeps the unsigned subtraction from wrapping and the division from meeting zero.
    if (now->total <= m_previous.total)
        return {};
    const double elapsed = static_cast<double>(now->total - m_previous.total);
    // If idle went backwards it counts as no idle time, instead of wrapping to a huge number. With
    // total up 200, idle up 150 and the program up 20, the loads are 0.25 and 0.1.
    const double idle = now->idle >= m_previous.idle ? static_cast<double>(now->idle - m_previous.idle) : 0.0;
    const double own = *program >= m_previousProgram ? static_cast<double>(*program - m_previousProgram) : 0.0;
    m_previous = *now;
    m_previousProgram = *program;
    // The two files are read one after the other, so the program's share can come out slightly
    // above 1 without the clamp.
    return {Clamp01(1.0 - idle / elapsed), Clamp01(own / elapsed)};
}

ProcessorLoadSampler::ProcessorLoadSampler(std::string statFile) : m_statFile(std::move(statFile)) {}

double ProcessorLoadSampler::Sample()
{
    std::ifstream in(m_statFile);
    std::ostringstream text;
    text << in.rdbuf();
    const std::optional<ProcessorTimes> now = ParseProcStat(text.str());
    // m_previous starts at zero, so any first reading with a nonzero total passes and yields the
    // average since boot.
    if (!now || now->total <= m_previous.total)
        return 0.0;
    const double elapsed = static_cast<double>(now->total - m_previous.total);
    const double idle = now->idle >= m_previous.idle ? static_cast<double>(now->idle - m_previous.idle) : 0.0;
    m_previous = *now;
    const double busy = 1.0 - idle / elapsed;
    return busy < 0.0 ? 0.0 : (busy > 1.0 ? 1.0 : busy);
}

} // namespace platform
