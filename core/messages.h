#pragma once
// The application messages every window, worker thread, decoder and CD reader
// talks through, with the helpers for their parameters.

#include "platform/window/window.h"

#include <bit>
#include <cstdint>
#include <functional>

constexpr platform::UINT WM_APP = 0x8000;

// The protocol as one table: X(name, number above WM_APP, kind, wParam,
// lParam). Kind: S = SendMessage, P = PostMessage, P+ = posted until the post
// succeeds, - = nothing sends it. "deck" is 0 for deck A, 1 for deck B; a float
// travels as the bits of a 32-bit float. Number 23 is not assigned.
#define TENVO_APP_MESSAGES(X) \
    X(WM_APP_RECREATE_MAIN_OUTPUT, 1, "S", "0", "0") \
    X(WM_APP_EVENT_SIGNALLED, 2, "P", "event index 0/1", "0") \
    X(WM_APP_EQ_NUMBER_TYPE, 3, "P+", "deck", "1 integer / 0 float") \
    X(WM_APP_EQ_ENGINE, 4, "P+", "deck", "1 own FIR / 0 DirectSound") \
    X(WM_APP_GRAPH_NUMBER_TYPE, 5, "S", "1 doubles / 0", "0 / 1 integers") \
    X(WM_APP_DECK_BUFFER_SWAP, 6, "-", "deck", "1 forward / 0 reverse") \
    X(WM_APP_WINDOW_CLOSED, 7, "S", "dialog id", "deck (from a deck) or 0") \
    X(WM_APP_OPEN_SECOND_BUFFER, 8, "S", "deck", "loop size in bytes") \
    X(WM_APP_DECK_RECONFIGURED, 9, "P+", "deck", "sample rate in Hz") \
    X(WM_APP_DIAG_REFRESH, 10, "-", "deck", "0") \
    X(WM_APP_DECK_BALANCE, 11, "P+", "deck", "balance as an integer (not read)") \
    X(WM_APP_SELECT_CD_DRIVE, 12, "S", "deck", "drive index, -1 none") \
    X(WM_APP_DECK_EFFECT, 13, "S", "deck", "0") \
    X(WM_APP_EFFECT_PARAMETER, 14, "P", "deck", "parameter 1 or 2") \
    X(WM_APP_DECK_GRAPH_CURSOR, 15, "P", "deck", "range cursor 1 or 2") \
    X(WM_APP_READER_PRIMED, 16, "P+", "0", "0") \
    X(WM_APP_RELEASE_DECK_OUTPUT, 17, "-", "deck", "0") \
    X(WM_APP_PREFETCH_BLOCK_DONE, 18, "S", "0", "0") \
    X(WM_APP_READER_BLOCK_DONE, 19, "S", "0", "0") \
    X(WM_APP_READER_PRIORITY, 20, "S", "deck", "1 raised / 0 lowered") \
    X(WM_APP_DIAG_DECK_VALUE, 21, "-", "deck", "value") \
    X(WM_APP_READER_ENDED, 22, "S", "0", "0") \
    X(WM_APP_END_OF_SOURCE, 24, "S", "0", "0") \
    X(WM_APP_LATENCY_DISPLAY, 25, "S, P+", "0 before / 1 after (from a deck: deck)", "0 (from a deck: the flag)") \
    X(WM_APP_EQ_ACTIVATED, 26, "S", "flag", "0") \
    X(WM_APP_EQ_BAND_LEVEL, 27, "P", "deck x 65536 + band", "level 0..1 as float bits") \
    X(WM_APP_EQ_BAND_COUNT, 28, "S", "deck", "band count") \
    X(WM_APP_EQ_ENABLE, 29, "S", "deck", "1 on / 0 off") \
    X(WM_APP_SHUTDOWN, 30, "S", "0", "0") \
    X(WM_APP_SEARCH, 31, "P", "0", "0") \
    X(WM_APP_KEY_HELD, 32, "S", "key character", "0") \
    X(WM_APP_KEY_DOWN, 33, "P", "virtual key", "key data") \
    X(WM_APP_KEY_UP, 34, "P", "virtual key", "key data") \
    X(WM_APP_GRAPH_DBLCLICK, 35, "P", "dialog id", "control id") \
    X(WM_APP_MINIMISE_ALL, 36, "S", "0", "0") \
    X(WM_APP_OUTPUT_DEVICE, 37, "S", "0 main / 1 headphones", "device GUID pointer or 0") \
    X(WM_APP_DECK_PLAY, 38, "S", "deck", "0 stop / 1 start") \
    X(WM_APP_DECK_REVERSE_PLAY, 39, "S", "deck", "0 stop / 1 start") \
    X(WM_APP_NEEDLE_DROPPED, 40, "P+", "deck", "0") \
    X(WM_APP_REVERSE_STARTED, 41, "S", "deck", "0") \
    X(WM_APP_REFILL, 42, "S", "deck", "0") \
    X(WM_APP_REVERSE_REFILL, 43, "S", "deck", "0") \
    X(WM_APP_SECOND_BUFFER_NOTIFY, 44, "S", "deck", "0") \
    X(WM_APP_LOAD_SELECTED, 45, "P+", "0", "0") \
    X(WM_APP_PREFILL, 46, "P+", "deck", "0") \
    X(WM_APP_RESTORE_ALL, 47, "S", "-", "-") \
    X(WM_APP_FILL_CD_DRIVE_LIST, 48, "-", "deck", "0") \
    X(WM_APP_3D_SOUND_POSITION, 49, "P", "x as float bits", "y as float bits") \
    X(WM_APP_SET_DECK_POSITION, 50, "-", "deck", "block") \
    X(WM_APP_CONTEXT_HELP_STYLE, 51, "-", "1 / 0", "0") \
    X(WM_APP_TURNTABLE_SPEED, 52, "S", "deck", "block 0..119") \
    X(WM_APP_GRAPHS_THREAD, 53, "S", "1 on / 0 off", "0") \
    X(WM_APP_SET_DECK_FREQUENCY, 54, "-", "deck", "Hz") \
    X(WM_APP_DECK_RATE, 55, "P+", "deck", "playback rate in Hz") \
    X(WM_APP_TITLE_BARS, 56, "S", "1 on / 0 off", "0") \
    X(WM_APP_SECOND_BUFFER_SEEK, 57, "S", "deck", "0") \
    X(WM_APP_NEEDLE_LIFTED, 58, "P+", "deck", "0 or rate") \
    X(WM_APP_REVERSE_STOPPED, 59, "S", "deck", "0") \
    X(WM_APP_HEARTBEAT, 60, "P", "0", "0") \
    X(WM_APP_DECK_INFO_TICK, 61, "S", "deck", "0") \
    X(WM_APP_UPDATE_GRAPHS_AND_METERS, 62, "S", "0", "0") \
    X(WM_APP_LIST_CHANGED, 63, "P+", "0", "0") \
    X(WM_APP_REFRESH_TRACK_TEXT, 64, "-", "0", "0") \
    X(WM_APP_EQ_LATENCY_SHOWN, 65, "S", "deck", "flag")

enum : platform::UINT {
#define TENVO_APP_MESSAGE_ENUM(name, n, kind, wParam, lParam) name = WM_APP + n,
    TENVO_APP_MESSAGES(TENVO_APP_MESSAGE_ENUM)
#undef TENVO_APP_MESSAGE_ENUM
};

// One row of the table.
struct AppMessageInfo {
    platform::UINT msg;
    const char* name;
    const char* kind;
    const char* wParam;
    const char* lParam;
};

inline constexpr AppMessageInfo kAppMessages[] = {
#define TENVO_APP_MESSAGE_ROW(name, n, kind, wParam, lParam) {name, #name, kind, wParam, lParam},
    TENVO_APP_MESSAGES(TENVO_APP_MESSAGE_ROW)
#undef TENVO_APP_MESSAGE_ROW
};

// The first and last application message numbers in use.
constexpr platform::UINT WM_APP_FIRST = WM_APP + 1;
constexpr platform::UINT WM_APP_LAST = WM_APP + 65;

// The table's row of an application message, or null for a number that has none.
constexpr const AppMessageInfo* FindAppMessage(platform::UINT msg)
{
    for (const AppMessageInfo& row : kAppMessages)
        if (row.msg == msg)
            return &row;
    return nullptr;
}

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
