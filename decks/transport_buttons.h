#pragma once
// Enabled state and pictures of a deck's eight transport buttons: 0 eject
// (1021), 1 start/stop, 2 needle, 3 direction, 4 rewind, 5 fast forward,
// 6 previous track, 7 next track (1028).

#include "platform/controls/ni_controls.h"

class CDaxTransportButtons {
public:
    enum { kEject, kStartStop, kNeedle, kDirection, kRewind, kFastForward, kPrevious, kNext, kCount };

    CDaxTransportButtons();

    // Stores the buttons and takes each one's two state images as its
    // disabled (first) and enabled (second) pictures.
    void Init(CNiButton* eject, CNiButton* startStop, CNiButton* needle, CNiButton* direction,
              CNiButton* rewind, CNiButton* fastForward, CNiButton* previous, CNiButton* next);

    void SetEnabled(int index, bool on);
    bool IsEnabled(int index) const;

    void EnablePlayControls();
    void EnableEject() { SetEnabled(kEject, true); }
    void EnableDirection() { SetEnabled(kDirection, true); }
    void EnableStartStop() { SetEnabled(kStartStop, true); }
    void DisableAll();
    void DisableNeedle() { SetEnabled(kNeedle, false); }
    void DisableDirection() { SetEnabled(kDirection, false); }
    void DisableEject() { SetEnabled(kEject, false); }
    void DisableStartStop() { SetEnabled(kStartStop, false); }

    // Filled by the deck's set-up: the first is the needle-up picture, the
    // third the needle-down one.
    CNiPicture sparePictures[kCount];

private:
    CNiButton* m_buttons[kCount] = {};
    CNiPicture m_disabled[kCount];
    CNiPicture m_enabled[kCount];
};
