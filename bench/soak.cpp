// The soak: both decks play tones (an MP3 on deck A through the 12-band FIR
// equalizer, an Ogg on deck B through the 12-band parametric chain and Echo)
// through the real deck, hub, mixer and sound classes to the sinks "Main"
// and "Headphones" of a running sound server (PulseAudio or pipewire-pulse),
// while both sinks are recorded with parec beside a paplay baseline on a
// sink of its own. Phases: idle, the machine loaded by stress-ng, the
// user-interface thread busy 30 ms in every 100 ms. Prints one table row per
// phase and figure.
//
//   soak [--phase-seconds=N] [--smoke] [--phase=idle|stress|busy] [--3d-graph]
//        [--all-graphs] [--stalls=N]
//
// --phase runs that phase alone; --3d-graph shows the 3D graph window fed at
// the graphs thread's rate while both decks play (both decks at 24 bands);
// run it on a display with OpenGL (QT_QPA_PLATFORM=xcb) to draw the surface.
// --all-graphs shows both deck windows and the headphones mixer beside the
// main mixer, with every graph, meter and light switched on and driven by
// the program's own graphs-and-meters and overload monitor threads; with
// --3d-graph the 3D graph is fed by the main mixer's update too.
//
// Late refills are counted twice: raw (two block-played notifications
// handled more than 2 blocks apart on the user-interface thread), and the
// program's own: the same interval less the time the kernel kept the
// interface thread off the CPU in it (run delay, /proc schedstat) and less
// the soak's own injected busy time in it, counted only if that is still
// over 2 blocks. Under the table, the N (--stalls, default 5) intervals of
// each phase with the most of the program's own time say where that time
// went: the interface thread's dispatches (sends, posts, timers, Qt events
// and paints) traced by the message pump. On a virtual machine the host may
// stop a processor for a while: the late refills still late once the most
// it stopped one processor in the interval is taken off are counted apart.
//
// With --smoke the exit code says whether the program's own counters held in
// every phase (no underrun, callbacks kept coming, headphones within 0.5 %);
// the recordings are reported but do not count, since the sound server's own
// hiccups on a busy machine are not the program's.

#include "decks/deck.h"
#include "core/deck_globals.h"
#include "decks/deck_info.h"
#include "decks/play_list.h"
#include "engine/audio_file.h"
#include "engine/notification_waiters.h"
#include "core/app_globals.h"
#include "frame/startup_threads.h"
#include "mixers/deck_link.h"
#include "mixers/equalizer.h"
#include "mixers/graph_3d.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "core/messages.h"
#include "platform/controls/graph3d_view.h"
#include "platform/sound/sound_device.h"
#include "platform/thread/thread.h"
#include "platform/window/dispatch_trace.h"
#include "platform/window/window.h"
#include "tests/support/program_exit.h"
#include "tests/support/sound_capture.h"

#include <QApplication>
#include <QMetaEnum>
#include <QTimer>
#include <QWidget>

#include <cxxabi.h>
#include <fcntl.h>
#include <map>
#include <numeric>
#include <typeinfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sound_capture::Recorder;

namespace {

constexpr int kRate = 44100;
// A lost or repeated block (1176 frames) moves these by 0.73 and 0.60 of a
// cycle, the baseline's by 0.33: any such slip shows as a phase jump.
constexpr double kToneA = 440.0, kToneB = 660.0, kToneBaseline = 1000.0;

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Run(const std::string& cmd)
{
    return std::system(cmd.c_str());
}

using TraceClock = platform::DispatchRecord::Clock;

double Ms(TraceClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The user-interface thread's run delay (nanoseconds it was runnable and not
// running), the second field of its schedstat. Read on that thread, every
// wait it had has ended and is counted. Also read for the X server (its main
// thread), whose replies the interface thread waits for: there a wait still
// going on is not counted yet.
class RunDelay {
public:
    void Open()
    {
        const std::string path = "/proc/self/task/" + std::to_string(gettid()) + "/schedstat";
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    bool OpenProcess(pid_t pid)
    {
        const std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        return m_fd >= 0;
    }
    double Ms() const
    {
        if (m_fd < 0)
            return 0.0;
        char buf[128];
        const ssize_t n = pread(m_fd, buf, sizeof buf - 1, 0);
        if (n <= 0)
            return 0.0;
        buf[n] = 0;
        unsigned long long running = 0, waiting = 0;
        if (std::sscanf(buf, "%llu %llu", &running, &waiting) != 2)
            return 0.0;
        return static_cast<double>(waiting) / 1e6;
    }

private:
    int m_fd = -1;
};
RunDelay g_runDelay;
RunDelay g_xServerRunDelay;  // reads 0 without an X display

// Time the host took this machine's virtual processors away (steal, from
// /proc/stat), sampled every 20 ms on a thread of its own. A processor the
// host stops stops whatever runs on it, the sound server's threads and the
// program's alike, and no priority inside the machine helps. The kernel
// books a stop when the processor runs again, at its next tick.
class HostSteal {
public:
    void Start()
    {
        const long tick = sysconf(_SC_CLK_TCK);
        m_msPerTick = tick > 0 ? 1000.0 / static_cast<double>(tick) : 10.0;
        m_thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                Sample s{TraceClock::now(), Read()};
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_samples.push_back(std::move(s));
                }
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    void Stop() { m_thread = {}; }
    bool Works() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_samples.empty() && !m_samples.back().ticks.empty();
    }
    // Summed over processors, from a to b.
    double TotalMs(TraceClock::time_point a, TraceClock::time_point b) const
    {
        double sum = 0;
        for (const unsigned long long ticks : Stolen(a, b))
            sum += static_cast<double>(ticks);
        return sum * m_msPerTick;
    }
    // The most one processor lost from a to b, and what was booked up to a
    // tick and a sample later.
    double MostOfOneMs(TraceClock::time_point a, TraceClock::time_point b) const
    {
        return MostOfOne(a, b + 30ms);
    }
    // The most one processor lost in any 100 ms from a to b.
    double MostOfOneIn100MsMs(TraceClock::time_point a, TraceClock::time_point b) const
    {
        double most = 0;
        for (TraceClock::time_point t = a; t < b; t += 20ms)
            most = std::max(most, MostOfOne(t, t + 100ms));
        return most;
    }

private:
    struct Sample {
        TraceClock::time_point at;
        std::vector<unsigned long long> ticks;  // per processor
    };
    static std::vector<unsigned long long> Read()
    {
        std::vector<unsigned long long> out;
        std::ifstream in("/proc/stat");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("cpu", 0) != 0)
                break;
            if (line.size() < 4 || line[3] == ' ')
                continue;  // the all-processors line
            unsigned long long f[8] = {};
            if (std::sscanf(line.c_str(), "%*s %llu %llu %llu %llu %llu %llu %llu %llu", &f[0], &f[1], &f[2], &f[3],
                            &f[4], &f[5], &f[6], &f[7]) == 8)
                out.push_back(f[7]);
        }
        return out;
    }
    // The first sample at or after t, else the last.
    const Sample* At(TraceClock::time_point t) const
    {
        if (m_samples.empty())
            return nullptr;
        const auto it = std::lower_bound(m_samples.begin(), m_samples.end(), t,
                                         [](const Sample& s, TraceClock::time_point v) { return s.at < v; });
        return it == m_samples.end() ? &m_samples.back() : &*it;
    }
    // Each processor's stolen ticks from a to b.
    std::vector<unsigned long long> Stolen(TraceClock::time_point a, TraceClock::time_point b) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Sample* x = At(a);
        const Sample* y = At(b);
        std::vector<unsigned long long> out;
        if (x && y)
            for (std::size_t c = 0; c < std::min(x->ticks.size(), y->ticks.size()); ++c)
                out.push_back(y->ticks[c] - x->ticks[c]);
        return out;
    }
    double MostOfOne(TraceClock::time_point a, TraceClock::time_point b) const
    {
        unsigned long long most = 0;
        for (const unsigned long long ticks : Stolen(a, b))
            most = std::max(most, ticks);
        return static_cast<double>(most) * m_msPerTick;
    }

    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
    double m_msPerTick = 10.0;
    std::jthread m_thread;
};
HostSteal g_hostSteal;

