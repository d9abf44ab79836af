// The mixers' layouts at several window sizes: every visible control of the
// models inside the client area and no two overlapping (the whole-program
// test checks the same on the real windows).

#include "mixers/configure.h"
#include "mixers/equalizer.h"
#include "mixers/headphones_mixer.h"
#include "mixers/main_mixer.h"
#include "platform/window/screen_metrics.h"
#include "engine/notification_waiters.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Returns one text naming each control outside the client area and each overlapping pair, so an
// empty string means the layout holds and a failure prints the ids and rectangles at fault.
// Touching edges are allowed, because the comparisons are strict: a control at x 0 with width 10
// does not overlap one starting at x 10.
std::string Overlaps(const std::vector<platform::Control*>& controls, int clientWidth, int clientHeight)
{
    std::ostringstream out;
    std::vector<const platform::Control*> shown;
    // Controls without width or height are left out with the invisible ones, since a layout may
    // hide a control by giving it no size.
    for (const platform::Control* c : controls)
        if (c->IsVisible() && c->Geometry().width > 0 && c->Geometry().height > 0)
            shown.push_back(c);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const platform::Rect& a = shown[i]->Geometry();
        if (a.x < 0 || a.y < 0 || a.x + a.width > clientWidth || a.y + a.height > clientHeight)
            out << shown[i]->Id() << " outside; ";
        // Starting at i + 1 compares each pair once and no control with itself.
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const platform::Rect& b = shown[j]->Geometry();
            if (a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
                out << shown[i]->Id() << " (" << a.x << "," << a.y << " " << a.width << "x" << a.height << ") / "
                    << shown[j]->Id() << " (" << b.x << "," << b.y << " " << b.width << "x" << b.height << "); ";
        }
    }
    return out.str();
}

TEST(MixerLayoutTest, ControlsApartAndInsideAtManySizes)
{
    platform::SetScreenMetrics(platform::ScreenMetrics{});
    // Read back so that the client sizes computed below use the same frame and caption sizes as
    // the mixers.
    const platform::ScreenMetrics m = platform::GetScreenMetrics();
    CDaxHeadphonesMixer phones;
    CDaxMainMixer mixer;
    phones.SetUpWindow(mixer.Handle());
    mixer.Init(nullptr, nullptr, &phones);
    for (int small = 0; small < 2; ++small) {
        mixer.SetUpToolTipsAndLayout(small);
        // 29 widths and 22 heights, up to 1286 x 1061, make 638 sizes for each screen class. The
        // odd steps bring out many different roundings of the control positions.
        for (int width = 250; width <= 1300; width += 37) {
            for (int height = 200; height <= 1100; height += 41) {
                SCOPED_TRACE(testing::Message() << (small ? "small " : "large ") << width << "x" << height);
                const LayoutRect window{0, 0, width, height};
                // The layouts take the outer window rectangle, while the controls lie in the
                // client area, so the frame comes off on both sides. The main mixer loses a full
                // caption in height, the headphones mixer a small one.
                const int cw = width - 2 * m.frameWidth;
                mixer.Layout().RepositionAll(window);
                EXPECT_EQ(Overlaps(mixer.All(), cw, height - 2 * m.frameHeight - m.captionHeight), "");
                phones.Layout().RepositionAll(window);
                EXPECT_EQ(Overlaps(phones.All(), cw, height - 2 * m.frameHeight - m.smallCaptionHeight), "");
                // Stops at the first bad size, which the trace names, instead of repeating it for
                // hundreds of others. The jump still passes through the clean-up at the end.
                if (HasFailure())
                    goto done;
            }
        }
    }
done:
    mixer.KillAllTimers();
    platform::ResetScreenMetrics();
    EXPECT_TRUE(StopAllNotificationWaiters(std::chrono::milliseconds(2000)));
}

TEST(MixerLayoutTest, EqualizerAndConfigurationApartAndInsideAtManySizes)
{
    platform::SetScreenMetrics(platform::ScreenMetrics{});
    const platform::ScreenMetrics m = platform::GetScreenMetrics();
    CDaxConfigure configure;
    configure.SetUpToolTips(nullptr);
    CDaxEqualizer eq;
    eq.SetUpWindow(0, nullptr);
    // Mode 0 is the DirectSound equalizer, any other value the program's own. The band counts run
    // from 2 to 12, as the number of bands decides how many controls share the width.
    struct Shape {
        int mode, bands;
    };
    for (const Shape shape : {Shape{1, 3}, Shape{1, 12}, Shape{0, 6}, Shape{1, 2}}) {
        if (shape.mode == 0)
            eq.SetDirectSoundMode();
        else
            eq.SetOwnEqualizerMode();
        // The mode is chosen first, so the count applies to the equalizer just switched to.
        eq.ChangeBandCount(shape.bands, true);
        for (int width = 300; width <= 1300; width += 37) {
            for (int height = 220; height <= 1100; height += 41) {
                SCOPED_TRACE(testing::Message() << "mode " << shape.mode << ", " << shape.bands << " bands, " << width
                                                << "x" << height);
                const LayoutRect window{0, 0, width, height};
                const int cw = width - 2 * m.frameWidth;
                // Both windows have small captions, so one client height serves for the two
                // checks.
                const int ch = height - 2 * m.frameHeight - m.smallCaptionHeight;
                eq.Layout().RepositionAll(window);
                EXPECT_EQ(Overlaps(eq.All(), cw, ch), "");
                configure.Layout().RepositionAll(window);
                EXPECT_EQ(Overlaps(configure.All(), cw, ch), "");
                if (HasFailure())
                    goto done;
            }
        }
    }
done:
    platform::ResetScreenMetrics();
}

} // namespace
