#include "mixers/equalizer.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class EqualizerTest : public ::testing::Test {
protected:
    std::unique_ptr<CDaxEqualizer> eq = std::make_unique<CDaxEqualizer>();
    void SetUp() override
    {
        g_eqIntegerPath[0] = 0;
        eq->SetDeck(0);
        eq->SetOwnEqualizerMode();
    }
};

TEST_F(EqualizerTest, StartsAtThreeBands)
{
    CDaxEqualizer fresh;
    EXPECT_EQ(fresh.bandCount, 3);
    EXPECT_EQ(fresh.leftBank16.GetBandCount(), 3);
    EXPECT_EQ(fresh.rightBankFloat.GetBandCount(), 3);
}

TEST_F(EqualizerTest, FewerBandsMoveTheSelectorOntoTheLastOne)
{
    eq->ChangeBandCount(6, true);
    eq->bandSelector.SetValue(5);
    eq->ChangeBandCount(2, true);
    EXPECT_EQ(eq->SelectedBand(), 1);
    EXPECT_EQ(eq->bandSelector.GetAxis().GetMaximum(), 1.0);
    // The cursors follow: band 1 of 2 has no upper edge to move.
    EXPECT_TRUE(eq->responseGraph.Cursor(1).IsVisible());
    EXPECT_FALSE(eq->responseGraph.Cursor(2).IsVisible());
    EXPECT_EQ(eq->responseGraph.Cursor(1).X(), eq->leftBankFloat.GetBandFrequencyIndex(1, 0));
}

TEST_F(EqualizerTest, SlidesDriveTheBanksAndIsolateKeepsTheSelectedBand)
{
    eq->ChangeBandCount(6, true);
    eq->bandSlides[4].SetValue(1.5);
    EXPECT_FLOAT_EQ(eq->leftBank16.GetBandGain(4), 1.5f);
    EXPECT_FLOAT_EQ(eq->rightBankFloat.GetBandGain(4), 1.5f);
    eq->bandSelector.SetValue(2);
    eq->isolate.UserMouseDown(1, 0, 0, 0);
    for (int b = 0; b < 6; ++b) EXPECT_EQ(eq->bandSlides[b].Value(), b == 2 ? 1.0 : 0.0) << b;
    // A right click returns a band to unity.
    eq->bandSlides[3].UserMouseUp(2, 0, 0, 0);
    EXPECT_EQ(eq->bandSlides[3].Value(), 1.0);
}

TEST_F(EqualizerTest, DirectSoundModeDrawsAStaircaseAtTwelveBands)
{
    eq->SetDirectSoundMode();
    eq->ChangeBandCount(12, true);
    for (int b = 0; b < 12; ++b) eq->bandSlides[b].SetValue(0.04 * (b + 1));
    eq->UpdateResponsePlot();
    for (int i = 0; i < 150; ++i) {
        const int k = std::min(i / 12, 11);
        EXPECT_NEAR(eq->ResponseCurve()[i], 0.04 * (k + 1) * 192.66, 1e-3) << i;
    }
    eq->bandSlides[0].SetValue(0.5);
    EXPECT_NEAR(eq->ResponseCurve()[0], 96.33, 1e-3);
}

TEST_F(EqualizerTest, DrawnCurveIsTheBanksOwnResponse)
{
    for (int integerPath : {0, 1}) {
        g_eqIntegerPath[0] = integerPath;
        eq->ChangeBandCount(6, true);
        eq->bandSlides[1].SetValue(0.3);
        eq->bandSlides[4].SetValue(1.7);
        const float* total = integerPath ? eq->leftBank16.GetTotalResponse() : eq->leftBankFloat.GetTotalResponse();
        const auto& drawn = eq->responseGraph.Plot(13).Data();
        ASSERT_EQ(drawn.size(), 150u);
        for (int i = 0; i < 150; ++i) {
            EXPECT_FLOAT_EQ(eq->ResponseCurve()[i], total[i]);
            EXPECT_FLOAT_EQ(static_cast<float>(drawn[i]), total[i]);
        }
        // Each band's plot is its response times its gain.
        float r[150];
        (integerPath ? eq->leftBank16.GetBandResponse(4, r) : eq->leftBankFloat.GetBandResponse(4, r));
        EXPECT_NEAR(eq->responseGraph.Plot(5).Data()[70], r[70] * 1.7, 1e-3);
    }
}

TEST_F(EqualizerTest, UpperEdgeDraggedBelowTheLowerSnapsOntoIt)
{
    eq->ChangeBandCount(6, true);
    eq->bandSelector.SetValue(2);
    const double lower = eq->responseGraph.Cursor(1).X();
    ASSERT_GT(eq->responseGraph.Cursor(2).X(), lower);
    eq->responseGraph.UserMoveCursor(2, lower - 10, 0);
    EXPECT_EQ(eq->responseGraph.Cursor(2).X(), lower);
    // The edge applied is the snapped one, in every bank.
    const double f = eq->leftBankFloat.GetAxisStart() * std::pow(eq->leftBankFloat.GetAxisRatio(), lower);
    EXPECT_NEAR(eq->leftBank16.GetBandEdgeHz(2, 1), f, 1e-6 * f);
    EXPECT_NEAR(eq->rightBankFloat.GetBandEdgeHz(2, 1), f, 1e-6 * f);
    // A move that keeps the order moves the edge there.
    eq->responseGraph.UserMoveCursor(2, lower + 20, 0);
    EXPECT_EQ(eq->responseGraph.Cursor(2).X(), lower + 20);
}

}  // namespace
