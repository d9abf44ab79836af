// Filter bank throughput per 1176-sample block on every kernel path the
// processor runs, beside a plain reference convolution and this machine's
// peak multiply-add rate per instruction set (bench/filter_bank_table.py
// turns one run into the table of shares).
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"
#include "platform/dsp/convolution.h"
#include "platform/dsp/fft_correlator.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 1176;
constexpr double kBlockSeconds = kBlock / 44100.0;

// The bank sizes the bank benchmarks run: bands, taps per band (0: the
// default table), and whether the plain reference runs it too.
struct BankSize {
    int bands, taps;
    bool reference;
};
constexpr std::array<BankSize, 6> kBankSizes{{
    {2, 0, true}, {3, 0, false}, {6, 0, false}, {12, 0, true}, {24, 100, false}, {24, 500, true}}};

// Every bank size on every kernel path (bands, taps, path).
void SizesOnPaths(benchmark::internal::Benchmark* b)
{
    for (int path = 0; path <= 2; ++path)
        for (const BankSize& size : kBankSizes) b->Args({size.bands, size.taps, path});
}

template <class Bank>
std::unique_ptr<Bank> MakeBank(int bands, int taps)
{
    auto bank = std::make_unique<Bank>();
    bank->SetWindow("Hamming");
    bank->SetBandCount(bands);
    if (taps > 0)
        for (int b = 0; b < bands; ++b) bank->SetBandTaps(b, taps);
    return bank;
}

template <class Bank>
long MacsPerBlock(const Bank& bank)
{
    long taps = 0;
    for (int b = 0; b < bank.GetBandCount(); ++b) taps += bank.GetBandTaps(b);
    return taps * kBlock;
}

template <class S>
std::vector<S> Signal()
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-12000, 12000);
    std::vector<S> v(kBlock);
    for (auto& s : v) s = static_cast<S>(d(rng));
    return v;
}

// Runs the benchmark on the kernel path of the argument; false (and the
// benchmark skipped) when the processor lacks it.
bool UsePath(benchmark::State& state, std::int64_t path)
{
    if (!platform::ForceKernelPath(static_cast<platform::KernelPath>(path))) {
        state.SkipWithError("processor lacks this kernel path");
        return false;
    }
    state.SetLabel(platform::KernelPathName(static_cast<platform::KernelPath>(path)));
    return true;
}

