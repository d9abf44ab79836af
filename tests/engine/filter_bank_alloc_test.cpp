// Proves that filtering a block allocates nothing: the test counts every
// allocation its thread makes.
#include "engine/filter_bank.h"
#include "engine/filter_bank_f.h"

#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(FilterBankAllocations, ProcessAllocatesNothing)
{
    // Skips before anything is counted, because the exact comparison below means nothing without a
    // working counter.
    if (!AllocCounter::Available())
        GTEST_SKIP() << "allocations are not counted under the sanitizer";
    AllocCounter::CountThisThread();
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
        // Raises the tap counts from the 100 that 24 bands start with to 500, the longest filter
        // the banks accept.
        if (bands == 24)
            for (int b = 0; b < 24; ++b) {
                bank->SetBandTaps(b, 500);
                bankF->SetBandTaps(b, 500);
            }
        bank->SetBandGain(0, 2.0f);  // makes the anti-clip loop work
        bankF->SetBandGain(0, 2.0f);
        // Read after the setters, so whatever they allocate stays out of the comparison. Anti-clip
        // is on for k = 0, 2 and 4, so both paths and the switches between them are covered.
        const long before = AllocCounter::Count();
        bool clip = false;
        for (int k = 0; k < 5; ++k) {
            bank->Process(block.data(), true, k % 2 == 0, clip);
            bankF->Process(blockF.data(), true, k % 2 == 0, clip);
            (void)bank->GetBandLevel(0);
            (void)bankF->GetBandLevelInt(0);
        }
        EXPECT_EQ(AllocCounter::Count(), before) << bands << " bands";
    }
    // The counter itself works.
    const long before = AllocCounter::Count();
    // One heap int must raise the count; a dead counter would let the equality above pass for
    // nothing.
    auto probe = std::make_unique<int>(1);
    EXPECT_GT(AllocCounter::Count(), before);
    AllocCounter::CountThisThread(false);
}

}  // namespace
