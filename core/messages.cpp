#include "core/messages.h"

#include <thread>

const char* AppMessageName(platform::UINT msg)
{
    switch (msg) {
    case WM_APP_RECREATE_MAIN_OUTPUT: return "WM_APP_RECREATE_MAIN_OUTPUT";
    case WM_APP_EVENT_SIGNALLED: return "WM_APP_EVENT_SIGNALLED";
    case WM_APP_EQ_NUMBER_TYPE: return "WM_APP_EQ_NUMBER_TYPE";
    case WM_APP_EQ_ENGINE: return "WM_APP_EQ_ENGINE";
    case WM_APP_GRAPH_NUMBER_TYPE: return "WM_APP_GRAPH_NUMBER_TYPE";
    case WM_APP_DECK_BUFFER_SWAP: return "WM_APP_DECK_BUFFER_SWAP";
    case WM_APP_WINDOW_CLOSED: return "WM_APP_WINDOW_CLOSED";
    case WM_APP_OPEN_SECOND_BUFFER: return "WM_APP_OPEN_SECOND_BUFFER";
    case WM_APP_DECK_RECONFIGURED: return "WM_APP_DECK_RECONFIGURED";
    case WM_APP_DIAG_REFRESH: return "WM_APP_DIAG_REFRESH";
    case WM_APP_DECK_BALANCE: return "WM_APP_DECK_BALANCE";
    case WM_APP_SELECT_CD_DRIVE: return "WM_APP_SELECT_CD_DRIVE";
    case WM_APP_DECK_EFFECT: return "WM_APP_DECK_EFFECT";
    case WM_APP_EFFECT_PARAMETER: return "WM_APP_EFFECT_PARAMETER";
    case WM_APP_DECK_GRAPH_CURSOR: return "WM_APP_DECK_GRAPH_CURSOR";
    case WM_APP_READER_PRIMED: return "WM_APP_READER_PRIMED";
    case WM_APP_RELEASE_DECK_OUTPUT: return "WM_APP_RELEASE_DECK_OUTPUT";
    case WM_APP_PREFETCH_BLOCK_DONE: return "WM_APP_PREFETCH_BLOCK_DONE";
    case WM_APP_READER_BLOCK_DONE: return "WM_APP_READER_BLOCK_DONE";
    case WM_APP_READER_PRIORITY: return "WM_APP_READER_PRIORITY";
    case WM_APP_DIAG_DECK_VALUE: return "WM_APP_DIAG_DECK_VALUE";
    case WM_APP_READER_ENDED: return "WM_APP_READER_ENDED";
    case WM_APP_END_OF_SOURCE: return "WM_APP_END_OF_SOURCE";
    case WM_APP_LATENCY_DISPLAY: return "WM_APP_LATENCY_DISPLAY";
    case WM_APP_EQ_ACTIVATED: return "WM_APP_EQ_ACTIVATED";
    case WM_APP_EQ_BAND_LEVEL: return "WM_APP_EQ_BAND_LEVEL";
    case WM_APP_EQ_BAND_COUNT: return "WM_APP_EQ_BAND_COUNT";
    case WM_APP_EQ_ENABLE: return "WM_APP_EQ_ENABLE";
    case WM_APP_SHUTDOWN: return "WM_APP_SHUTDOWN";
    case WM_APP_SEARCH: return "WM_APP_SEARCH";
    case WM_APP_KEY_HELD: return "WM_APP_KEY_HELD";
    case WM_APP_KEY_DOWN: return "WM_APP_KEY_DOWN";
    case WM_APP_KEY_UP: return "WM_APP_KEY_UP";
    case WM_APP_GRAPH_DBLCLICK: return "WM_APP_GRAPH_DBLCLICK";
    case WM_APP_MINIMISE_ALL: return "WM_APP_MINIMISE_ALL";
    case WM_APP_OUTPUT_DEVICE: return "WM_APP_OUTPUT_DEVICE";
    case WM_APP_DECK_PLAY: return "WM_APP_DECK_PLAY";
    case WM_APP_DECK_REVERSE_PLAY: return "WM_APP_DECK_REVERSE_PLAY";
    case WM_APP_NEEDLE_DROPPED: return "WM_APP_NEEDLE_DROPPED";
    case WM_APP_REVERSE_STARTED: return "WM_APP_REVERSE_STARTED";
    case WM_APP_REFILL: return "WM_APP_REFILL";
    case WM_APP_REVERSE_REFILL: return "WM_APP_REVERSE_REFILL";
    case WM_APP_SECOND_BUFFER_NOTIFY: return "WM_APP_SECOND_BUFFER_NOTIFY";
    case WM_APP_LOAD_SELECTED: return "WM_APP_LOAD_SELECTED";
    case WM_APP_PREFILL: return "WM_APP_PREFILL";
    case WM_APP_RESTORE_ALL: return "WM_APP_RESTORE_ALL";
    case WM_APP_FILL_CD_DRIVE_LIST: return "WM_APP_FILL_CD_DRIVE_LIST";
    case WM_APP_3D_SOUND_POSITION: return "WM_APP_3D_SOUND_POSITION";
    case WM_APP_SET_DECK_POSITION: return "WM_APP_SET_DECK_POSITION";
    case WM_APP_CONTEXT_HELP_STYLE: return "WM_APP_CONTEXT_HELP_STYLE";
    case WM_APP_TURNTABLE_SPEED: return "WM_APP_TURNTABLE_SPEED";
    case WM_APP_GRAPHS_THREAD: return "WM_APP_GRAPHS_THREAD";
    case WM_APP_SET_DECK_FREQUENCY: return "WM_APP_SET_DECK_FREQUENCY";
    case WM_APP_DECK_RATE: return "WM_APP_DECK_RATE";
    case WM_APP_TITLE_BARS: return "WM_APP_TITLE_BARS";
    case WM_APP_SECOND_BUFFER_SEEK: return "WM_APP_SECOND_BUFFER_SEEK";
    case WM_APP_NEEDLE_LIFTED: return "WM_APP_NEEDLE_LIFTED";
    case WM_APP_REVERSE_STOPPED: return "WM_APP_REVERSE_STOPPED";
    case WM_APP_HEARTBEAT: return "WM_APP_HEARTBEAT";
    case WM_APP_DECK_INFO_TICK: return "WM_APP_DECK_INFO_TICK";
    case WM_APP_UPDATE_GRAPHS_AND_METERS: return "WM_APP_UPDATE_GRAPHS_AND_METERS";
    case WM_APP_LIST_CHANGED: return "WM_APP_LIST_CHANGED";
    case WM_APP_REFRESH_TRACK_TEXT: return "WM_APP_REFRESH_TRACK_TEXT";
    case WM_APP_EQ_LATENCY_SHOWN: return "WM_APP_EQ_LATENCY_SHOWN";
    default: return "";
    }
}

bool PostMessageUntilDone(platform::HWND hWnd, platform::UINT msg, platform::WPARAM wParam,
                          platform::LPARAM lParam, const std::function<bool()>& keepTrying)
{
    for (;;) {
        if (platform::PostMessage(hWnd, msg, wParam, lParam))
            return true;
        if (!platform::IsWindow(hWnd))
            return false;
        if (keepTrying && !keepTrying())
            return false;
        std::this_thread::yield();
    }
}