// One stretch the soak kept the interface thread busy, and its run delay then.
struct BusyStretch {
    TraceClock::time_point start, end;
    double runDelayMs = 0;
};
std::vector<BusyStretch> g_busy;  // of the current phase

// One interval between refills, and where the interface thread's time went.
struct Stall {
    struct Item {
        std::string label;
        double ms = 0;
        int count = 0;
        int depth = 0;
    };
    int deck = 0;
    double atSeconds = 0;  // from the phase's start
    double intervalMs = 0, runDelayMs = 0, busyMs = 0, ownMs = 0;
    double xServerRunDelayMs = 0;  // the X server's, in the same interval
    double hostStealMs = 0;        // the most the host took one processor away meanwhile
    TraceClock::time_point from{}, to{};
    double arrivalGapMs = -1;  // between the two notifications' sends
    double waitMs = -1;        // the later one's wait to be served
    double untracedMs = 0;     // outside every outermost dispatch
    TraceClock::time_point queued{};
    std::vector<Item> items;
};

std::string Demangle(const char* name)
{
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : name;
    std::free(d);
    if (out.rfind("platform::", 0) == 0)
        out = out.substr(10);
    return out;
}

std::string DispatchLabel(const platform::DispatchRecord& r)
{
    const std::string who = r.what[0] ? Demangle(r.what) : std::string();
    auto message = [&](const char* kind) {
        const char* name = AppMessageName(r.code);
        return std::string(kind) + " " + (name[0] ? name : std::to_string(r.code)) + " to " + who;
    };
    switch (r.kind) {
    case platform::DispatchKind::Send: return message("send");
    case platform::DispatchKind::Direct: return message("direct send");
    case platform::DispatchKind::Post: return message("post");
    case platform::DispatchKind::Timer: return "timer " + std::to_string(r.code) + " of " + who;
    case platform::DispatchKind::QtEvent: {
        // Registered types (the message pump's wake-ups) count down from MaxUser.
        if (r.code >= QEvent::User)
            return "Qt event " + std::to_string(r.code) + " (the pump's wake-up) to " + who;
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(static_cast<int>(r.code));
        return std::string("Qt ") + (type ? std::string(type) : std::to_string(r.code)) + " to " + who;
    }
    case platform::DispatchKind::Other: return who;
    }
    return who;
}

// What ran on the interface thread in [from, to], by label, with the time
// of each inside the interval.
void Attribute(Stall& stall, TraceClock::time_point from, TraceClock::time_point to)
{
    const std::vector<platform::DispatchRecord> records = platform::DispatchRecordsSince(from);
    std::map<std::pair<int, std::string>, Stall::Item> items;
    std::vector<std::pair<TraceClock::time_point, TraceClock::time_point>> outer;
    for (const platform::DispatchRecord& r : records) {
        const auto a = std::max(r.start, from), b = std::min(r.end, to);
        if (b <= a)
            continue;
        if (r.kind == platform::DispatchKind::Send && r.code == WM_APP_REFILL && r.end >= to)
        {
            stall.waitMs = Ms(r.start - r.queued);
            stall.queued = r.queued;
        }
        if (r.depth == 0)
            outer.emplace_back(a, b);
        const int depth = std::min<int>(r.depth, 1);
        Stall::Item& item = items[{depth, DispatchLabel(r)}];
        item.label = DispatchLabel(r);
        item.depth = depth;
        item.ms += Ms(b - a);
        ++item.count;
    }
    std::sort(outer.begin(), outer.end());
    double covered = 0;
    TraceClock::time_point reach = from;
    for (const auto& [a, b] : outer) {
        if (b <= reach)
            continue;
        covered += Ms(b - std::max(a, reach));
        reach = b;
    }
    stall.untracedMs = std::max(0.0, Ms(to - from) - covered);
    for (auto& [key, item] : items)
        if (item.ms >= 0.5)
            stall.items.push_back(item);
    std::sort(stall.items.begin(), stall.items.end(), [](const Stall::Item& x, const Stall::Item& y) {
        return x.depth != y.depth ? x.depth < y.depth : x.ms > y.ms;
    });
}

std::vector<Stall> g_stalls;  // of the current phase, the most own time first
std::size_t g_stallCount = 5;
TraceClock::time_point g_phaseStart;

// Every Qt event delivered on the interface thread goes into the trace.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!platform::DispatchTraceOn() || !receiver || !event || !platform::IsUiThread())
            return QApplication::notify(receiver, event);
        platform::DispatchScope scope(platform::DispatchKind::QtEvent, static_cast<std::uint32_t>(event->type()),
                                      typeid(*receiver).name());
        return QApplication::notify(receiver, event);
    }
};

