// Proves that filtering a block allocates nothing: this executable counts
// every global allocation.
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(FilterBankAllocations, ProcessAllocatesNothing)
{
    auto bank = std::make_unique<CDaxFilterBank>();
    auto bankF = std::make_unique<CDaxFilterBankF>();
    std::vector<std::int16_t> block(1176);
    std::vector<float> blockF(1176);
    for (int i = 0; i < 1176; ++i) {
        block[i] = static_cast<std::int16_t>((i * 7919) % 30000 - 15000);
        blockF[i] = block[i];
    }
    for (int bands : {2, 12, 24}) {
        bank->SetBandCount(bands);
        bankF->SetBandCount(bands);
        if (bands == 24)
            for (int b = 0; b < 24; ++b) {
                bank->SetBandTaps(b, 500);
                bankF->SetBandTaps(b, 500);
            }
        bank->SetBandGain(0, 2.0f);  // makes the anti-clip loop work
        bankF->SetBandGain(0, 2.0f);
        const long before = g_allocations.load();
        bool clip = false;
        for (int k = 0; k < 5; ++k) {
            bank->Process(block.data(), true, k % 2 == 0, clip);
            bankF->Process(blockF.data(), true, k % 2 == 0, clip);
            (void)bank->GetBandLevel(0);
            (void)bankF->GetBandLevelInt(0);
        }
        EXPECT_EQ(g_allocations.load(), before) << bands << " bands";
    }
    // The counter itself works.
    const long before = g_allocations.load();
    auto probe = std::make_unique<int>(1);
    EXPECT_GT(g_allocations.load(), before);
}

}  // namespace
