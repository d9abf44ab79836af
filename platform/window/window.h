#pragma once
// Window handles, per-window message handlers, SendMessage / PostMessage,
// message pumps and numbered per-window timers.
//
// Every handle belongs to one MessageTarget, which lives on the user-interface
// thread (the thread that created the QApplication). A handle of a destroyed
// target is simply unknown.
//
//  - SendMessage from the user-interface thread calls the handler directly
//    (re-entrant). From another thread it queues the message, blocks until the
//    handler has run on the user-interface thread and returns its result.
//    Pending sends are served before posts, by the Qt event loop and by every
//    pump (PumpMessages, modal dialogs run through RunModal).
//  - A send to an unknown handle returns 0 at once.
//  - PostMessage queues in order; it fails only for an unknown handle.
//  - SetTimer(id, ms) starts or restarts timer id of the target; at most one
//    tick per timer is ever pending; KillTimer stops it.

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

using HWND = struct WindowHandleTag*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = unsigned int;

class MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    HWND Handle() const { return m_handle; }

    // Application messages (WM_APP + n) addressed to this window.
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // A tick of timer id.
    virtual void OnTimer(UINT id);

    bool SetTimer(UINT id, UINT milliseconds);
    bool KillTimer(UINT id);

private:
    HWND m_handle;
};

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsWindow(HWND hWnd);

// Serves every pending send and post once (the user-interface thread only).
void PumpMessages();
// Serves pending sends and posts until done() returns true, sleeping briefly
// between rounds; returns false when the time-out passed first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
// True on the user-interface thread.
bool IsUiThread();

} // namespace platform
