// Real outputs through SDL on a PulseAudio server with the null sinks "Main"
// and "Headphones" (started by scripts/test): both play at once and the
// monitors are recorded and checked.
#include "platform/sound/sdl_sound_output.h"
#include "platform/sound/sound_device.h"
#include "tests/support/sound_capture.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

bool PulseReachable()
{
    return std::getenv("PULSE_RUNTIME_PATH") != nullptr && sound_capture::ServerRunning();
}

std::string FindId(const std::string& sinkDescription)
{
    for (const auto& info : SoundDevice::Enumerate())
        if (info.name == sinkDescription && info.id != "default")
            return info.id;
    return {};
}

std::shared_ptr<SoundBuffer> Tone(SoundDevice& device, double hz, double amp)
{
    SoundBufferDesc desc;
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN;
    desc.dwBufferBytes = 44100 * 4;
    desc.format = PcmFormat(2, 44100, 16);
    std::shared_ptr<SoundBuffer> b;
    EXPECT_EQ(device.CreateSoundBuffer(desc, &b), DS_OK);
    void *p1, *p2;
    std::uint32_t n1, n2;
    b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
    auto* s = static_cast<std::int16_t*>(p1);
    for (int i = 0; i < 44100; ++i)
        s[2 * i] = s[2 * i + 1] = static_cast<std::int16_t>(amp * 32767 * std::sin(2 * M_PI * hz * i / 44100));
    b->Unlock(p1, n1, p2, n2);
    b->Play(0, 0, DSBPLAY_LOOPING);
    return b;
}

// Records seconds of a sink's monitor as 16-bit stereo at 44100 Hz: reads
// that much and closes the pipe (bounded by a time-out if nothing comes).
std::vector<std::int16_t> Record(const std::string& sink, double seconds)
{
    const std::string cmd = "timeout 10 parec -d " + sink +
                            ".monitor --format=s16le --rate=44100 --channels=2 --latency-msec=20 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::vector<std::int16_t> data;
    if (pipe == nullptr)
        return data;
    const std::size_t wanted = static_cast<std::size_t>(seconds * 44100) * 2;
    std::int16_t buf[4096];
    std::size_t n;
    while (data.size() < wanted && (n = std::fread(buf, sizeof(std::int16_t), 4096, pipe)) > 0)
        data.insert(data.end(), buf, buf + n);
    pclose(pipe);
    return data;
}

// The left channel after the first 0.2 s (the stream's start): its FFT peak
// frequency, and its level with the sound server's own short runs of digital
// silence (a late server on a loaded machine) left out, so that only what the
// program played is measured. Returns how many such runs there were.
int Analyse(const std::vector<std::int16_t>& s, double* hz, double* rms)
{
    std::vector<double> left;
    for (std::size_t i = 2 * 8820; i < s.size(); i += 2)
        left.push_back(s[i]);
    *hz = sound_capture::PeakFrequency(left, 0, static_cast<long>(left.size()));
    double sum = 0;
    std::size_t n = 0;
    int gaps = 0;
    for (std::size_t i = 0; i < left.size();) {
        std::size_t run = 0;
        while (i + run < left.size() && left[i + run] == 0)
            ++run;
        if (run >= static_cast<std::size_t>(sound_capture::Recorder::kServerGapMin)) {
            ++gaps;
            i += run;
            continue;
        }
        for (std::size_t k = 0; k <= run && i + k < left.size(); ++k, ++n)
            sum += left[i + k] * left[i + k];
        i += run + 1;
    }
    *rms = n ? std::sqrt(sum / static_cast<double>(n)) / 32768.0 : 0;
    return gaps;
}

} // namespace