// direct: the float bank without its FFT path (the kernels alone).
template <class Bank, bool direct = false>
void BM_Process(benchmark::State& state)
{
    using S = typename Bank::Sample;
    if (!UsePath(state, state.range(2))) return;
    platform::ForceDirectCorrelation(direct);
    auto bank = MakeBank<Bank>(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto input = Signal<S>();
    std::vector<S> block = input;
    bool clip = false;
    for (auto _ : state) {
        block = input;
        bank->Process(block.data(), true, false, clip);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["MAC/s"] = benchmark::Counter(double(MacsPerBlock(*bank)) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
    platform::ClearForcedKernelPath();
    platform::ForceDirectCorrelation(false);
}

BENCHMARK(BM_Process<CDaxFilterBank>)->Name("Process16")->Apply(SizesOnPaths);
BENCHMARK(BM_Process<CDaxFilterBankF>)->Name("ProcessF")->Apply(SizesOnPaths);
BENCHMARK(BM_Process<CDaxFilterBankF, true>)->Name("ProcessFDirect")->Apply(SizesOnPaths);

// One band of 1176 outputs, direct kernel against the FFT form (its share of
// a block: the spectrum product and inverse transform; the window's forward
// transform, done once per block for all bands, is FftTransform): where the
// FFT form starts to pay per kernel path (FftCorrelationPays).
std::vector<float> FloatWindow(int taps)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> d(-1, 1);
    std::vector<float> v(kBlock + taps - 1);
    for (auto& s : v) s = d(rng);
    return v;
}

void CorrelateArgs(benchmark::internal::Benchmark* b)
{
    for (int path = 0; path <= 2; ++path)
        for (int taps : {16, 32, 64, 96, 128, 160, 192, 256, 320, 384, 448, 500}) b->Args({taps, path});
}

void BM_CorrelateDirect(benchmark::State& state)
{
    if (!UsePath(state, state.range(1))) return;
    const int taps = static_cast<int>(state.range(0));
    const auto x = FloatWindow(taps), g = FloatWindow(taps);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        platform::CorrelateValid(x.data(), g.data(), taps, out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MAC/s"] = benchmark::Counter(double(taps) * kBlock * state.iterations(), benchmark::Counter::kIsRate);
    platform::ClearForcedKernelPath();
}

// The 16-bit kernel on one band, beside the float one.
void BM_CorrelatePairs(benchmark::State& state)
{
    if (!UsePath(state, state.range(1))) return;
    const int taps = static_cast<int>(state.range(0));
    const auto x = Signal<std::int16_t>(), g = Signal<std::int16_t>();
    std::vector<std::int16_t> g16(g.begin(), g.begin() + taps);
    // Taps whose sums fit 32 bits, as the bank's do.
    for (auto& v : g16) v = static_cast<std::int16_t>(v / taps);
    std::vector<std::int32_t> xp(kBlock + 500), gp((taps + 1) / 2);
    std::vector<std::int16_t> window(kBlock + 502);
    std::copy(x.begin(), x.end(), window.begin());
    platform::PackSamplePairs(window.data(), kBlock + 500, xp.data());
    const int chunk = platform::PackTapPairs(g16.data(), taps, gp.data());
    std::vector<std::int16_t> out(kBlock);
    for (auto _ : state) {
        platform::CorrelateValidPairs(xp.data(), gp.data(), (taps + 1) / 2, chunk, out.data(), kBlock, 16);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MAC/s"] = benchmark::Counter(double(taps) * kBlock * state.iterations(), benchmark::Counter::kIsRate);
    platform::ClearForcedKernelPath();
}
BENCHMARK(BM_CorrelatePairs)->Name("CorrelatePairs")->Apply(CorrelateArgs);

void BM_CorrelateFft(benchmark::State& state)
{
    const int taps = static_cast<int>(state.range(0));
    const auto x = FloatWindow(500), g = FloatWindow(taps);
    platform::FftCorrelator fft(kBlock, 500, 1);
    fft.SetFilter(0, g.data(), taps);
    fft.Transform(x.data());
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        fft.Correlate(0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MAC/s"] = benchmark::Counter(double(taps) * kBlock * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FftTransform(benchmark::State& state)
{
    const auto x = FloatWindow(500);
    platform::FftCorrelator fft(kBlock, 500, 1);
    for (auto _ : state) {
        fft.Transform(x.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CorrelateDirect)->Name("CorrelateDirect")->Apply(CorrelateArgs);
BENCHMARK(BM_CorrelateFft)->Name("CorrelateFft")->Arg(16)->Arg(160)->Arg(500);
BENCHMARK(BM_FftTransform)->Name("FftTransform");

// A plain full linear convolution per band, as a library call would do it:
// window of T + 1175 samples with T taps, then the middle 1176 outputs kept.
// It does (T + 1175) x T multiply-adds per band, and is credited with those.
template <class S, class Acc>
__attribute__((noinline)) void ReferenceConvolve(const S* x, int xCount, const S* h, int hCount, Acc* out)
{
    for (int i = 0; i < xCount + hCount - 1; ++i) {
        Acc acc = 0;
        for (int k = 0; k < hCount; ++k)
            if (i - k >= 0 && i - k < xCount) acc += Acc(h[k]) * Acc(x[i - k]);
        out[i] = acc;
    }
}

template <class S, class Acc>
void BM_Reference(benchmark::State& state)
{
    auto bank = MakeBank<CDaxFilterBankF>(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<S> window(1675);
    const auto sig = Signal<S>();
    std::copy(sig.begin(), sig.end(), window.begin() + 499);
    std::vector<std::vector<S>> taps(bank->GetBandCount());
    for (int b = 0; b < bank->GetBandCount(); ++b)
        for (int k = 0; k < bank->GetBandTaps(b); ++k)
            taps[b].push_back(static_cast<S>(bank->GetDesignTaps(b)[k] * (sizeof(S) == 2 ? 32767.0 : 1.0)));
    std::vector<Acc> out(2174);
    std::vector<S> sum(kBlock);
    for (auto _ : state) {
        std::fill(sum.begin(), sum.end(), S{});
        for (int b = 0; b < bank->GetBandCount(); ++b) {
            const int t = bank->GetBandTaps(b);
            ReferenceConvolve(window.data(), t + 1175, taps[b].data(), t, out.data());
            for (int j = 0; j < kBlock; ++j) sum[j] += static_cast<S>(out[t - 1 + j]);
        }
        benchmark::DoNotOptimize(sum.data());
    }
    double done = 0;
    for (int b = 0; b < bank->GetBandCount(); ++b) {
        const double t = bank->GetBandTaps(b);
        done += (t + kBlock - 1) * t;
    }
    state.counters["MAC/s"] = benchmark::Counter(done * state.iterations(), benchmark::Counter::kIsRate);
    // The bank's useful multiply-adds per second at the reference's speed.
    state.counters["bank_MAC/s"] = benchmark::Counter(double(MacsPerBlock(*bank)) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
void ReferenceArgs(benchmark::internal::Benchmark* b)
{
    for (const BankSize& size : kBankSizes)
        if (size.reference) b->Args({size.bands, size.taps});
}
BENCHMARK(BM_Reference<std::int16_t, std::int64_t>)->Name("Reference16")->Apply(ReferenceArgs);
BENCHMARK(BM_Reference<float, float>)->Name("ReferenceF")->Apply(ReferenceArgs);

// Peak multiply-add rates per instruction set (iterations rounds of the
// chains): independent chains over
// registers only. Float: one FMA (AVX2, AVX-512) or a multiply and an add
// (SSE2, the portable build's set) per lane. 16-bit: pmaddwd and paddd, two
// multiply-adds per 32-bit lane, the instructions the 16-bit kernels use.
constexpr int kPeakIterations = 1 << 16;

__attribute__((noipa)) float PeakSse2(float seed, int iterations)
{
    __m128 a[12];
    for (int i = 0; i < 12; ++i) a[i] = _mm_set1_ps(seed + i);
    const __m128 m = _mm_set1_ps(0.999999f), c = _mm_set1_ps(1e-7f);
    for (int n = 0; n < iterations; ++n)
        for (int i = 0; i < 12; ++i) a[i] = _mm_add_ps(_mm_mul_ps(a[i], m), c);
    __m128 s = a[0];
    for (int i = 1; i < 12; ++i) s = _mm_add_ps(s, a[i]);
    return _mm_cvtss_f32(s);
}

__attribute__((target("avx2,fma"), noipa)) float PeakFmaAvx2(float seed, int iterations)
{
    __m256 a[12];
    for (int i = 0; i < 12; ++i) a[i] = _mm256_set1_ps(seed + i);
    const __m256 m = _mm256_set1_ps(0.999999f), c = _mm256_set1_ps(1e-7f);
    for (int n = 0; n < iterations; ++n)
        for (int i = 0; i < 12; ++i) a[i] = _mm256_fmadd_ps(a[i], m, c);
    __m256 s = a[0];
    for (int i = 1; i < 12; ++i) s = _mm256_add_ps(s, a[i]);
    return _mm256_cvtss_f32(s);
}

__attribute__((target("avx512f"), noipa)) float PeakFmaAvx512(float seed, int iterations)
{
    __m512 a[16];
    for (int i = 0; i < 16; ++i) a[i] = _mm512_set1_ps(seed + i);
    const __m512 m = _mm512_set1_ps(0.999999f), c = _mm512_set1_ps(1e-7f);
    for (int n = 0; n < iterations; ++n)
        for (int i = 0; i < 16; ++i) a[i] = _mm512_fmadd_ps(a[i], m, c);
    __m512 s = a[0];
    for (int i = 1; i < 16; ++i) s = _mm512_add_ps(s, a[i]);
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, s);
    return lanes[0] + lanes[15];
}

// The products and their adds in asm, as in the kernels: written as
// intrinsics, the compiler sees that the product is the same every time round
// and takes it out of the loop, which leaves a loop of adds (and register
// copies). Four accumulators a call, one temporary for the products (each
// product writes all of it, so the four do not wait for each other).
__attribute__((always_inline)) inline void Madd4Sse2(__m128i& a, __m128i& b, __m128i& c, __m128i& d, __m128i x, __m128i g)
{
    __m128i p;
    asm("movdqa %[x], %[p]\n\tpmaddwd %[g], %[p]\n\tpaddd %[p], %[a]\n\t"
        "movdqa %[x], %[p]\n\tpmaddwd %[g], %[p]\n\tpaddd %[p], %[b]\n\t"
        "movdqa %[x], %[p]\n\tpmaddwd %[g], %[p]\n\tpaddd %[p], %[c]\n\t"
        "movdqa %[x], %[p]\n\tpmaddwd %[g], %[p]\n\tpaddd %[p], %[d]"
        : [a] "+x"(a), [b] "+x"(b), [c] "+x"(c), [d] "+x"(d), [p] "=&x"(p)
        : [x] "x"(x), [g] "x"(g));
}

__attribute__((target("avx2"), always_inline)) inline void Madd4Avx2(__m256i& a, __m256i& b, __m256i& c, __m256i& d,
                                                                      __m256i x, __m256i g)
{
    __m256i p;
    asm("vpmaddwd %[g], %[x], %[p]\n\tvpaddd %[p], %[a], %[a]\n\t"
        "vpmaddwd %[g], %[x], %[p]\n\tvpaddd %[p], %[b], %[b]\n\t"
        "vpmaddwd %[g], %[x], %[p]\n\tvpaddd %[p], %[c], %[c]\n\t"
        "vpmaddwd %[g], %[x], %[p]\n\tvpaddd %[p], %[d], %[d]"
        : [a] "+x"(a), [b] "+x"(b), [c] "+x"(c), [d] "+x"(d), [p] "=&x"(p)
        : [x] "x"(x), [g] "x"(g));
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline void Madd4Avx512(__m512i& a, __m512i& b, __m512i& c,
                                                                                  __m512i& d, __m512i x, __m512i g)
{
    __m512i p;
    asm("vpmaddwd %[g], %[x], %[p]\n\tvpaddd %[p], %[a], %[a]\n\t"
        "vpmaddwd %[g], %[x], %[p]\n\tvpaddd %[p], %[b], %[b]\n\t"
        "vpmaddwd %[g], %[x], %[p]\n\tvpaddd %[p], %[c], %[c]\n\t"
        "vpmaddwd %[g], %[x], %[p]\n\tvpaddd %[p], %[d], %[d]"
        : [a] "+v"(a), [b] "+v"(b), [c] "+v"(c), [d] "+v"(d), [p] "=&v"(p)
        : [x] "v"(x), [g] "v"(g));
}

__attribute__((noipa)) int PeakMaddSse2(int seed, int iterations)
{
    __m128i a0 = _mm_set1_epi32(seed), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0, a8 = a0,
            a9 = a0, a10 = a0, a11 = a0;
    const __m128i x = _mm_set1_epi32(seed * 3 + 1), g = _mm_set1_epi32(0x00070003);
    for (int n = 0; n < iterations; ++n) {
        Madd4Sse2(a0, a1, a2, a3, x, g);
        Madd4Sse2(a4, a5, a6, a7, x, g);
        Madd4Sse2(a8, a9, a10, a11, x, g);
    }
    const __m128i s = _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(a0, a1), _mm_add_epi32(a2, a3)),
                                    _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(a4, a5), _mm_add_epi32(a6, a7)),
                                                  _mm_add_epi32(_mm_add_epi32(a8, a9), _mm_add_epi32(a10, a11))));
    return _mm_cvtsi128_si32(s);
}

__attribute__((target("avx2"), noipa)) int PeakMaddAvx2(int seed, int iterations)
{
    __m256i a0 = _mm256_set1_epi32(seed), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0, a8 = a0,
            a9 = a0, a10 = a0, a11 = a0;
    const __m256i x = _mm256_set1_epi32(seed * 3 + 1), g = _mm256_set1_epi32(0x00070003);
    for (int n = 0; n < iterations; ++n) {
        Madd4Avx2(a0, a1, a2, a3, x, g);
        Madd4Avx2(a4, a5, a6, a7, x, g);
        Madd4Avx2(a8, a9, a10, a11, x, g);
    }
    const __m256i s = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_add_epi32(a0, a1), _mm256_add_epi32(a2, a3)),
        _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(a4, a5), _mm256_add_epi32(a6, a7)),
                         _mm256_add_epi32(_mm256_add_epi32(a8, a9), _mm256_add_epi32(a10, a11))));
    return _mm256_extract_epi32(s, 0) + _mm256_extract_epi32(s, 7);
}

__attribute__((target("avx512f,avx512bw"), noipa)) int PeakMaddAvx512(int seed, int iterations)
{
    __m512i a0 = _mm512_set1_epi32(seed), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0, a8 = a0,
            a9 = a0, a10 = a0, a11 = a0, a12 = a0, a13 = a0, a14 = a0, a15 = a0;
    const __m512i x = _mm512_set1_epi32(seed * 3 + 1), g = _mm512_set1_epi32(0x00070003);
    for (int n = 0; n < iterations; ++n) {
        Madd4Avx512(a0, a1, a2, a3, x, g);
        Madd4Avx512(a4, a5, a6, a7, x, g);
        Madd4Avx512(a8, a9, a10, a11, x, g);
        Madd4Avx512(a12, a13, a14, a15, x, g);
    }
    const __m512i s = _mm512_add_epi32(
        _mm512_add_epi32(_mm512_add_epi32(_mm512_add_epi32(a0, a1), _mm512_add_epi32(a2, a3)),
                         _mm512_add_epi32(_mm512_add_epi32(a4, a5), _mm512_add_epi32(a6, a7))),
        _mm512_add_epi32(_mm512_add_epi32(_mm512_add_epi32(a8, a9), _mm512_add_epi32(a10, a11)),
                         _mm512_add_epi32(_mm512_add_epi32(a12, a13), _mm512_add_epi32(a14, a15))));
    // A plain store: GCC 12's reduce intrinsic trips its own
    // uninitialised-use warning.
    alignas(64) int lanes[16];
    _mm512_store_si512(lanes, s);
    return lanes[0] + lanes[15];
}

// Whether the processor runs the set, the kernel, multiply-adds per call.
template <class T>
void RunPeak(benchmark::State& state, bool supported, T (*kernel)(T, int), double macsPerCall)
{
    if (!supported) {
        state.SkipWithError("processor lacks this instruction set");
        return;
    }
    T seed = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(seed);
        benchmark::DoNotOptimize(kernel(seed, kPeakIterations));
    }
    state.counters["MAC/s"] = benchmark::Counter(macsPerCall * state.iterations(), benchmark::Counter::kIsRate);
}

bool Best(platform::KernelPath path) { return platform::AvailableKernelPaths().back() >= path; }

void BM_PeakFloatSse2(benchmark::State& s) { RunPeak(s, true, PeakSse2, double(kPeakIterations) * 12 * 4); }
void BM_PeakFmaAvx2(benchmark::State& s)
{
    RunPeak(s, Best(platform::KernelPath::Avx2), PeakFmaAvx2, double(kPeakIterations) * 12 * 8);
}
void BM_PeakFmaAvx512(benchmark::State& s)
{
    RunPeak(s, Best(platform::KernelPath::Avx512), PeakFmaAvx512, double(kPeakIterations) * 16 * 16);
}
void BM_PeakMaddSse2(benchmark::State& s) { RunPeak(s, true, PeakMaddSse2, double(kPeakIterations) * 12 * 8); }
void BM_PeakMaddAvx2(benchmark::State& s) { RunPeak(s, Best(platform::KernelPath::Avx2), PeakMaddAvx2, double(kPeakIterations) * 12 * 16); }
void BM_PeakMaddAvx512(benchmark::State& s)
{
    RunPeak(s, Best(platform::KernelPath::Avx512), PeakMaddAvx512, double(kPeakIterations) * 16 * 32);
}
BENCHMARK(BM_PeakFloatSse2)->Name("PeakFloatSse2");
BENCHMARK(BM_PeakFmaAvx2)->Name("PeakFmaAvx2");
BENCHMARK(BM_PeakFmaAvx512)->Name("PeakFmaAvx512");
BENCHMARK(BM_PeakMaddSse2)->Name("PeakMaddSse2");
BENCHMARK(BM_PeakMaddAvx2)->Name("PeakMaddAvx2");
BENCHMARK(BM_PeakMaddAvx512)->Name("PeakMaddAvx512");

// The shares of peak and the 16-bit bank against the float one, measured in
// turns: every iteration runs the 16-bit bank, the float bank on its direct
// kernels, the float bank as it runs (long bands through the FFT where that
// pays), and the path's two peak kernels for a time of the same order, each
// timed on its own, so that the load of a shared machine, which changes over
// seconds, falls on all five alike.
struct PathPeaks {
    int (*madd)(int, int);
    double maddMacs;  // per iteration of the peak kernel
    float (*fma)(float, int);
    double fmaMacs;
};

PathPeaks PeaksOf(platform::KernelPath path)
{
    switch (path) {
    case platform::KernelPath::Avx512: return {PeakMaddAvx512, 16 * 32, PeakFmaAvx512, 16 * 16};
    case platform::KernelPath::Avx2: return {PeakMaddAvx2, 12 * 16, PeakFmaAvx2, 12 * 8};
    default: return {PeakMaddSse2, 12 * 8, PeakSse2, 12 * 4};
    }
}

template <class F>
double Seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_InTurns(benchmark::State& state)
{
    if (!UsePath(state, state.range(2))) return;
    const int bands = static_cast<int>(state.range(0)), taps = static_cast<int>(state.range(1));
    auto bank16 = MakeBank<CDaxFilterBank>(bands, taps);
    // Two float banks, each with its own history: one runs with the FFT
    // forced off, the other as it would choose.
    auto bankF = MakeBank<CDaxFilterBankF>(bands, taps);
    auto bankFft = MakeBank<CDaxFilterBankF>(bands, taps);
    const auto in16 = Signal<std::int16_t>();
    const auto inF = Signal<float>();
    auto block16 = in16;
    auto blockF = inF;
    const PathPeaks peaks = PeaksOf(static_cast<platform::KernelPath>(state.range(2)));
    // Peak rounds of roughly the banks' time per block.
    const int rounds = static_cast<int>(std::clamp(double(MacsPerBlock(*bank16)) / peaks.maddMacs, 256.0, 65536.0));
    double t16 = 0, tF = 0, tFft = 0, tMadd = 0, tFma = 0;
    bool clip = false;
    int seed = 1;
    for (auto _ : state) {
        t16 += Seconds([&] {
            block16 = in16;
            bank16->Process(block16.data(), true, false, clip);
            benchmark::DoNotOptimize(block16.data());
        });
        platform::ForceDirectCorrelation(true);
        tF += Seconds([&] {
            blockF = inF;
            bankF->Process(blockF.data(), true, false, clip);
            benchmark::DoNotOptimize(blockF.data());
        });
        platform::ForceDirectCorrelation(false);
        tFft += Seconds([&] {
            blockF = inF;
            bankFft->Process(blockF.data(), true, false, clip);
            benchmark::DoNotOptimize(blockF.data());
        });
        benchmark::DoNotOptimize(seed);
        tMadd += Seconds([&] { benchmark::DoNotOptimize(peaks.madd(seed, rounds)); });
        tFma += Seconds([&] { benchmark::DoNotOptimize(peaks.fma(float(seed), rounds)); });
    }
    const double n = double(state.iterations());
    const double rate16 = double(MacsPerBlock(*bank16)) * n / t16, rateF = double(MacsPerBlock(*bankF)) * n / tF;
    const double rateFft = double(MacsPerBlock(*bankFft)) * n / tFft;
    const double peak16 = peaks.maddMacs * rounds * n / tMadd, peakF = peaks.fmaMacs * rounds * n / tFma;
    state.counters["int16_GMAC/s"] = rate16 / 1e9;
    state.counters["float_GMAC/s"] = rateF / 1e9;
    state.counters["float_fft_GMAC/s"] = rateFft / 1e9;
    state.counters["int16_peak"] = peak16 / 1e9;
    state.counters["float_peak"] = peakF / 1e9;
    state.counters["int16_share"] = rate16 / peak16;
    state.counters["float_share"] = rateF / peakF;
    state.counters["float_fft_share"] = rateFft / peakF;
    state.counters["int16_vs_float"] = rate16 / rateF;
    state.counters["int16_vs_float_fft"] = rate16 / rateFft;
    platform::ClearForcedKernelPath();
}
BENCHMARK(BM_InTurns)->Name("InTurns")->Apply(SizesOnPaths);

// Whole per-block filter work of two decks at 12 bands: per deck the
// equalizer and the display bank, left and right (8 blocks per block period).
template <class Bank>
void BM_TwoDecks12(benchmark::State& state)
{
    using S = typename Bank::Sample;
    std::vector<std::unique_ptr<Bank>> banks;
    for (int i = 0; i < 8; ++i) banks.push_back(MakeBank<Bank>(12, 0));
    const auto input = Signal<S>();
    std::vector<S> block(kBlock);
    bool clip = false;
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) {
            block = input;
            banks[i]->Process(block.data(), i % 2 == 0, i % 2 == 0, clip);
        }
        benchmark::DoNotOptimize(block.data());
    }
    // Share of one core: time per block period over the period's length.
    state.counters["core_share"] = benchmark::Counter(state.iterations() * kBlockSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwoDecks12<CDaxFilterBank>)->Name("TwoDecks12_16");
BENCHMARK(BM_TwoDecks12<CDaxFilterBankF>)->Name("TwoDecks12_F");

}  // namespace
