/*
 * Each pass of the loop sleeps on the request event, copies the path out under the mailbox lock
 * and measures with the lock free. It then stores the answer under the lock and only after that
 * raises the ready flag. To end the thread, clear the run flag before setting the event, since the
 * flag is looked at only after a wake-up or a measurement.
 */
#include "decks/track_length.h"

#include "core/deck_globals.h"
#include "engine/audio_file.h"

CDaxLengthMailbox g_lengthMailbox[2];
platform::Interlocked g_lengthReady[2]{0, 0};
platform::Interlocked g_trackLengthRunFlag[2]{0, 0};

bool ProbeTrackLength(const std::string& path, float& seconds)
{
    CDaxAudioFile file;
    if (!file.Open(path, true))
        return false;
    seconds = static_cast<float>(file.GetDurationSeconds());
    file.Close();
    return true;
}

bool PlayingFromRemovableDrive()
{
    for (int d = 0; d < 2; ++d)
        if (g_deckPlaying[d].load() != 0 && g_deckDecoder[d].IsOnRemovableDrive())
            return true;
    return false;
}

void PlayListLengthThreadProc(int deck, platform::Event& requestEvent, const LengthProbe& probe)
{
    // The starter set the run flag before the thread existed.
    platform::InterlockedExchange(g_lengthReady[deck], 0);
    CDaxLengthMailbox& box = g_lengthMailbox[deck];
    for (;;) {
        requestEvent.Wait();
        // Tested before the mailbox is read, so a stop ends the thread without measuring the path
        // left there.
        if (g_trackLengthRunFlag[deck].load() == 0)
            break;
        if (PlayingFromRemovableDrive())
            continue;
        std::string path;
        {
            std::lock_guard<std::mutex> hold(box.lock);
            path = box.requestPath;
        }
        float seconds = 0.0f;
        const bool ok = probe ? probe(path, seconds) : ProbeTrackLength(path, seconds);
        {
            std::lock_guard<std::mutex> hold(box.lock);
            box.resultPath = path;
            box.resultOk = ok;
            box.result = ok ? seconds : -1.0f;
        }
        platform::InterlockedExchange(g_lengthReady[deck], 1);
        if (g_trackLengthRunFlag[deck].load() == 0)
            break;
    }
}
