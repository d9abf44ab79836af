#pragma once
// Screen metrics: the full-screen area and the frame, caption and icon sizes,
// from one seam. By default the full-screen area comes from the primary
// screen's available geometry (less a caption, as Win32 counts
// SM_CYFULLSCREEN); a test sets fixed metrics with SetScreenMetrics.

namespace platform {

// GetSystemMetrics indices, with the Win32 values.
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CYSMSIZE = 53;

struct ScreenMetrics {
    int fullScreenWidth = 1024;  // SM_CXFULLSCREEN
    int fullScreenHeight = 749;  // SM_CYFULLSCREEN
    int frameWidth = 4;          // SM_CXFRAME
    int frameHeight = 4;         // SM_CYFRAME
    int captionHeight = 18;      // SM_CYSIZE
    int smallCaptionHeight = 15; // SM_CYSMSIZE
    int iconWidth = 32;          // SM_CXICON
    int iconHeight = 32;         // SM_CYICON
};

// The metrics in force: the ones a test set, else the screen's. Without a
// screen (or off the user-interface thread before the screen was read) the
// defaults above, a 1024 x 768 work area.
ScreenMetrics GetScreenMetrics();
// One of the SM_* values above; 0 for any other index.
int GetSystemMetrics(int index);

// Test seam: fixed metrics until ResetScreenMetrics.
void SetScreenMetrics(const ScreenMetrics& metrics);
void ResetScreenMetrics();

} // namespace platform
