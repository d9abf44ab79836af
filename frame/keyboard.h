#pragma once
// CDaxKeyboard: the one keyboard device (non-exclusive, foreground), bound to
// the window that was activated last. Without a device every operation does
// nothing and no key reads as held.

#include "platform/sound/result.h"
#include "platform/window/window.h"

namespace platform { class KeyboardState; }

class CDaxKeyboard {
public:
    // Creates the device on the program's key events and binds it to window.
    // Called once by start-up with the root dialog.
    platform::HRESULT Open(platform::HWND window);
    // Binds the device to window; CO_E_NOTINITIALIZED without a device.
    platform::HRESULT SetWindow(platform::HWND window);
    // The held keys as their characters (the poll thread's list order), with
    // their count; empty while the bound window is not active. Runs on the
    // keyboard poll thread.
    const char* GetHeldKeys(int& count);
    // Left or right Control / Shift held; false without a device or while the
    // bound window is not active. Asked when a key handler runs: in the
    // handler of a forwarded press or release they answer for the moment
    // that key arrived (a Ctrl let go while the key waited still counts),
    // elsewhere (a held key's step) for now.
    bool IsCtrlDown() const;
    bool IsShiftDown() const;

    bool HasDevice() const { return m_device != nullptr; }

private:
    // Set once by Open before any reader thread starts.
    platform::KeyboardState* m_device = nullptr;
    char m_heldKeys[33] = {};
};

extern CDaxKeyboard g_keyboard;
