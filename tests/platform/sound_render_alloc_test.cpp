// The mix of both outputs allocates nothing: two decks' buffers on each
// output's mixer, one at a changed tempo (interpolated) and one at its own
// rate (copied), each through an effect and the 12-band equalizer, with
// volume ramps, ring wraps and notifications that wake a waiting thread, while
// the user-interface side moves the effect parameters. Every allocation the
// rendering thread makes is counted.
#include "platform/sound/mixer_line.h"
#include "platform/sound/sound_buffer.h"
#include "platform/sound/sound_mixer.h"
#include "platform/thread/realtime_guard.h"
#include "platform/thread/thread.h"

#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace platform {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                                 DSBCAPS_CTRLFX | DSBCAPS_CTRLPOSITIONNOTIFY |
                                 DSBCAPS_GETCURRENTPOSITION2;
constexpr std::uint32_t kBufferBytes = kRate * 4;  // one second: the render wraps it
constexpr int kBands = 12;

struct Deck {
    std::shared_ptr<SoundBuffer> buffer;
    Event quarters[4];  // the deck's notification events, one per quarter
};

void SetUpDeck(SoundMixer& mixer, Deck& deck, std::uint32_t frequency, EffectKind effect, double hz)
{
    SoundBufferDesc desc;
    desc.dwFlags = kFlags;
    desc.dwBufferBytes = kBufferBytes;
    desc.format = PcmFormat(2, kRate, 16);
    ASSERT_EQ(mixer.CreateBuffer(desc, &deck.buffer), DS_OK);
    SoundBuffer& b = *deck.buffer;

    void *p1, *p2;
    std::uint32_t n1, n2;
    ASSERT_EQ(b.Lock(0, b.Size(), &p1, &n1, &p2, &n2, 0), DS_OK);
    auto* pcm = static_cast<std::int16_t*>(p1);
    for (std::uint32_t i = 0; i < n1 / 4; ++i)
        pcm[2 * i] = pcm[2 * i + 1] =
            static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * hz * i / kRate));
    ASSERT_EQ(b.Unlock(p1, n1, p2, n2), DS_OK);

    EffectKind chain[1 + kBands];
    chain[0] = effect;
    for (int i = 1; i <= kBands; ++i)
        chain[i] = EffectKind::ParamEq;
    ASSERT_EQ(b.SetFX(1 + kBands, chain, nullptr), DS_OK);
    for (std::uint32_t i = 0; i < kBands; ++i) {
        std::shared_ptr<SoundEffect> band;
        ASSERT_EQ(b.GetObjectInPath(EffectKind::ParamEq, i, &band), DS_OK);
        // Not flat: every band really filters.
        const float centre = 80.0f * std::pow(2.0f, 0.65f * static_cast<float>(i));
        ASSERT_EQ(EffectAs<SoundEffectParamEq>(band.get())
                      ->SetAllParameters({centre, 12.0f, i % 2 ? 6.0f : -6.0f}),
                  S_OK);
    }

    SoundNotifyPosition at[4];
    for (int q = 0; q < 4; ++q)
        at[q] = SoundNotifyPosition{kBufferBytes / 4 * static_cast<std::uint32_t>(q), &deck.quarters[q]};
    ASSERT_EQ(b.SetNotificationPositions(4, at), DS_OK);
    ASSERT_EQ(b.SetFrequency(frequency), DS_OK);
    ASSERT_EQ(b.Play(0, 0, DSBPLAY_LOOPING), DS_OK);
}

TEST(SoundRenderAllocations, BothOutputsWithTempoEffectAndEqualizerAllocateNothing)
{
    if (!AllocCounter::Available())
        GTEST_SKIP() << "allocations are not counted under the sanitizer";

    // The main output and the headphones, each with both decks.
    auto mainMixer = std::make_shared<SoundMixer>(std::make_shared<SoundLineGains>());
    auto phonesMixer = std::make_shared<SoundMixer>(std::make_shared<SoundLineGains>());
    Deck decks[4];
    SetUpDeck(*mainMixer, decks[0], 46305, EffectKind::Chorus, 440);  // +5 %
    SetUpDeck(*mainMixer, decks[1], kRate, EffectKind::Echo, 550);
    SetUpDeck(*phonesMixer, decks[2], 41895, EffectKind::Flanger, 660);  // -5 %
    SetUpDeck(*phonesMixer, decks[3], kRate, EffectKind::Compressor, 330);
    if (HasFatalFailure())
        return;

    // A notification waiter, so that the render's Set has someone to wake.
    std::atomic<bool> stop{false};
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        while (!stop.load()) {
            if (decks[0].quarters[1].Wait(20ms) == WaitResult::Signalled)
                ++woken;
        }
    });

    std::vector<float> mainOut(2 * 1024), phonesOut(2 * 1024);
    // Period sizes as the sound server asks for them, under and over the
    // mixer's own period.
    const int periods[] = {512, 441, 1024, 256, 1000};
    double energy[2] = {0, 0};
    long renderAllocations = 0;
    std::shared_ptr<SoundEffect> chorus;
    ASSERT_EQ(decks[0].buffer->GetObjectInPath(EffectKind::Chorus, 0, &chorus), DS_OK);
    // Three seconds of sound: every ring wraps three times.
    int rendered = 0;
    for (int round = 0; rendered < 3 * static_cast<int>(kRate); ++round) {
        const int frames = periods[round % 5];
        if (round % 7 == 3) {
            // What the user-interface thread does meanwhile (not counted).
            decks[round % 4].buffer->SetVolume(-(round % 5) * 300);
            EffectAs<SoundEffectChorus>(chorus.get())
                ->SetAllParameters({50, 10 + round % 20 * 1.0f, 25, 1.1f, 1, 16, 3});
        }
        AllocCounter::CountThisThread();
        const long before = AllocCounter::Count();
        {
            const RealtimeScope realtime;
            mainMixer->Render(mainOut.data(), frames);
            phonesMixer->Render(phonesOut.data(), frames);
        }
        renderAllocations += AllocCounter::Count() - before;
        AllocCounter::CountThisThread(false);
        for (int i = 0; i < 2 * frames; ++i) {
            energy[0] += static_cast<double>(mainOut[i]) * mainOut[i];
            energy[1] += static_cast<double>(phonesOut[i]) * phonesOut[i];
        }
        rendered += frames;
    }
    // The quarter mark stays set until the waiter takes it.
    for (int i = 0; i < 1000 && woken.load() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    stop = true;
    waiter.join();

    RecordProperty("render_allocations", static_cast<int>(renderAllocations));
    EXPECT_EQ(renderAllocations, 0);
    // The mix really ran: both outputs carry sound, the notifications fired.
    EXPECT_GT(energy[0], 1.0);
    EXPECT_GT(energy[1], 1.0);
    EXPECT_GE(woken.load(), 1);
    for (int d = 1; d < 4; ++d)
        EXPECT_TRUE(decks[d].quarters[2].IsSet()) << "deck " << d;
}

} // namespace
} // namespace platform
