#include "mixers/cpu_usage.h"
#include "mixers/frame_rate_meter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct FakeProc {
    FakeProc()
    {
        folder = fs::temp_directory_path() / ("tenvo-proc-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~FakeProc() { fs::remove_all(folder); }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name) << text;
    }
    // utime and stime are fields 14 and 15; the name holds a space and a ')'.
    void Self(unsigned utime, unsigned stime)
    {
        Write("self", "4242 (ten vo) x) S 1 1 1 0 -1 0 0 0 0 0 " + std::to_string(utime) + " " + std::to_string(stime) +
                          " 0 0 20 0 9 0 100\n");
    }
    std::string Stat() const { return (folder / "stat").string(); }
    std::string SelfStat() const { return (folder / "self").string(); }
    fs::path folder;
};

} // namespace

TEST(CpuUsage, MachineAndProgramShareFromCounterDeltas)
{
    FakeProc proc;
    proc.Write("stat", "cpu 100 0 100 700 100 0 0 0\ncpu0 1 1 1 1\n");
    proc.Self(30, 10);
    CDaxCpuUsage cpu(proc.Stat(), proc.SelfStat());
    cpu.Init();
    // Nothing moved since Init: no interval, 0 (never the load since boot).
    EXPECT_EQ(cpu.GetCpuUsage(), 0.0);
    EXPECT_EQ(cpu.GetProgramUsage(), 0.0);

    // 1000 ticks over all processors: 600 idle (400 + 200 waiting), 100 ours.
    proc.Write("stat", "cpu 300 0 300 1100 300 0 0 0\n");
    proc.Self(100, 40);
    EXPECT_DOUBLE_EQ(cpu.GetCpuUsage(), 40.0);
    EXPECT_DOUBLE_EQ(cpu.GetProgramUsage(), 10.0);

    // Unreadable counters give 0 and keep the start for the next reading.
    fs::remove(proc.folder / "self");
    EXPECT_EQ(cpu.GetCpuUsage(), 0.0);
    proc.Self(100, 40);
    proc.Write("stat", "cpu 300 0 300 1600 800 0 0 0\n");
    EXPECT_DOUBLE_EQ(cpu.GetCpuUsage(), 0.0); // all idle
    EXPECT_DOUBLE_EQ(cpu.GetProgramUsage(), 0.0);

    // Init again starts afresh: the first reading is 0.
    cpu.Init();
    proc.Write("stat", "cpu 900 0 300 1600 800 0 0 0\n");
    EXPECT_DOUBLE_EQ(cpu.GetCpuUsage(), 100.0);

    // A damaged self line reads as unreadable.
    proc.Write("self", "4242 no parenthesis");
    EXPECT_EQ(cpu.GetCpuUsage(), 0.0);
    EXPECT_FALSE(platform::ParseProcPidStat("1 (x) S 1 2"));
    EXPECT_EQ(platform::ParseProcPidStat("1 (a) b) S 1 1 1 0 -1 0 0 0 0 0 7 5 0"), 12u);

    CDaxCpuUsage real;
    real.Init();
    const double load = real.GetCpuUsage();
    EXPECT_GE(load, 0.0);
    EXPECT_LE(load, 100.0);
}

TEST(FrameRateMeter, MeanOfTheLastTwelveRedraws)
{
    double now = 10.0;
    CDaxFrameRateMeter meter([&] { return now; });
    now = 10.5;
    EXPECT_EQ(meter.Measure(), 10); // 120 / 12
    // No sample without a Reset between.
    now = 11.0;
    EXPECT_EQ(meter.Measure(), 10);
    meter.Reset();
    EXPECT_EQ(meter.Measure(), 20); // (120 + 120) / 12
    // Twelve more redraws 1/60 s apart fill the ring: 3600 each.
    for (int i = 0; i < 12; ++i) {
        meter.Reset();
        now += 1.0 / 60.0;
        meter.Measure();
    }
    meter.Reset();
    now += 1.0 / 60.0;
    EXPECT_NEAR(meter.Measure(), 3600, 1);
    // A clock that did not move adds nothing.
    meter.Reset();
    EXPECT_NEAR(meter.Measure(), 3600, 1);
}