// The hub's view of a deck, counting what the program itself did late.
class CountingLink : public CDaxDeckLink {
public:
    using CDaxDeckLink::CDaxDeckLink;
    std::int32_t GetNextBlock(std::int32_t slot, void* destination) override
    {
        platform::DispatchScope scope(platform::DispatchKind::Other, 0, "deck's next block (GetNextBlock)");
        const std::int32_t r = CDaxDeckLink::GetNextBlock(slot, destination);
        if (r == 1 && counting)
            ++underruns;
        return r;
    }
    void OnBlockPlayed(int play, int write) override
    {
        {
            platform::DispatchScope scope(platform::DispatchKind::Other, 0, "deck's block played (OnBlockPlayed)");
            CDaxDeckLink::OnBlockPlayed(play, write);
        }
        const TraceClock::time_point now = TraceClock::now();
        const double runDelayMs = g_runDelay.Ms();
        const double xRunDelayMs = g_xServerRunDelay.Ms();
        constexpr double kLateMs = 2000.0 * kBlockFrames / kRate;
        if (counting && have) {
            const double intervalMs = Ms(now - last);
            // The soak's own busy stretches in the interval, and the run delay
            // inside them (already in their wall time).
            double busyMs = 0, busyRunDelayMs = 0;
            for (auto it = g_busy.rbegin(); it != g_busy.rend() && it->end > last; ++it) {
                const auto a = std::max(it->start, last), b = std::min(it->end, now);
                if (b <= a)
                    continue;
                const double part = Ms(b - a);
                busyMs += part;
                const double whole = Ms(it->end - it->start);
                busyRunDelayMs += whole > 0 ? it->runDelayMs * part / whole : 0;
            }
            const double delayMs = std::max(0.0, runDelayMs - lastRunDelayMs - busyRunDelayMs);
            const double ownMs = intervalMs - busyMs - delayMs;
            if (intervalMs > kLateMs)
                ++lateRefills;
            const double xDelayMs = std::max(0.0, xRunDelayMs - lastXRunDelayMs);
            if (ownMs > kLateMs) {
                ++ownLateRefills;
                ownLate.push_back({last, now, ownMs});
                if (ownMs - xDelayMs > kLateMs)
                    ++ownLateLessX;
                // The notification itself came late: the interface thread had
                // nothing of this deck's to do for that long.
                if (platform::DispatchTraceOn() && lastQueued != TraceClock::time_point{})
                    for (const platform::DispatchRecord& r : platform::DispatchRecordsSince(now))
                        if (r.kind == platform::DispatchKind::Send && r.code == WM_APP_REFILL && r.end >= now &&
                            Ms(r.queued - lastQueued) > kLateMs)
                            ++ownLateSentLate;
            }
            longestGapMs = std::max(longestGapMs, intervalMs);
            longestOwnGapMs = std::max(longestOwnGapMs, ownMs);
            fewestAhead = std::min(fewestAhead, GetBufferedBlockCount());
            if (platform::DispatchTraceOn() &&
                (g_stalls.size() < g_stallCount || ownMs > g_stalls.back().ownMs)) {
                Stall st;
                st.deck = deck;
                st.atSeconds = std::chrono::duration<double>(last - g_phaseStart).count();
                st.intervalMs = intervalMs;
                st.runDelayMs = delayMs;
                st.busyMs = busyMs;
                st.ownMs = ownMs;
                st.xServerRunDelayMs = xDelayMs;
                st.from = last;
                st.to = now;
                Attribute(st, last, now);
                if (st.waitMs >= 0 && lastQueued != TraceClock::time_point{})
                    st.arrivalGapMs = Ms(st.queued - lastQueued);
                g_stalls.push_back(std::move(st));
                std::sort(g_stalls.begin(), g_stalls.end(),
                          [](const Stall& x, const Stall& y) { return x.ownMs > y.ownMs; });
                if (g_stalls.size() > g_stallCount)
                    g_stalls.pop_back();
            }
        }
        // When this refill's notification was sent, for the next interval's arrival gap.
        lastQueued = {};
        if (platform::DispatchTraceOn())
            for (const platform::DispatchRecord& r : platform::DispatchRecordsSince(now))
                if (r.kind == platform::DispatchKind::Send && r.code == WM_APP_REFILL) {
                    lastQueued = r.queued;
                }
        have = true;
        last = now;
        lastRunDelayMs = runDelayMs;
        lastXRunDelayMs = xRunDelayMs;
    }
    void Reset()
    {
        underruns = lateRefills = ownLateRefills = ownLateSentLate = ownLateLessX = 0;
        ownLate.clear();
        have = false;  // the first interval starts at the phase's first refill
        fewestAhead = 1 << 30;
        longestGapMs = longestOwnGapMs = 0;
    }
    int deck = 0;
    double longestGapMs = 0, longestOwnGapMs = 0;
    bool counting = false;
    long underruns = 0, lateRefills = 0, ownLateRefills = 0, ownLateSentLate = 0, ownLateLessX = 0;
    struct Late {
        TraceClock::time_point from, to;
        double ownMs;
    };
    std::vector<Late> ownLate;  // of the phase, matched to the host's steal at its end
    int fewestAhead = 1 << 30;
    bool have = false;
    TraceClock::time_point last{}, lastQueued{};
    double lastRunDelayMs = 0, lastXRunDelayMs = 0;
};

struct SinkFigures {
    int silences = 0;
    double longestSilenceMs = 0;
    int phaseJumps = 0;
    std::vector<double> jumpsAt;  // seconds into the stretch, the first few
    std::vector<long> jumpFrames;  // the same, frames into the recording
};

// Silences of 2 ms or more (both channels exactly zero) and phase jumps of
// the tone in frames [from, to) of a recording. The phase is read every
// 10 ms against the tone's own frequency there; a window next to a silence
// is left out (the server's silence shifts the phase by itself).
SinkFigures Analyse(const std::vector<double>& left, long from, long to)
{
    SinkFigures f;
    to = std::min(to, static_cast<long>(left.size()));
    if (to - from < kRate)
        return f;
    // Silences on the left channel: the tones play on both alike.
    std::vector<char> silent(static_cast<std::size_t>(to - from), 0);
    for (long i = from; i < to;) {
        long run = 0;
        while (i + run < to && left[static_cast<std::size_t>(i + run)] == 0)
            ++run;
        if (run >= kRate / 500) {
            ++f.silences;
            f.longestSilenceMs = std::max(f.longestSilenceMs, run * 1000.0 / kRate);
            std::fill(silent.begin() + (i - from), silent.begin() + (i - from + run), 1);
        }
        i += run + 1;
    }
    const double hz = sound_capture::PeakFrequency(left, from, std::min<long>(to - from, 4 * kRate));
    if (hz <= 0)
        return f;
    constexpr long kWindow = kRate / 100;
    double previous = 0, drift = 0;
    bool havePrevious = false;
    for (long w = from; w + kWindow <= to; w += kWindow) {
        bool quiet = false;
        for (long i = std::max(from, w - kWindow); i < std::min(to, w + 2 * kWindow) && !quiet; ++i)
            quiet = silent[static_cast<std::size_t>(i - from)] != 0;
        if (quiet) {
            havePrevious = false;
            continue;
        }
        double re = 0, im = 0, energy = 0;
        for (long i = w; i < w + kWindow; ++i) {
            const double v = left[static_cast<std::size_t>(i)];
            const double a = 2 * M_PI * hz * static_cast<double>(i) / kRate;
            re += v * std::cos(a);
            im -= v * std::sin(a);
            energy += v * v;
        }
        if (energy < 1e3 * kWindow) {  // no tone here (start, end)
            havePrevious = false;
            continue;
        }
        const double phase = std::atan2(im, re);
        if (havePrevious) {
            double d = phase - previous;
            d -= 2 * M_PI * std::round(d / (2 * M_PI));
            // The tone's frequency wanders a little (drift correction): follow
            // it slowly, and call a step against it a jump.
            if (std::fabs(d - drift) > 0.5) {
                ++f.phaseJumps;
                if (f.jumpsAt.size() < 12) {
                    f.jumpsAt.push_back(static_cast<double>(w - from) / kRate);
                    f.jumpFrames.push_back(w);
                }
            }
            else
                drift += (d - drift) * 0.05;
        }
        previous = phase;
        havePrevious = true;
    }
    return f;
}

// Where exactly a jump near frame `at` is, and by how many frames the tone
// moved there. The splice is where the tone's own two-term predictor fails
// most; the step is read from the phase 2000 frames either side of it. A
// tone of p/q cycles a frame (in lowest terms) repeats every q frames, so an
// integer-frame splice of d frames steps its phase by p*d/q cycles: d comes
// out modulo q (440 Hz: 2205, 660 Hz: 735), and `offWhole` shows how far
// the step was from a whole number of frames (a mix of shifted and unshifted
// copies, as an echo gives, is not a whole number).
struct Splice {
    long frame = -1;
    long forward = 0;  // frames, modulo `modulo`
    long modulo = 0;
    double offWhole = 0;
};

