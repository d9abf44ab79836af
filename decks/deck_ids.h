#pragma once
// The deck window's timer numbers and the dialog ids of its controls.

#include "platform/window/window.h"

// Deck timers, by what each tick does.
struct DeckTimer {
    enum : platform::UINT {
        kChainBlink = 1,       // progress pointer blinks while chained
        kNeedleRedrop = 2,     // drops the needle again after a reposition
        kCdEject = 3,          // the CD eject's drive re-selection
        kAutoPan = 4,          // balance follows the auto-pan oscillator
        kBeatFind = 5,         // automatic beat finding cursors
        kReaderThrottle = 6,   // suspends a busy reader while the deck is silent
        kGraphType = 7,        // applies a new graph type
        kPlotBands = 8,        // applies a new plot band count
        kCdLoad = 9,           // loads the first track after a drive change
        kSeek = 10,            // rewind and fast forward step the progress slide
        kTrackProgress = 11,   // the progress slide follows playback
        kFirstSize = 12,       // lays the window out after its first size change
        kPlatterSpin = 13,     // the platter turns with the needle up
        kTimeDisplay = 14,     // the time display follows playback
        kOpenFiles = 15,       // the file eject's open-files dialog
        kReaderResume = 16,    // resumes the reader the throttle suspended
        kTurntable = 17,       // the platter follows a touch
        kFirst = kChainBlink,
        kLast = kTurntable,
    };
};

// Dialog ids of the deck window's controls.
struct DeckControlId {
    enum : int {
        kEject = 1021,
        kStartStop = 1022,
        kNeedle = 1023,
        kDirection = 1024,
        kRewind = 1025,
        kFastForward = 1026,
        kPreviousTrack = 1027,
        kNextTrack = 1028,
        kCdErrorCorrection = 1057,
        kTempo = 1058,
        kEffectSlide1 = 1059,
        kEffectSlide2 = 1060,
        kEffectChooser = 1061,
        kBalance = 1063,
        kDriveChooser = 1069,
        kKnob2D = 1072,
        kKnob3D = 1073,
        kModeButton = 1074,
        kTrackProgress = 1075,
        kPlatterMode = 1090,
        kSpindle = 1094,
        kGraphRange = 1098,
        kTitle = 1103,
        kTrackCounter = 1104,
        kDiscBufferLight = 1105,
        kReadErrorLight = 1106,
        kFreshDataLight = 1109,
        kTempoLabel = 1112,
        kTimeDisplay = 1113,
    };
};
