#pragma once
// The screen class chosen at start-up: small when the full-screen area is at
// most 800 pixels wide or at most 600 high.

bool IsSmallScreen(int fullScreenWidth, int fullScreenHeight);
// From the screen metrics in force (SM_CXFULLSCREEN, SM_CYFULLSCREEN).
bool ScreenIsSmall();
