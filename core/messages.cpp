/*
 * Checks the message table at compile time, looks up message names, and retries posts that fail.
 */
#include "core/messages.h"

#include <thread>

// Each number is in the table once, in ascending order.
static_assert([] {
    platform::UINT previous = WM_APP;
    for (const AppMessageInfo& row : kAppMessages) {
        if (row.msg <= previous || row.msg > WM_APP_LAST)
            return false;
        previous = row.msg;
    }
    // Ties the two limits to the table: adding a row 66 also means raising WM_APP_LAST.
    return kAppMessages[0].msg == WM_APP_FIRST && previous == WM_APP_LAST;
}());

const char* AppMessageName(platform::UINT msg)
{
    const AppMessageInfo* row = FindAppMessage(msg);
    return row ? row->name : "";
}

bool PostMessageUntilDone(platform::HWND hWnd, platform::UINT msg, platform::WPARAM wParam,
                          platform::LPARAM lParam, const std::function<bool()>& keepTrying)
{
    for (;;) {
        if (platform::PostMessage(hWnd, msg, wParam, lParam))
            return true;
        if (!platform::IsWindow(hWnd))
            return false;
        // Asked only after a failed post to a living window; without it, the loop runs until the
        // post succeeds or the window goes.
        if (keepTrying && !keepTrying())
            return false;
        std::this_thread::yield();
    }
}