TEST(PulseOutputs, BothSinksPlayTheirTones)
{
    if (!PulseReachable())
        TENVO_SKIP_WITHOUT_SINKS("no PulseAudio server");
    const std::string mainId = FindId("Main"), phonesId = FindId("Headphones");
    if (mainId.empty() || phonesId.empty())
        TENVO_SKIP_WITHOUT_SINKS("the null sinks Main and Headphones are missing");
    rlimit rtTimeBefore{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &rtTimeBefore), 0);
    std::unique_ptr<SoundDevice> main, phones;
    ASSERT_EQ(SoundDevice::Open(mainId, &main), DS_OK);
    ASSERT_EQ(SoundDevice::Open(phonesId, &phones), DS_OK);
    auto a = Tone(*main, 441.0, 0.5);
    auto b = Tone(*phones, 882.0, 0.25);
    std::this_thread::sleep_for(300ms);
    std::vector<std::int16_t> recMain, recPhones;
    std::thread other([&] { recPhones = Record("Headphones", 1.5); });
    recMain = Record("Main", 1.5);
    other.join();
    ASSERT_GT(recMain.size(), 44100u) << "nothing recorded";
    ASSERT_GT(recPhones.size(), 44100u) << "nothing recorded";
    double hz, rms;
    const int mainGaps = Analyse(recMain, &hz, &rms);
    EXPECT_NEAR(hz, 441.0, 2.0);
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.03);
    const int phonesGaps = Analyse(recPhones, &hz, &rms);
    EXPECT_NEAR(hz, 882.0, 3.0);
    EXPECT_NEAR(rms, 0.25 / std::sqrt(2.0), 0.03);
    // Each output ran its own period, asked the server for its latency and
    // knows how its audio thread is scheduled; its lateness is its own
    // figure, apart from the server's silences.
    for (SoundDevice* d : {main.get(), phones.get()}) {
        const OutputStats st = d->Stats();
        EXPECT_GT(st.callbacks, 0u);
        EXPECT_EQ(st.periodFrames, 512);
        EXPECT_NE(st.priority, OutputPriority::Unknown);
        if (st.driver == "pulseaudio") {
            // The program's own unless this process was started with one.
            std::ifstream started("/proc/self/environ");
            std::string own;
            for (std::string entry; std::getline(started, entry, '\0');)
                if (entry.rfind("PULSE_LATENCY_MSEC=", 0) == 0)
                    own = entry.substr(19);
            EXPECT_EQ(st.serverLatencyMs, own.empty() || std::atoi(own.c_str()) <= 0
                                              ? platform::SdlSoundOutput::kServerLatencyMs
                                              : std::atoi(own.c_str()));
            EXPECT_EQ(std::atoi(std::getenv("PULSE_LATENCY_MSEC")), st.serverLatencyMs);
        }
        std::printf("%s: %s driver, period %d frames, server latency %d ms, audio thread %s; %llu callbacks, "
                    "%llu late, longest %.1f ms\n",
                    d->Name().c_str(), st.driver.c_str(), st.periodFrames, st.serverLatencyMs,
                    OutputPriorityName(st.priority), static_cast<unsigned long long>(st.callbacks),
                    static_cast<unsigned long long>(st.lateCallbacks), st.longestIntervalMs);
    }
    std::printf("server silences: Main %d, Headphones %d\n", mainGaps, phonesGaps);
    // Real-time scheduling that the process may take itself comes without
    // rtkit's budget of real-time time, which ends the whole program with
    // SIGXCPU once any real-time thread runs 100 ms without sleeping.
    bool mayTakeRealTime = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = 1;
        mayTakeRealTime = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    }).join();
    rlimit rtTime{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &rtTime), 0);
    if (mayTakeRealTime) {
        EXPECT_EQ(main->Stats().priority, OutputPriority::RealTime);
        EXPECT_EQ(rtTime.rlim_cur, rtTimeBefore.rlim_cur);
        EXPECT_EQ(rtTime.rlim_max, rtTimeBefore.rlim_max);
    }
    // The play cursor moves at the buffer's rate.
    std::uint32_t p0 = 0, p1 = 0;
    a->GetCurrentPosition(&p0, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(700ms);
    a->GetCurrentPosition(&p1, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double moved = ((p1 + 44100 * 4 - p0) % (44100 * 4)) / 4.0;
    // The server pulls in chunks of its own choosing: within a quarter.
    EXPECT_NEAR(moved / seconds, 44100, 11025);
    EXPECT_FALSE(main->Faulted());
}
