#pragma once
// The application messages every window, worker thread, decoder and CD reader
// talks through, with the helpers for their parameters.

#include "platform/window/window.h"

#include <bit>
#include <cstdint>
#include <functional>

constexpr platform::UINT WM_APP = 0x8000;

enum : platform::UINT {
    WM_APP_RECREATE_MAIN_OUTPUT = WM_APP + 1,
    WM_APP_EVENT_SIGNALLED = WM_APP + 2,
    WM_APP_EQ_NUMBER_TYPE = WM_APP + 3,
    WM_APP_EQ_ENGINE = WM_APP + 4,
    WM_APP_GRAPH_NUMBER_TYPE = WM_APP + 5,
    WM_APP_DECK_BUFFER_SWAP = WM_APP + 6,
    WM_APP_WINDOW_CLOSED = WM_APP + 7,
    WM_APP_OPEN_SECOND_BUFFER = WM_APP + 8,
    WM_APP_DECK_RECONFIGURED = WM_APP + 9,
    WM_APP_DIAG_REFRESH = WM_APP + 10,
    WM_APP_DECK_BALANCE = WM_APP + 11,
    WM_APP_SELECT_CD_DRIVE = WM_APP + 12,
    WM_APP_DECK_EFFECT = WM_APP + 13,
    WM_APP_EFFECT_PARAMETER = WM_APP + 14,
    WM_APP_DECK_GRAPH_CURSOR = WM_APP + 15,
    WM_APP_READER_PRIMED = WM_APP + 16,
    WM_APP_RELEASE_DECK_OUTPUT = WM_APP + 17,
    WM_APP_PREFETCH_BLOCK_DONE = WM_APP + 18,
    WM_APP_READER_BLOCK_DONE = WM_APP + 19,
    WM_APP_READER_PRIORITY = WM_APP + 20,
    WM_APP_DIAG_DECK_VALUE = WM_APP + 21,
    WM_APP_READER_ENDED = WM_APP + 22,
    WM_APP_END_OF_SOURCE = WM_APP + 24,
    WM_APP_LATENCY_DISPLAY = WM_APP + 25,
    WM_APP_EQ_ACTIVATED = WM_APP + 26,
    WM_APP_EQ_BAND_LEVEL = WM_APP + 27,
    WM_APP_EQ_BAND_COUNT = WM_APP + 28,
    WM_APP_EQ_ENABLE = WM_APP + 29,
    WM_APP_SHUTDOWN = WM_APP + 30,
    WM_APP_SEARCH = WM_APP + 31,
    WM_APP_KEY_HELD = WM_APP + 32,
    WM_APP_KEY_DOWN = WM_APP + 33,
    WM_APP_KEY_UP = WM_APP + 34,
    WM_APP_GRAPH_DBLCLICK = WM_APP + 35,
    WM_APP_MINIMISE_ALL = WM_APP + 36,
    WM_APP_OUTPUT_DEVICE = WM_APP + 37,
    WM_APP_DECK_PLAY = WM_APP + 38,
    WM_APP_DECK_REVERSE_PLAY = WM_APP + 39,
    WM_APP_NEEDLE_DROPPED = WM_APP + 40,
    WM_APP_REVERSE_STARTED = WM_APP + 41,
    WM_APP_REFILL = WM_APP + 42,
    WM_APP_REVERSE_REFILL = WM_APP + 43,
    WM_APP_SECOND_BUFFER_NOTIFY = WM_APP + 44,
    WM_APP_LOAD_SELECTED = WM_APP + 45,
    WM_APP_PREFILL = WM_APP + 46,
    WM_APP_RESTORE_ALL = WM_APP + 47,
    WM_APP_FILL_CD_DRIVE_LIST = WM_APP + 48,
    WM_APP_3D_SOUND_POSITION = WM_APP + 49,
    WM_APP_SET_DECK_POSITION = WM_APP + 50,
    WM_APP_CONTEXT_HELP_STYLE = WM_APP + 51,
    WM_APP_TURNTABLE_SPEED = WM_APP + 52,
    WM_APP_GRAPHS_THREAD = WM_APP + 53,
    WM_APP_SET_DECK_FREQUENCY = WM_APP + 54,
    WM_APP_DECK_RATE = WM_APP + 55,
    WM_APP_TITLE_BARS = WM_APP + 56,
    WM_APP_SECOND_BUFFER_SEEK = WM_APP + 57,
    WM_APP_NEEDLE_LIFTED = WM_APP + 58,
    WM_APP_REVERSE_STOPPED = WM_APP + 59,
    WM_APP_HEARTBEAT = WM_APP + 60,
    WM_APP_DECK_INFO_TICK = WM_APP + 61,
    WM_APP_UPDATE_GRAPHS_AND_METERS = WM_APP + 62,
    WM_APP_LIST_CHANGED = WM_APP + 63,
    WM_APP_REFRESH_TRACK_TEXT = WM_APP + 64,
    WM_APP_EQ_LATENCY_SHOWN = WM_APP + 65,
};
// Number 23 is not assigned.

// The first and last application message numbers in use.
constexpr platform::UINT WM_APP_FIRST = WM_APP + 1;
constexpr platform::UINT WM_APP_LAST = WM_APP + 65;

// Name of an application message ("WM_APP_REFILL"), or "" for a number that has none.
const char* AppMessageName(platform::UINT msg);

// A float travels as the bit pattern of a 32-bit float in a parameter.
inline platform::WPARAM FloatToParam(float value)
{
    return static_cast<platform::WPARAM>(std::bit_cast<std::uint32_t>(value));
}
inline float ParamToFloat(std::uintptr_t param)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(param));
}
inline platform::LPARAM FloatToLParam(float value)
{
    return static_cast<platform::LPARAM>(std::bit_cast<std::uint32_t>(value));
}
inline float LParamToFloat(platform::LPARAM param)
{
    return ParamToFloat(static_cast<std::uintptr_t>(param));
}

// WM_APP_EQ_BAND_LEVEL carries deck x 65536 + band in its first parameter.
constexpr platform::WPARAM MakeDeckBand(int deck, int band)
{
    return static_cast<platform::WPARAM>(deck) * 65536u + static_cast<platform::WPARAM>(band);
}
constexpr int DeckOfDeckBand(platform::WPARAM wParam) { return static_cast<int>(wParam / 65536u); }
constexpr int BandOfDeckBand(platform::WPARAM wParam) { return static_cast<int>(wParam % 65536u); }

// A post that must not be lost: repeated until PostMessage succeeds, yielding
// between tries. Gives up (false) when the window no longer exists or when
// keepTrying, if given, returns false.
bool PostMessageUntilDone(platform::HWND hWnd, platform::UINT msg, platform::WPARAM wParam,
                          platform::LPARAM lParam,
                          const std::function<bool()>& keepTrying = {});
