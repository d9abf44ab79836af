/*
 * Either side alone makes the screen small: 1280 by 600 is small, 801 by 601 is not.
 */
#include "frame/startup_screen.h"

#include "platform/window/screen_metrics.h"

bool IsSmallScreen(int fullScreenWidth, int fullScreenHeight)
{
    return fullScreenWidth <= 800 || fullScreenHeight <= 600;
}

bool ScreenIsSmall()
{
    return IsSmallScreen(platform::GetSystemMetrics(platform::SM_CXFULLSCREEN),
                         platform::GetSystemMetrics(platform::SM_CYFULLSCREEN));
}
