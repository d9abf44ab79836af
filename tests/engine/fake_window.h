#pragma once
// A stand-in for the window layer in engine tests: handles whose messages go
// to a test's handler, called on the sending thread. Include in one test
// source only.

#include "platform/window/window.h"

#include <functional>
#include <map>
#include <mutex>

namespace fake_window {

using Handler = std::function<platform::LRESULT(platform::UINT, platform::WPARAM, platform::LPARAM,
                                                bool posted)>;

inline std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}
inline std::map<platform::HWND, Handler>& Windows()
{
    static std::map<platform::HWND, Handler> windows;
    return windows;
}

inline platform::HWND Create(Handler handler)
{
    static int next = 1;
    std::lock_guard lock(Lock());
    auto hWnd = reinterpret_cast<platform::HWND>(static_cast<std::uintptr_t>(0x1000 + next++));
    Windows()[hWnd] = std::move(handler);
    return hWnd;
}
inline void Destroy(platform::HWND hWnd)
{
    std::lock_guard lock(Lock());
    Windows().erase(hWnd);
}
inline Handler Find(platform::HWND hWnd)
{
    std::lock_guard lock(Lock());
    auto it = Windows().find(hWnd);
    return it == Windows().end() ? Handler{} : it->second;
}

} // namespace fake_window

namespace platform {

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto handler = fake_window::Find(hWnd);
    return handler ? handler(msg, wParam, lParam, false) : 0;
}

bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto handler = fake_window::Find(hWnd);
    if (!handler)
        return false;
    // A posted handler answers 0 to refuse the post.
    return handler(msg, wParam, lParam, true) != 0;
}

bool IsWindow(HWND hWnd) { return static_cast<bool>(fake_window::Find(hWnd)); }

} // namespace platform
