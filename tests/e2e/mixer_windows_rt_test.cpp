// The whole program on its own virtual screens of 1280 x 1024 and 800 x 600:
// both mixers open laid out, every visible control lies inside its window
// and no two overlap, read from the real X windows (each control is a native
// window here), at start and after the windows are resized. Screenshots go
// to build/test-output/e2e/.

#include "tests/support/program_run.h"
#include "tests/support/screenshot.h"
#include "tests/support/x_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using program_run::ReadFile;
using x_windows::HaveTool;
using Display = x_windows::Display;

// Position and size of one X window as xwininfo reports them. x and y count from the parent
// window's corner, so a control's values can be compared directly with the size of the mixer that
// holds it.
struct XRect {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

// Geometry of a window and its map state, from xwininfo.
std::optional<XRect> WindowInfo(const Display& display, const std::string& id, bool* viewable)
{
    // For a window that no longer exists, the error text is thrown away and none of the labels
    // below are found, so the result is nullopt.
    const std::string info = display.Run("xwininfo -id " + id + " 2>/dev/null");
    XRect r;
    r.id = id;
    // "  Label: number" lines.
    const auto field = [&](const std::string& label) -> std::optional<int> {
        // The two leading spaces and the colon are part of the match, and they are the 3 added to
        // the label's length below: for "Width" the number is read from 8 characters past the
        // match. stoi skips the blanks before the digits.
        const std::size_t at = info.find("  " + label + ":");
        if (at == std::string::npos)
            return std::nullopt;
        // stoi throws when no number follows or it doesn't fit an int; either counts as a missing
        // field.
        try {
            return std::stoi(info.substr(at + label.size() + 3));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const auto x = field("Relative upper-left X"), y = field("Relative upper-left Y"), w = field("Width"),
               h = field("Height");
    if (!x || !y || !w || !h)
        return std::nullopt;
    r.x = *x;
    r.y = *y;
    r.width = *w;
    r.height = *h;
    // Written only once all four numbers were read, so a caller must give its flag a value
    // beforehand. X calls a window viewable when it and all its ancestors are mapped.
    if (viewable)
        *viewable = info.find("Map State: IsViewable") != std::string::npos;
    return r;
}

// Ids of the direct children only, not of deeper descendants; empty when the window has none or is
// gone.
std::vector<std::string> Children(const Display& display, const std::string& id)
{
    std::vector<std::string> ids;
    std::istringstream lines(display.Run("xwininfo -children -id " + id + " 2>/dev/null"));
    std::string line;
    bool inList = false;
    while (std::getline(lines, line)) {
        // The heading, such as "3 children:", opens the list. The root and parent ids printed
        // before it are on lines that don't begin with 0x, so they are never taken for children.
        if (line.find("child") != std::string::npos && line.find(':') != std::string::npos) {
            inList = true;
            continue;
        }
        const std::size_t start = line.find_first_not_of(' ');
        if (inList && start != std::string::npos && line.compare(start, 2, "0x") == 0)
            ids.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return ids;
}

// The title goes into a regular expression anchored at both ends, so a longer title that merely
// contains it doesn't match. Gives the first visible match, or an empty string when there is none
// at this moment; it doesn't wait.
std::string FindWindow(const Display& display, pid_t pid, const std::string& title)
{
    const std::string out = display.Run("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                                        title + "$' 2>/dev/null | head -n1");
    if (out.empty())
        return {};
    // xdotool prints ids in decimal and xwininfo lists them in hex: 29360135 becomes 0x1c00007, so
    // ids in failure messages compare at a glance.
    std::ostringstream hex;
    hex << "0x" << std::hex << std::stoul(out);
    return hex.str();
}

// Every visible control inside the window and no two overlapping.
void CheckWindow(const Display& display, const std::string& window, const std::string& label, int minimumControls)
{
    SCOPED_TRACE(label);
    const std::optional<XRect> frame = WindowInfo(display, window, nullptr);
    // Ends only this function; the calling test goes on to its next window.
    ASSERT_TRUE(frame) << "window " << window << " gone";
    std::vector<XRect> shown;
    for (const std::string& child : Children(display, window)) {
        bool viewable = false;
        const std::optional<XRect> r = WindowInfo(display, child, &viewable);
        // Hidden controls may lie anywhere, and a child that vanished since it was listed has no
        // geometry; neither is checked.
        if (r && viewable && r->width > 0 && r->height > 0)
            shown.push_back(*r);
    }
    // Without a minimum, a window with no controls would pass both loops below.
    EXPECT_GE(static_cast<int>(shown.size()), minimumControls)
        << display.Run("xwininfo -children -id " + window + " 2>&1");
    for (const XRect& r : shown) {
        // Touching the edge is allowed: in a window 800 wide, a control 100 wide passes at x 700
        // and fails at 701.
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= frame->width && r.y + r.height <= frame->height)
            << r.id << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height << " outside "
            << frame->width << "x" << frame->height;
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const XRect& a = shown[i];
            const XRect& b = shown[j];
            // Strict comparisons let neighbours share an edge: with a at 0 and 50 wide and b at
            // 50, b.x < a.x + a.width is 50 < 50, so they don't overlap.
            const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                                 b.y < a.y + a.height;
            EXPECT_FALSE(overlap) << a.id << " (" << a.x << "," << a.y << " " << a.width << "x" << a.height
                                  << ") overlaps " << b.id << " (" << b.x << "," << b.y << " " << b.width << "x"
                                  << b.height << ")";
        }
    }
}

bool Screenshot(const Display& display, int width, int height, const fs::path& file)
{
    return screenshot::Save(display, x_windows::Geometry{0, 0, width, height}, file);
}

// The parameter is the virtual screen's width and height.
class MixerWindowsTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(MixerWindowsTest, ControlsInsideTheirWindowsAndApartAtStartAndAfterResize)
{
    const auto [width, height] = GetParam();
    if (!fs::exists(program_run::Binary()))
        GTEST_SKIP() << "no program at " << program_run::Binary();
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool", "ffmpeg"})
        if (!HaveTool(tool))
            GTEST_SKIP() << "no " << tool;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const fs::path folder = program_run::TempFolder("mixers-" + size);

    x_windows::PrivateDisplay screen(width, height, folder);
    ASSERT_FALSE(screen.Name().empty()) << ReadFile(folder / "xvfb.log");
    const Display display = screen.On();
    const fs::path report = folder / "report";
    program_run::Changes changes = program_run::PrivateFolders(folder, false);
    changes["QT_QPA_PLATFORM"] = std::nullopt;
    changes["DISPLAY"] = display.Name();
    // Makes Qt give every widget its own X window; otherwise xwininfo would not see the controls
    // as children.
    changes["QT_USE_NATIVE_WINDOWS"] = "1";
    changes["TENVO_STARTUP_REPORT"] = report.string();
    pid_t program = -1;
    const program_run::Startup startup =
        program_run::StartAndWaitForStartup(program, changes, folder / "stderr", report, 20s, 10ms);
    ASSERT_GT(program, 0);
    ASSERT_EQ(startup, program_run::Startup::Complete) << ReadFile(folder / "stderr");
    // Start-up can be reported before the windows are mapped and laid out, and FindWindow looks
    // only once.
    std::this_thread::sleep_for(500ms);

    const std::string mixer = FindWindow(display, program, "Main Mixer");
    const std::string phones = FindWindow(display, program, "Headphones Mixer");
    // Not fatal, so if one mixer is missing the other is still checked.
    EXPECT_FALSE(mixer.empty());
    EXPECT_FALSE(phones.empty());
    EXPECT_TRUE(Screenshot(display, width, height, screenshot::OutputFolder("e2e") / ("mixers-" + size + ".png")));
    // True for 800 x 600 and false for 1280 x 1024; the small screen asks for only 25 visible
    // controls in the main mixer instead of 60.
    const bool small = width <= 800 || height <= 600;
    if (!mixer.empty())
        CheckWindow(display, mixer, "main mixer at " + size, small ? 25 : 60);
    if (!phones.empty())
        CheckWindow(display, phones, "headphones mixer at " + size, 9);

    // Bigger and then smaller than they opened.
    for (const double scale : {1.4, 0.8}) {
        for (const std::string& window : {mixer, phones}) {
            if (window.empty())
                continue;
            const std::optional<XRect> r = WindowInfo(display, window, nullptr);
            ASSERT_TRUE(r);
            display.Run("xdotool windowsize " + window + " " + std::to_string(static_cast<int>(r->width * scale)) +
                        " " + std::to_string(static_cast<int>(r->height * scale)));
        }
        // windowsize returns without waiting for the resize, so the program needs time to lay out
        // and repaint before it is measured.
        std::this_thread::sleep_for(700ms);
        // The scale times ten keeps a dot out of the name: 1.4 gives "800x600-resized-14".
        const std::string step = size + "-resized-" + std::to_string(static_cast<int>(scale * 10));
        EXPECT_TRUE(Screenshot(display, width, height, screenshot::OutputFolder("e2e") / ("mixers-" + step + ".png")));
        if (!mixer.empty())
            CheckWindow(display, mixer, "main mixer " + step, small ? 25 : 60);
        if (!phones.empty())
            CheckWindow(display, phones, "headphones mixer " + step, 9);
    }
    // Stopped before its folder is removed, since its report and error output live there.
    program_run::Stop(program, 5s);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Screens, MixerWindowsTest,
                         ::testing::Values(std::make_pair(1280, 1024), std::make_pair(800, 600)),
                         [](const auto& info) {
                             // Test name suffix, such as 1280x1024; GoogleTest accepts only
                             // letters, digits and underscores here.
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
