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
//    pump (PumpMessages, PumpUntil, and every Qt modal loop, so also the modal
//    dialogs run through RunModal and the message boxes of platform::Dialogs).
//  - A send to an unknown handle returns 0 at once; a send whose target is
//    destroyed while the sender waits returns 0; while messages are shut down
//    (ShutDownMessages) every cross-thread send returns 0.
//  - PostMessage queues in order; it fails only for an unknown handle. Posts
//    to a target destroyed before delivery are dropped.
//  - SetTimer(id, ms) starts or restarts timer id of the target; at most one
//    tick per timer is ever pending; KillTimer stops it.
//
// Handles are never reused within a process, so a stale handle can never
// reach a newer window. A MessageTarget is created and destroyed on the
// user-interface thread.

#include <array>
#include <chrono>
#include <cstddef>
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

    // Starts timer id, or restarts it when it runs (the interval begins anew).
    // Periods under 10 ms are raised to 10 ms, as on Win32.
    bool SetTimer(UINT id, UINT milliseconds);
    // Stops timer id; false when it was not running.
    bool KillTimer(UINT id);

private:
    HWND m_handle;
};

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsWindow(HWND hWnd);

// The keyboard as it was when a message was made. Win32 keeps the key state
// with each input message and answers GetKeyState from the message being
// handled, so a modifier let go after a key arrived still counts for that
// key however late its handler runs.
struct MessageKeyState {
    std::array<std::uint8_t, 256> keys{};
    // False when the keyboard could not be read then (keys all up).
    bool readable = false;
};
// PostMessage with the key state the message was made with.
bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, const MessageKeyState& keys);
// The key state of the posted message being handled on this thread, null
// while none is: outside every handler, on other threads, in a handler of a
// post made without one, of a cross-thread send or of a timer. A direct
// same-thread send runs inside its caller's message and sees the caller's.
const MessageKeyState* CurrentMessageKeyState();

// How long the message whose handler runs on this thread waited between its
// post or cross-thread send and the start of its handler; zero outside every
// handler and for timers. A direct same-thread send runs inside its caller's
// message and sees the caller's.
std::chrono::steady_clock::duration CurrentMessageWait();

// Serves every pending send and post once (sends first), then due timers and
// Qt's own pending events. On another thread it does nothing.
void PumpMessages();
// Pumps until done() returns true, sleeping briefly between rounds (a send
// or a post ends the nap at once); returns false when the time-out passed
// first. On another thread it only waits for done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
// True on the user-interface thread.
bool IsUiThread();

// While shut down, cross-thread sends return 0: the pending ones at once,
// new ones without queueing. Set automatically when the QApplication ends;
// the program sets it when its user-interface thread starts closing, so a
// worker can never hang in SendMessage. Same-thread sends and posts go on.
void ShutDownMessages(bool shutDown = true);
bool MessagesShutDown();

// Cross-thread sends queued and not yet taken up by the user-interface thread.
std::size_t PendingSendCount();

// Timer clock seam for tests. While the manual clock is on, timers run on it
// alone: time stands still until AdvanceManualTimerClock moves it, which then
// delivers every due tick (one per timer at most) on the calling
// (user-interface) thread. See ManualTimerClock for the scoped form.
void UseManualTimerClock(bool manual);
void AdvanceManualTimerClock(std::chrono::milliseconds step);

} // namespace platform