Splice MeasureSplice(const std::vector<double>& x, long at, int hz)
{
    Splice s;
    const long n = static_cast<long>(x.size());
    constexpr long kFit = 2000, kGuard = 4;
    const long lo = std::max(kFit + kGuard + 2, at - kRate / 50), hi = std::min(n - kFit - kGuard, at + kRate / 25);
    if (lo >= hi)
        return s;
    const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
    double worst = -1;
    for (long i = lo; i < hi; ++i) {
        const double e = std::fabs(x[static_cast<std::size_t>(i)] - c * x[static_cast<std::size_t>(i - 1)] +
                                   x[static_cast<std::size_t>(i - 2)]);
        if (e > worst) {
            worst = e;
            s.frame = i;
        }
    }
    auto phase = [&](long from) {
        double cc = 0, cs = 0, ss = 0, vc = 0, vs = 0;
        for (long i = from; i < from + kFit; ++i) {
            const double a = w * static_cast<double>(i), co = std::cos(a), si = std::sin(a);
            const double v = x[static_cast<std::size_t>(i)];
            cc += co * co;
            cs += co * si;
            ss += si * si;
            vc += v * co;
            vs += v * si;
        }
        const double det = cc * ss - cs * cs;
        const double p = (vc * ss - vs * cs) / det, q = (vs * cc - vc * cs) / det;
        return std::atan2(-q, p);
    };
    double step = (phase(s.frame + kGuard) - phase(s.frame - kGuard - kFit)) / (2 * M_PI);
    step -= std::round(step);
    const int g = std::gcd(hz, kRate);
    const long p = hz / g, q = kRate / g;
    const double k = step * static_cast<double>(q);
    s.offWhole = k - std::round(k);
    long whole = static_cast<long>(std::lround(k)) % q;
    if (whole < 0)
        whole += q;
    // d = whole / p modulo q: p's inverse modulo q by search (q is small).
    for (long d = 0; d < q; ++d)
        if ((d * p) % q == whole) {
            s.forward = d;
            break;
        }
    s.modulo = q;
    return s;
}

// The analysis must see what it is there to see: a tone that loses a block,
// later repeats one, and has a 5 ms silence.
bool AnalysisSeesFaults()
{
    std::vector<double> left;
    for (long i = 0; i < 8L * kRate; ++i) {
        const long k = i >= 2L * kRate && i < 4L * kRate ? i + kBlockFrames : i;
        const bool quiet = i >= 6L * kRate && i < 6L * kRate + kRate / 200;
        left.push_back(quiet ? 0.0 : 8000 * std::sin(2 * M_PI * kToneA * 1.001 * static_cast<double>(k) / kRate));
    }
    const SinkFigures f = Analyse(left, 0, static_cast<long>(left.size()));
    if (f.silences != 1 || f.phaseJumps != 2)
        return false;
    // And a lost block measures as 1176 frames forward.
    std::vector<double> tone;
    for (long i = 0; i < 3L * kRate; ++i) {
        const long k = i >= kRate ? i + kBlockFrames : i;
        tone.push_back(std::round(665 * std::sin(2 * M_PI * kToneA * static_cast<double>(k) / kRate + 0.3)));
    }
    const Splice s = MeasureSplice(tone, kRate + 100, static_cast<int>(kToneA));
    return s.frame == kRate && s.forward == kBlockFrames && s.modulo == 2205;
}

struct Phase {
    std::string name;
    long underruns[2] = {};
    long lateRefills[2] = {}, ownLateRefills[2] = {}, ownLateSentLate[2] = {}, ownLateLessX[2] = {};
    long ownLateLessSteal[2] = {};
    double hostStealMs = 0, hostStealMostIn100Ms = 0;
    double xServerRunDelayMs = -1;  // in the whole phase; -1 without an X server
    double longestGapMs[2] = {}, longestOwnGapMs[2] = {};
    std::vector<Stall> stalls;
    int fewestAhead[2] = {};
    long graphRedraws = 0, graphDropped = 0, deckDraws[2] = {}, graph3DRedraws = 0;
    long draws3D = 0, held3D = 0;  // the 3D view's own draws on screen
    double ms3D = 0;
    int frameRate = 0;
    std::uint64_t lateCallbacks[2] = {};
    std::uint64_t renderLockWaits[2] = {};
    double longestRenderLockWaitMs[2] = {};  // since the start
    double longestCallbackMs[2] = {};
    long repositions[2] = {};  // the headphones' drift correction, per deck
    std::vector<double> repositionsAt;  // deck B's (heard on Headphones), seconds into the phase
    SinkFigures sinks[3];  // main, headphones, baseline
    std::vector<Splice> splices[3];  // at each of sinks[r].jumpFrames
    double pitchWorst[2] = {};
    double pitchShareOff = 0;  // share of samples more than 0.5 % off
    double cpuShare = 0;
    long frames[3][2] = {};
};

// The software renderer's threads by nice value ("nice -5 x8"), "none" when
// there are none (no OpenGL, or another driver).
std::string RendererThreadLevels()
{
    std::map<int, int> levels;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
        std::ifstream comm(it->path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name.rfind("llvmpipe", 0) != 0)
            continue;
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(std::atol(it->path().filename().c_str())));
        if (errno == 0)
            ++levels[nice];
    }
    std::string out;
    for (const auto& [nice, count] : levels)
        out += (out.empty() ? "nice " : ", nice ") + std::to_string(nice) + " x" + std::to_string(count);
    return out.empty() ? "none" : out;
}

