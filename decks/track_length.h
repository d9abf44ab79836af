#pragma once
// Each deck's track-length thread and the mailbox it shares with the play
// list window. The window puts a path in the mailbox and sets the request
// event; the thread measures that file and answers with the path it measured,
// so that a late or failed answer can only ever reach the entry of that file.

#include "platform/thread/thread.h"

#include <functional>
#include <mutex>
#include <string>

// Measures one file: true with its length in seconds, false when it cannot be
// opened. The default opens it quietly with a temporary decoder.
using LengthProbe = std::function<bool(const std::string& path, float& seconds)>;
bool ProbeTrackLength(const std::string& path, float& seconds);

struct CDaxLengthMailbox {
    std::mutex lock;
    std::string requestPath;
    // The last answer: the path it is for, whether the file opened, its length.
    std::string resultPath;
    bool resultOk = false;
    float result = 0.0f;
};

extern CDaxLengthMailbox g_lengthMailbox[2];
// 1 when an answer waits to be collected; changed by interlocked exchange.
extern platform::Interlocked g_lengthReady[2];
extern platform::Interlocked g_trackLengthRunFlag[2];

// The thread body of deck d; it waits on requestEvent until runFlag is 0.
void PlayListLengthThreadProc(int deck, platform::Event& requestEvent, const LengthProbe& probe);
// True when a playing deck reads from a CD-ROM or removable drive; requests
// are dropped meanwhile so that measuring never competes for the drive.
bool PlayingFromRemovableDrive();
