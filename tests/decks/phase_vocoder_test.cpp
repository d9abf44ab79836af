// The phase vocoder window after its set-up.

#include "decks/phase_vocoder.h"

#include <gtest/gtest.h>

TEST(PhaseVocoder, SetUpShowsElevenOverlappingWindowsAndSetsTheAxes)
{
    CDaxPhaseVocoder pv;
    pv.SetUp();
    EXPECT_EQ(pv.FftLength(), 1024);
    EXPECT_EQ(pv.Bins(), 513);
    CNiGraph& overlap = pv.Graph(1070);
    ASSERT_EQ(overlap.PlotCount(), 15);
    std::vector<double> sum(2048, 0.0);
    for (int k = 1; k <= 15; ++k) {
        const std::vector<double>& y = overlap.Plot(k).Data();
        const bool filled = k >= 2 && k <= 12;
        EXPECT_EQ(!y.empty(), filled) << "plot " << k;
        if (!filled)
            continue;
        ASSERT_EQ(y.size(), 2048u);
        for (std::size_t i = 0; i < y.size(); ++i)
            sum[i] += y[i];
    }
    // Plot 2 holds the tail of a window from the start: its peak half-way in.
    EXPECT_NEAR(overlap.Plot(2).Data()[0], 0.5, 1e-9);
    // Four Hann windows at a quarter hop add up to 2 through the middle.
    for (std::size_t i = 768; i < 1280; ++i)
        EXPECT_NEAR(sum[i], 2.0, 1e-9) << i;

    const struct {
        int id;
        double max;
    } axes[] = {{1068, 513}, {1069, 513}, {1070, 2048}, {1071, 1176}, {1072, 1024}, {1073, 1176}, {1074, 1024}};
    for (const auto& a : axes) {
        EXPECT_EQ(pv.Graph(a.id).XAxis().GetMinimum(), 0.0) << a.id;
        EXPECT_EQ(pv.Graph(a.id).XAxis().GetMaximum(), a.max) << a.id;
        EXPECT_EQ(pv.Graph(a.id).XAxis().Name(), "XAxis");
        if (a.id != 1070) {
            for (int k = 1; k <= pv.Graph(a.id).PlotCount(); ++k)
                EXPECT_TRUE(pv.Graph(a.id).Plot(k).Data().empty()) << a.id;
        }
    }
    // The engines: order 10, hop 256, the overlap-add ring of 2N + 1293.
    for (int channel : {0, 1}) {
        EXPECT_EQ(pv.Analysis(channel)->bins, 513);
        EXPECT_EQ(pv.Analysis(channel)->offset, 152);
        EXPECT_EQ(pv.Synthesis(channel)->ring.size(), 3341u);
        EXPECT_EQ(pv.Synthesis(channel)->hop, 256);
    }
}
