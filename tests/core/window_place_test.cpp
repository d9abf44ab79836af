// A stored window place that lies off the current screen reads as the
// window's default place; the stored one stays for a screen that has it.

#include "core/settings.h"

#include "platform/registry/registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(WindowPlace, APlaceOffTheCurrentScreenReadsAsTheDefault)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    platform::SetRegistryFolder(root.path().toStdString());
    CDaxSettings::SetFullScreenSizeSource([] { return FullScreenSize{1280, 1000}; });
    CDaxSettings s;
    const WindowRect fallback = CDaxSettings::GetDefaultWindowRect(131, 0, false, 1280, 1000);
    struct Case {
        WindowRect stored;
        bool kept;
    } cases[] = {
        {{100, 50, 600, 400}, true},
        // Partly on the screen: the user can still reach it.
        {{-300, -100, 20, 30}, true},
        {{1200, 900, 1900, 1300}, true},
        // Wholly on a second monitor to the right, or below, or left.
        {{1400, 100, 1900, 500}, false},
        {{100, 1100, 600, 1400}, false},
        {{-900, 100, -100, 500}, false},
        // Hand-edited: empty or upside down.
        {{500, 500, 500, 800}, false},
        {{600, 400, 100, 50}, false},
    };
    for (const Case& c : cases) {
        s.SetWindowRect(131, 0, false, c.stored.left, c.stored.top, c.stored.right, c.stored.bottom);
        const WindowRect read = s.GetWindowRect(131, 0, false);
        EXPECT_EQ(read == c.stored, c.kept) << c.stored.left << "," << c.stored.top;
        if (!c.kept) {
            EXPECT_TRUE(read == fallback);
            // Still stored, for the day the monitor is back.
            EXPECT_EQ(s.ReadDword(CDaxSettings::WindowRectName(131, 0, 1, false)), c.stored.left);
        }
    }
    CDaxSettings::SetFullScreenSizeSource({});
    platform::SetRegistryFolder("");
}

} // namespace