fs::path MakeTone(const fs::path& dir, const char* name, double hz, int seconds, const char* codec)
{
    const fs::path file = dir / name;
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i 'sine=frequency=" + std::to_string(hz) +
                            ":sample_rate=44100:duration=" + std::to_string(seconds) +
                            "' -af 'volume=0.25' -ac 2 " + codec + " '" + file.string() + "'";
    if (Run(cmd) != 0)
        std::fprintf(stderr, "soak: could not make %s\n", file.c_str());
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program's own start does.
    const int interfaceNice = platform::RaiseInterfaceThread();
    int phaseSeconds = 600;
    bool smoke = false;
    bool with3DGraph = false;
    bool allGraphs = false;
    int onlyPhase = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--phase-seconds=", 0) == 0)
            phaseSeconds = std::max(5, std::atoi(a.c_str() + 16));
        else if (a == "--smoke")
            smoke = true;
        else if (a == "--3d-graph")
            with3DGraph = true;
        else if (a == "--all-graphs")
            allGraphs = true;
        else if (a.rfind("--stalls=", 0) == 0)
            g_stallCount = static_cast<std::size_t>(std::max(0, std::atoi(a.c_str() + 9)));
        else if (a == "--phase=idle" || a == "--phase=stress" || a == "--phase=busy")
            onlyPhase = a == "--phase=idle" ? 0 : a == "--phase=stress" ? 1 : 2;
        else {
            std::fprintf(stderr, "usage: soak [--phase-seconds=N] [--smoke] [--phase=idle|stress|busy] [--3d-graph] "
                                 "[--all-graphs] [--stalls=N]\n");
            return 2;
        }
    }
    if (!AnalysisSeesFaults()) {
        std::fprintf(stderr, "soak: the recording analysis misses a lost block or a silence\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TracingApplication app(argc, argv);
    g_runDelay.Open();
    g_hostSteal.Start();
    const char* display = std::getenv("DISPLAY");
    const pid_t xServer = display && *display ? program_exit::XServerPid(display) : -1;
    const bool haveXServer = xServer > 0 && g_xServerRunDelay.OpenProcess(xServer);
    if (const char* why = sound_capture::WhyNoTestSinks()) {
        std::fprintf(stderr, "soak: %s\n", why);
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("tenvo-soak-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const int total = 3 * phaseSeconds + 30;
    const fs::path fileA = MakeTone(dir, "a.mp3", kToneA, total, "-c:a libmp3lame -b:a 192k");
    const fs::path fileB = MakeTone(dir, "b.ogg", kToneB, total, "-c:a libvorbis -q:a 5");
    const fs::path fileBase = MakeTone(dir, "base.wav", kToneBaseline, total, "-c:a pcm_s16le");

    // The baseline's own sink, so that it mixes with nothing of ours.
    char module[64] = {};
    if (FILE* p = popen("pactl load-module module-null-sink sink_name=SoakBaseline "
                        "sink_properties=device.description=SoakBaseline 2>/dev/null",
                        "r")) {
        if (std::fgets(module, sizeof module, p) == nullptr)
            module[0] = 0;
        pclose(p);
    }

    auto phones = std::make_unique<CDaxHeadphonesMixer>();
    auto mixer = std::make_unique<CDaxMainMixer>();
    std::unique_ptr<CDaxDeckInfo> info[2];
    std::unique_ptr<CDaxPlayList> list[2];
    std::unique_ptr<CDaxEqualizer> eq[2];
    std::unique_ptr<CDaxDeck> deck[2];
    for (int d = 0; d < 2; ++d) {
        g_deckSourceType[d] = 1;
        g_deckPlaying[d] = 0;
        info[d] = std::make_unique<CDaxDeckInfo>();
        list[d] = std::make_unique<CDaxPlayList>();
        eq[d] = std::make_unique<CDaxEqualizer>();
        deck[d] = std::make_unique<CDaxDeck>();
        eq[d]->SetDeck(d);
        info[d]->SetUpWindow(deck[d]->Handle(), d);
        list[d]->SetUpWindow(deck[d]->Handle(), d);
    }
    for (int d = 0; d < 2; ++d)
        deck[d]->InitDeck(d, mixer->Handle(), info[d].get(), eq[d].get(), list[d].get());
    phones->SetUpWindow(mixer->Handle());
    mixer->Init(deck[0].get(), deck[1].get(), phones.get());
    mixer->Show(true);
    CountingLink links[2] = {CountingLink(deck[0].get()), CountingLink(deck[1].get())};
    links[1].deck = 1;
    for (int d = 0; d < 2; ++d)
        mixer->SetDeckForTest(d, &links[d]);
    for (int d = 0; d < 2; ++d)
        mixer->Configure().actualLatency[d].SetValue(15);
    if (!mixer->Configure().SelectMainDevice("Main") || !mixer->Configure().SelectPhonesDevice("Headphones")) {
        std::fprintf(stderr, "soak: the devices Main and Headphones could not be chosen\n");
        return 2;
    }
    // Main hears deck A alone, the headphones deck B alone at 0.7.
    mixer->deckLevel[0].SetValue(1.0);
    mixer->deckLevel[1].SetValue(1.0);
    mixer->crossFader.SetValue(-1.0);
    phones->deckLevel[0].SetValue(0.0);
    phones->deckLevel[1].SetValue(0.7);

    // Deck A: the own FIR equalizer; deck B: the outputs' parametric chain and Echo.
    eq[0]->SetOnButton(true);
    eq[0]->SetOwnEqualizerMode();
    eq[0]->ChangeBandCount(12, true);
    eq[1]->SetOnButton(true);
    eq[1]->SetDirectSoundMode();
    eq[1]->ChangeBandCount(12, true);
    auto& chooser = deck[1]->GetControls().effectChooser;
    int echo = chooser.FindStringExact(-1, "Echo");
    if (echo < 0)
        echo = chooser.AddString("Echo");
    chooser.SetCurSel(echo);
    platform::SendMessage(mixer->Handle(), WM_APP_DECK_EFFECT, 1, 0);

    const fs::path files[2] = {fileA, fileB};
    for (int d = 0; d < 2; ++d) {
        list[d]->AddItem(files[d].string(), -1.0f, d == 0 ? "A" : "B");
        if (list[d]->LoadFirst() || deck[d]->LoadCurrentTrack() != 0) {
            std::fprintf(stderr, "soak: deck %c could not load its file\n", 'A' + d);
            return 2;
        }
    }
    const char* recorderFiles[3] = {"main.raw", "phones.raw", "base.raw"};
    Recorder recorders[3] = {Recorder("Main.monitor", dir / recorderFiles[0]),
                             Recorder("Headphones.monitor", dir / recorderFiles[1]),
                             Recorder("SoakBaseline.monitor", dir / recorderFiles[2])};
    pid_t paplay = fork();
    if (paplay == 0) {
        unsetenv("PULSE_LATENCY_MSEC");  // the baseline keeps its own buffer
        execlp("paplay", "paplay", "-d", "SoakBaseline", fileBase.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int d = 0; d < 2; ++d)
        deck[d]->PressStartStopButton();
    platform::PumpUntil([] { return false; }, 700ms);
    for (int d = 0; d < 2; ++d)
        deck[d]->PressNeedleButton();
    if (!platform::PumpUntil([] { return g_deckPlaying[0].load() == 1 && g_deckPlaying[1].load() == 1; }, 3000ms)) {
        std::fprintf(stderr, "soak: the decks did not start\n");
        return 2;
    }
    // Past the start: the drift correction's first re-position, the fades.
    platform::PumpUntil([] { return false; }, 3000ms);

    CDaxMixerEngine* engines[2] = {mixer->MainEngine(), phones->Engine()};
    auto stats = [&](int o) {
        platform::SoundDevice* dev =
            engines[o] && engines[o]->Device() ? engines[o]->Device()->Device() : nullptr;
        return dev ? dev->Stats() : platform::OutputStats{};
    };

    // Pitch samples every 100 ms and the busy user interface.
    bool busy = false;
    long pitchSamples = 0, pitchOff = 0;
    long repositionsSeen = 0;
    double tickerPhaseStart = 0;
    std::vector<double> repositionsAt;
    double pitchWorst[2] = {};
    std::vector<std::array<double, 5>> driftTrace;  // phase seconds, drift A, drift B, callbacks Main, Headphones
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        for (int d = 0; d < 2; ++d) {
            const double e = std::fabs(g_phonesDriftFrequency[d].load() / 44100.0 - 1.0);
            pitchWorst[d] = std::max(pitchWorst[d], e);
            if (d == 0)
                pitchOff += e > 0.005;
        }
        ++pitchSamples;
        driftTrace.push_back({Seconds() - tickerPhaseStart, static_cast<double>(g_phonesDriftBytes[0].load()),
                              static_cast<double>(g_phonesDriftBytes[1].load()),
                              static_cast<double>(stats(0).callbacks), static_cast<double>(stats(1).callbacks)});
        if (CDaxMixerEngine* e = phones->Engine()) {
            const long n = e->DriftRepositions(1);
            for (; repositionsSeen < n; ++repositionsSeen)
                if (repositionsAt.size() < 12)
                    repositionsAt.push_back(Seconds() - tickerPhaseStart);
        }
        if (busy) {
            platform::DispatchScope scope(platform::DispatchKind::Other, 0, "soak: busy interface, 30 ms");
            BusyStretch b;
            b.start = TraceClock::now();
            const double rd0 = g_runDelay.Ms();
            const double until = Seconds() + 0.030;
            while (Seconds() < until) {
            }
            b.end = TraceClock::now();
            b.runDelayMs = g_runDelay.Ms() - rd0;
            g_busy.push_back(b);
        }
    });
    ticker.start(100);

    const char* names[3] = {"idle", "stress", "busy UI"};
    std::vector<Phase> phases;
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    // Both decks playing: the graphs are updated after every fourth refill,
    // about every 53 ms.
    std::unique_ptr<CDax3DGraph> graph3D;
    const auto graph3DStats = [&graph3D] {
        if (graph3D) {
            const auto views = platform::Graph3DView::ViewsIn(graph3D->View());
            if (!views.empty())
                return views.front()->Stats();
        }
        return platform::Graph3DView::DrawStats{};
    };
    QTimer graphTicker;
    double graphSeconds = 0.0;
    long graphUpdates = 0;
    if (with3DGraph) {
        graph3D = std::make_unique<CDax3DGraph>();
        graph3D->SetUpWindow(mixer->Handle());
        graph3D->SetPlotMode(true);
        graph3D->ShowImage(true, false);
        graph3D->SetSplitJoin("Join");
        graph3D->SetMode("3D Plot");
        graph3D->Show(true);
    }
    platform::OwnedThread graphsThread{2000ms, &platform::PumpUntil};
    platform::OwnedThread overloadThread{2000ms, &platform::PumpUntil};
    if (allGraphs) {
        // Every window and graph on, as a user with everything shown has it.
        for (int d = 0; d < 2; ++d) {
            CDaxDeckGraphs& g = deck[d]->Graphs();
            g.SetGraphType("Bars");
            g.SetGraphChannelCount(1);
            g.SetPlotBandCount(24);
            g.SetBeatFindMode("Auto");
            g.SetPeakPowerMeterEnabled(true, false);
            g.SetGraphRangeEnabled(true, false);
            g.SetPlotVisible(true, false);
            if (QWidget* view = deck[d]->CreateView())
                view->show();
        }
        platform::PumpUntil([] { return false; }, 800ms);  // the 24-band request
        phones->Show(true);
        phones->SetGraphEnabled(true);
        mixer->SetGraphEnabled(true);
        mixer->SetDeckColorLeds(true);
        mixer->SetBeatMeterLeds(true);
        if (graph3D) {
            mixer->Set3DGraph(graph3D.get());
            mixer->show3DGraph.SetValue(true);
        }
        for (int d = 0; d < 2; ++d)
            mixer->metersButton[d].SetValue(true);
        if (!g_updateGraphsAndMetersEvent)
            g_updateGraphsAndMetersEvent = std::make_unique<platform::Event>(platform::Event::Reset::Auto, true);
        if (!OverloadMonitorEvent)
            OverloadMonitorEvent = std::make_unique<platform::Event>(platform::Event::Reset::Auto);
        g_startupComplete = 1;
        g_pendingHeartbeats = 0;
        StartGraphsAndMetersThread(graphsThread);
        StartOverloadMonitorThread(overloadThread);
    } else if (graph3D) {
        // As in the program, the draws wait for the refills' slack; the
        // mixer itself does not feed the graph here (it is not shown there).
        mixer->Set3DGraph(graph3D.get());
        QObject::connect(&graphTicker, &QTimer::timeout, [&] {
            const double t0 = Seconds();
            static int tick = 0;
            double levels[24];
            for (int d = 0; d < 2; ++d) {
                for (int k = 0; k < 24; ++k)
                    levels[k] = 140000.0 * (1.0 + std::sin(0.3 * k + 0.2 * tick + d));
                graph3D->UpdateHistory(d, levels, 24);
                graph3D->Redraw(d);
            }
            ++tick;
            graphSeconds += Seconds() - t0;
            ++graphUpdates;
        });
        graphTicker.start(53);
    }
    if (graph3D) {
        // Its first draws build the renderer's shaders, half a second or more
        // once when the window opens: that is not the play being measured.
        platform::PumpUntil([&] { return graph3DStats().draws >= 3; }, 5000ms);
        const platform::Graph3DView::DrawStats first = graph3DStats();
        std::printf("soak: the 3D graph's first %ld draws before the phases, the longest %.0f ms\n", first.draws,
                    first.longestMs);
    }
    for (int p = 0; p < 3; ++p) {
        if (onlyPhase >= 0 && p != onlyPhase)
            continue;
        Phase ph;
        ph.name = names[p];
        for (auto& l : links) {
            l.Reset();
            l.counting = true;
        }
        platform::OutputStats before[2] = {stats(0), stats(1)};
        for (int r = 0; r < 3; ++r)
            ph.frames[r][0] = recorders[r].Frames();
        std::fprintf(stderr, "soak: phase %s starts at %.3f s (monotonic), at frames %ld / %ld / %ld\n", ph.name.c_str(),
                     Seconds(), ph.frames[0][0], ph.frames[1][0], ph.frames[2][0]);
        pitchSamples = pitchOff = 0;
        pitchWorst[0] = pitchWorst[1] = 0;
        const long repositions0[2] = {phones->Engine() ? phones->Engine()->DriftRepositions(0) : 0,
                                      phones->Engine() ? phones->Engine()->DriftRepositions(1) : 0};
        repositionsSeen = repositions0[1];
        repositionsAt.clear();
        driftTrace.clear();
        g_busy.clear();
        g_stalls.clear();
        g_phaseStart = TraceClock::now();
        // About 2 minutes of the interface thread's dispatches at a few
        // hundred a second; only the last interval's are read.
        platform::EnableDispatchTrace(g_stallCount > 0 ? 1 << 16 : 0);
        const long redraws0 = mixer->GraphRedraws(), dropped0 = mixer->GraphUpdatesDropped();
        const long draws0[2] = {deck[0]->Graphs().DrawCount(), deck[1]->Graphs().DrawCount()};
        const long threeD0 = mixer->Graph3DRedraws();
        const platform::Graph3DView::DrawStats view0 = graph3DStats();
        const double xRunDelay0 = g_xServerRunDelay.Ms();
        pid_t stress = -1;
        if (p == 1) {
            stress = fork();
            if (stress == 0) {
                const std::string n = std::to_string(cpus), t = std::to_string(phaseSeconds) + "s";
                execlp("stress-ng", "stress-ng", "--cpu", n.c_str(), "--timeout", t.c_str(), "--quiet",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
        }
        busy = p == 2;
        const double cpu0 = CpuSeconds(), wall0 = Seconds();
        tickerPhaseStart = wall0;
        platform::PumpUntil([] { return false; }, std::chrono::milliseconds(phaseSeconds * 1000));
        const TraceClock::time_point phaseEnd = TraceClock::now();
        ph.cpuShare = (CpuSeconds() - cpu0) / (Seconds() - wall0);
        busy = false;
        if (stress > 0) {
            kill(stress, SIGTERM);
            waitpid(stress, nullptr, 0);
        }
        for (int r = 0; r < 3; ++r)
            ph.frames[r][1] = recorders[r].Frames();
        for (int d = 0; d < 2; ++d) {
            links[d].counting = false;
            ph.underruns[d] = links[d].underruns;
            ph.lateRefills[d] = links[d].lateRefills;
            ph.ownLateRefills[d] = links[d].ownLateRefills;
            ph.ownLateSentLate[d] = links[d].ownLateSentLate;
            ph.ownLateLessX[d] = links[d].ownLateLessX;
            constexpr double kLateMs = 2000.0 * kBlockFrames / kRate;
            for (const CountingLink::Late& l : links[d].ownLate)
                if (l.ownMs - g_hostSteal.MostOfOneMs(l.from, l.to) > kLateMs)
                    ++ph.ownLateLessSteal[d];
            ph.longestGapMs[d] = links[d].longestGapMs;
            ph.longestOwnGapMs[d] = links[d].longestOwnGapMs;
            ph.deckDraws[d] = deck[d]->Graphs().DrawCount() - draws0[d];
            ph.fewestAhead[d] = links[d].fewestAhead == (1 << 30) ? -1 : links[d].fewestAhead;
            const platform::OutputStats after = stats(d);
            ph.lateCallbacks[d] = after.lateCallbacks - before[d].lateCallbacks;
            ph.renderLockWaits[d] = after.renderLockWaits - before[d].renderLockWaits;
            ph.longestRenderLockWaitMs[d] = after.longestRenderLockWaitMs;
            ph.longestCallbackMs[d] = after.longestIntervalMs;
            ph.pitchWorst[d] = pitchWorst[d];
            ph.repositions[d] = phones->Engine() ? phones->Engine()->DriftRepositions(d) - repositions0[d] : 0;
        }
        ph.repositionsAt = repositionsAt;
        for (double at : repositionsAt) {
            std::printf("soak: %s, around the re-position at %.1f s (time, drift A, drift B bytes, callbacks Main, Headphones):\n",
                        ph.name.c_str(), at);
            double lastM = -1, lastH = -1;
            for (const auto& e : driftTrace)
                if (e[0] > at - 3 && e[0] < at + 1.5) {
                    std::printf("  %.2f %6.0f %6.0f %+4.0f %+4.0f\n", e[0], e[1], e[2], lastM < 0 ? 0 : e[3] - lastM,
                                lastH < 0 ? 0 : e[4] - lastH);
                    lastM = e[3];
                    lastH = e[4];
                }
        }
        ph.graphRedraws = mixer->GraphRedraws() - redraws0;
        ph.graphDropped = mixer->GraphUpdatesDropped() - dropped0;
        ph.graph3DRedraws = mixer->Graph3DRedraws() - threeD0;
        const platform::Graph3DView::DrawStats view1 = graph3DStats();
        ph.draws3D = view1.draws - view0.draws;
        ph.held3D = view1.heldBack - view0.heldBack;
        ph.ms3D = view1.totalMs - view0.totalMs;
        ph.frameRate = mixer->FrameRate();
        if (haveXServer)
            ph.xServerRunDelayMs = g_xServerRunDelay.Ms() - xRunDelay0;
        ph.stalls = g_stalls;
        for (Stall& st : ph.stalls)
            st.hostStealMs = g_hostSteal.MostOfOneMs(st.from, st.to);
        ph.hostStealMs = g_hostSteal.TotalMs(g_phaseStart, phaseEnd);
        ph.hostStealMostIn100Ms = g_hostSteal.MostOfOneIn100MsMs(g_phaseStart, phaseEnd);
        platform::EnableDispatchTrace(0);
        ph.pitchShareOff = pitchSamples ? static_cast<double>(pitchOff) / static_cast<double>(pitchSamples) : 0;
        phases.push_back(ph);
        std::fprintf(stderr, "soak: phase %s done\n", ph.name.c_str());
    }
    ticker.stop();
    graphTicker.stop();
    if (allGraphs) {
        g_graphsThreadRunFlag = 0;
        g_overloadMonitorRunFlag = 0;
        graphsThread.Stop();
        overloadThread.Stop();
    }
    if (graph3D)
        std::printf("soak: 3D graph shown, %ld updates, %.3f ms each (history and redraw; the surface is drawn "
                    "later in the loop); the software renderer's threads: %s\n",
                    graphUpdates, graphUpdates ? 1000.0 * graphSeconds / static_cast<double>(graphUpdates) : 0.0,
                    RendererThreadLevels().c_str());
    const platform::OutputStats finalStats[2] = {stats(0), stats(1)};
    for (int d = 0; d < 2; ++d)
        deck[d]->PressNeedleButton();
    platform::PumpUntil([] { return false; }, 300ms);
    for (Recorder& r : recorders)
        r.Stop();
    g_hostSteal.Stop();
    if (paplay > 0) {
        kill(paplay, SIGTERM);
        waitpid(paplay, nullptr, 0);
    }
    for (int r = 0; r < 3; ++r) {
        const std::vector<double> left = recorders[r].Left();
        for (Phase& ph : phases) {
            ph.sinks[r] = Analyse(left, ph.frames[r][0], ph.frames[r][1]);
            const int hz = static_cast<int>(r == 0 ? kToneA : r == 1 ? kToneB : kToneBaseline);
            for (long w : ph.sinks[r].jumpFrames)
                ph.splices[r].push_back(MeasureSplice(left, w, hz));
        }
    }

    // The table.
    std::printf("soak: %d s a phase; interface thread nice %d; ", phaseSeconds, interfaceNice);
    for (int o = 0; o < 2; ++o)
        std::printf("%s: %s driver, period %d frames, server latency %d ms, audio thread %s (rt %d, nice %d)%s",
                    o == 0 ? "Main" : "Headphones", finalStats[o].driver.c_str(), finalStats[o].periodFrames,
                    finalStats[o].serverLatencyMs, platform::OutputPriorityName(finalStats[o].priority),
                    finalStats[o].realTimePriority, finalStats[o].nice, o == 0 ? "; " : "\n");
    std::printf("|");
    for (const Phase& ph : phases)
        std::printf(" | %s", ph.name.c_str());
    std::printf(" |\n|---|");
    for (std::size_t i = 0; i < phases.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    auto row = [&](const char* label, auto cell) {
        std::printf("| %s |", label);
        for (const Phase& ph : phases)
            std::printf(" %s |", cell(ph).c_str());
        std::printf("\n");
    };
    auto pair = [](long a, long b) { return std::to_string(a) + " / " + std::to_string(b); };
    auto fmt = [](const char* f, double v) {
        char b[64];
        std::snprintf(b, sizeof b, f, v);
        return std::string(b);
    };
    row("program underruns, deck A / B", [&](const Phase& ph) { return pair(ph.underruns[0], ph.underruns[1]); });
    row("late refills (> 2 blocks), deck A / B", [&](const Phase& ph) { return pair(ph.lateRefills[0], ph.lateRefills[1]); });
    row("program's own late refills (less run delay and the soak's busy time), deck A / B",
        [&](const Phase& ph) { return pair(ph.ownLateRefills[0], ph.ownLateRefills[1]); });
    if (g_stallCount > 0)
        row("of them, the notification itself sent > 2 blocks after the one before, deck A / B",
            [&](const Phase& ph) { return pair(ph.ownLateSentLate[0], ph.ownLateSentLate[1]); });
    if (haveXServer) {
        row("of them, still late less the X server's run delay in the interval, deck A / B",
            [&](const Phase& ph) { return pair(ph.ownLateLessX[0], ph.ownLateLessX[1]); });
        row("X server's run delay (ms a second)", [&](const Phase& ph) {
            return fmt("%.1f", ph.xServerRunDelayMs / static_cast<double>(phaseSeconds));
        });
    }
    const bool haveSteal = g_hostSteal.Works();
    if (haveSteal) {
        row("of them, still late less the most the host took one processor away in the interval (steal), deck A / B",
            [&](const Phase& ph) { return pair(ph.ownLateLessSteal[0], ph.ownLateLessSteal[1]); });
        row("host's steal of processors (ms a second, all; most of one in any 100 ms)", [&](const Phase& ph) {
            return fmt("%.1f", ph.hostStealMs / static_cast<double>(phaseSeconds)) + "; " +
                   fmt("%.0f ms", ph.hostStealMostIn100Ms);
        });
    }
    row("longest gap between refills (ms), deck A / B", [&](const Phase& ph) {
        return fmt("%.0f", ph.longestGapMs[0]) + " / " + fmt("%.0f", ph.longestGapMs[1]);
    });
    row("longest own gap between refills (ms), deck A / B", [&](const Phase& ph) {
        return fmt("%.0f", ph.longestOwnGapMs[0]) + " / " + fmt("%.0f", ph.longestOwnGapMs[1]);
    });
    if (allGraphs) {
        row("graph updates drawn / dropped", [&](const Phase& ph) { return pair(ph.graphRedraws, ph.graphDropped); });
        row("deck graph draws, deck A / B", [&](const Phase& ph) { return pair(ph.deckDraws[0], ph.deckDraws[1]); });
        row("3D graph surface redraws (one per deck)", [&](const Phase& ph) { return std::to_string(ph.graph3DRedraws); });
        row("frame-rate meter at the end", [&](const Phase& ph) { return std::to_string(ph.frameRate); });
    }
    if (graph3D)
        row("3D graph draws on screen (mean ms, held back for a refill)", [&](const Phase& ph) {
            char b[96];
            std::snprintf(b, sizeof b, "%ld (%.1f ms, %ld)", ph.draws3D,
                          ph.draws3D ? ph.ms3D / static_cast<double>(ph.draws3D) : 0.0, ph.held3D);
            return std::string(b);
        });
    row("fewest blocks queued ahead, deck A / B", [&](const Phase& ph) { return pair(ph.fewestAhead[0], ph.fewestAhead[1]); });
    row("late callbacks, Main / Headphones", [&](const Phase& ph) {
        return pair(static_cast<long>(ph.lateCallbacks[0]), static_cast<long>(ph.lateCallbacks[1]));
    });
    row("render waits for a buffer the interface thread held (longest so far), Main / Headphones",
        [&](const Phase& ph) {
            return std::to_string(ph.renderLockWaits[0]) + " (" + fmt("%.2f ms", ph.longestRenderLockWaitMs[0]) +
                   ") / " + std::to_string(ph.renderLockWaits[1]) + " (" +
                   fmt("%.2f ms", ph.longestRenderLockWaitMs[1]) + ")";
        });
    const char* sinkNames[3] = {"Main", "Headphones", "paplay baseline"};
    for (int r = 0; r < 3; ++r) {
        const std::string label = std::string(sinkNames[r]) + ": silences >= 2 ms (longest), phase jumps";
        row(label.c_str(), [&](const Phase& ph) {
            return std::to_string(ph.sinks[r].silences) + " (" + fmt("%.0f ms", ph.sinks[r].longestSilenceMs) +
                   "), " + std::to_string(ph.sinks[r].phaseJumps);
        });
    }
    // A re-position moves what the headphones play by the drift it corrects,
    // which the tone shows as a jump, and deck B's echo repeats that jump
    // half a second later: those are the re-positions' (their own row), not
    // a block lost or played twice.
    row("Headphones: of its phase jumps, within 1.5 s after a deck B re-position", [&](const Phase& ph) {
        int n = 0;
        for (double j : ph.sinks[1].jumpsAt)
            for (double r : ph.repositionsAt)
                if (j - r >= -0.2 && j - r <= 1.5) {
                    ++n;
                    break;
                }
        return std::to_string(n);
    });
    row("headphones drift re-positions, deck A / B", [&](const Phase& ph) { return pair(ph.repositions[0], ph.repositions[1]); });
    row("headphones pitch error, worst deck A / B", [&](const Phase& ph) {
        return fmt("%.3f %%", 100 * ph.pitchWorst[0]) + " / " + fmt("%.3f %%", 100 * ph.pitchWorst[1]);
    });
    row("headphones share of time > 0.5 % off (deck A)", [&](const Phase& ph) { return fmt("%.1f %%", 100 * ph.pitchShareOff); });
    row("program CPU share (of one core)", [&](const Phase& ph) { return fmt("%.0f %%", 100 * ph.cpuShare); });

    // When the Headphones' tone jumped, against when the drift correction
    // moved deck B's buffer (read every 100 ms).
    for (const Phase& ph : phases) {
        if (ph.sinks[1].jumpsAt.empty() && ph.repositionsAt.empty())
            continue;
        std::printf("soak: %s, Headphones phase jumps at", ph.name.c_str());
        for (double t : ph.sinks[1].jumpsAt)
            std::printf(" %.2f", t);
        std::printf(" s; deck B re-positions at");
        for (double t : ph.repositionsAt)
            std::printf(" %.1f", t);
        std::printf(" s\n");
    }

    // The interface thread's longest stalls.
    for (const Phase& ph : phases) {
        if (ph.stalls.empty())
            continue;
        std::printf("\nsoak: %s, the %zu intervals between a deck's refills with the most of the program's own time:\n",
                    ph.name.c_str(), ph.stalls.size());
        int n = 0;
        for (const Stall& st : ph.stalls) {
            std::printf("%d. deck %c at %.1f s: %.1f ms between refills = run delay %.1f + soak busy %.1f + own %.1f ms",
                        ++n, 'A' + st.deck, st.atSeconds, st.intervalMs, st.runDelayMs, st.busyMs, st.ownMs);
            if (haveXServer)
                std::printf(" (the X server's run delay meanwhile %.1f ms)", st.xServerRunDelayMs);
            if (haveSteal)
                std::printf(" (the host took one processor away for %.0f ms)", st.hostStealMs);
            if (st.waitMs >= 0)
                std::printf("; the notification waited %.1f ms to be served", st.waitMs);
            if (st.arrivalGapMs >= 0)
                std::printf(", and was sent %.1f ms after the one before", st.arrivalGapMs);
            std::printf("\n   outermost: ");
            bool first = true;
            for (const Stall::Item& it : st.items)
                if (it.depth == 0) {
                    std::printf("%s%s %.1f ms x%d", first ? "" : "; ", it.label.c_str(), it.ms, it.count);
                    first = false;
                }
            std::printf("%sidle or outside any dispatch %.1f ms\n", first ? "" : "; ", st.untracedMs);
            int inner = 0;
            for (const Stall::Item& it : st.items)
                if (it.depth > 0 && inner < 8) {
                    std::printf("%s%s %.1f ms x%d", inner == 0 ? "   inside them: " : "; ", it.label.c_str(), it.ms,
                                it.count);
                    ++inner;
                }
            if (inner > 0)
                std::printf("\n");
        }
    }

    bool held = true;
    for (const Phase& ph : phases)
        for (int d = 0; d < 2; ++d)
            held = held && ph.underruns[d] == 0 && ph.pitchWorst[d] < 0.005;
    for (int o = 0; o < 2; ++o)
        held = held && finalStats[o].callbacks > 0;
    std::fflush(stdout);

    for (int d = 0; d < 2; ++d)
        deck[d]->Shutdown();
    StopAllNotificationWaiters(2000ms);
    for (int d = 0; d < 2; ++d)
        mixer->SetDeckForTest(d, nullptr);
    deck[0].reset();
    deck[1].reset();
    mixer.reset();
    phones.reset();
    for (int d = 0; d < 2; ++d)
        g_deckDecoder[d].Close();
    if (module[0] != 0)
        Run(std::string("pactl unload-module ") + module + " 2>/dev/null");
    // A recording with a gap or a jump is kept (outside the smoke), so that
    // it can be looked at.
    bool keep = false;
    for (const Phase& ph : phases)
        for (int r = 0; r < 3; ++r) {
            keep = keep || (!smoke && ph.sinks[r].silences > 0);
            if (ph.sinks[r].jumpFrames.empty())
                continue;
            keep = keep || !smoke;
            std::printf("soak: %s, %s phase jumps in %s:\n", ph.name.c_str(), sinkNames[r],
                        (dir / recorderFiles[r]).c_str());
            for (const Splice& sp : ph.splices[r]) {
                std::printf("  at frame %ld: the tone moved forward by %ld frames modulo %ld (%.2f off a whole "
                            "frame)\n",
                            sp.frame, sp.forward, sp.modulo, sp.offWhole);
            }
        }
    if (keep)
        std::printf("soak: the recordings are kept in %s\n", dir.c_str());
    if (!keep)
        fs::remove_all(dir);
    else
        for (const char* f : {"a.mp3", "b.ogg", "base.wav"})
            fs::remove(dir / f);
    if (smoke && !held) {
        std::fprintf(stderr, "soak: the program's own counters did not hold\n");
        return 1;
    }
    return 0;
}
