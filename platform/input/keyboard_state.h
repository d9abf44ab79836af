#pragma once
// The keyboard as DirectInput shows it: a 256-entry key state table indexed
// by DirectInput key codes (DIK_*), non-exclusive and foreground.
//
// The table is filled from the key events of the program's own windows (from
// the native scan code where the windowing system gives one, else from the
// Qt key) and cleared when the program loses the focus. Its state can be read
// only while the window last bound is the active window; an auto-repeated
// release is dropped, so a held key stays down.
//
// A program window may also forward its keys: its key presses and releases
// (and its children's) are posted to one key target as virtual-key messages,
// with the key data, and go no further; and a window may bind the keyboard
// to itself when it becomes active. The virtual-key code comes from the
// physical key, whatever the modifiers make of it (Shift+1 is still "1").
// An auto-repeat burst forwards one press and one release, and losing the
// focus forwards the release of every key still down.
//
// Two readings, as Win32 has GetAsyncKeyState and GetKeyState: ReadState is
// the state now; ReadMessageState, while the handler of a forwarded key runs,
// the state as that key's event left it. A busy interface thread handles a
// forwarded key late, when a quick Ctrl+S may already have let go of Ctrl.
//
// Events arrive on the user-interface thread; ReadState may be called from
// any thread (the keyboard poll thread reads it).

#include "platform/window/window.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class QWidget;
class QKeyEvent;

namespace platform {

// DirectInput key codes the program names.
constexpr int DIK_ESCAPE = 0x01;
constexpr int DIK_1 = 0x02;
constexpr int DIK_0 = 0x0B;
constexpr int DIK_Q = 0x10;
constexpr int DIK_P = 0x19;
constexpr int DIK_LCONTROL = 0x1D;
constexpr int DIK_A = 0x1E;
constexpr int DIK_SEMICOLON = 0x27;
constexpr int DIK_LSHIFT = 0x2A;
constexpr int DIK_Z = 0x2C;
constexpr int DIK_COMMA = 0x33;
constexpr int DIK_PERIOD = 0x34;
constexpr int DIK_SLASH = 0x35;
constexpr int DIK_RSHIFT = 0x36;
constexpr int DIK_RCONTROL = 0x9D;
constexpr int DIK_DIVIDE = 0xB5;
constexpr int DIK_PRIOR = 0xC9;  // Page Up
constexpr int DIK_NEXT = 0xD1;   // Page Down

class KeyboardState {
public:
    static KeyboardState& Instance();

    // Starts listening to the program's key and activation events. False
    // when there is no application object to listen to (no device then).
    // User-interface thread.
    bool Attach();
    bool Attached() const { return m_attached.load(); }

    // Makes window the one whose activation allows reading (DirectInput's
    // cooperative level). User-interface thread.
    void Bind(HWND window);
    HWND BoundWindow() const { return m_bound.load(); }

    // Tells which Qt window shows a handle, so activation can be checked for
    // it. A bound handle without a widget counts as active while the program
    // itself is. User-interface thread.
    void RegisterWindow(HWND window, QWidget* widget);
    struct KeyWindow {
        // Its keys are posted to the key target and go no further.
        bool forwardsKeys = false;
        // Its activation binds the keyboard to it (the activation handler).
        bool bindsOnActivate = false;
        // While one of its text fields has the focus, keys go to the field
        // (only the release of a key forwarded as down is still forwarded).
        bool textFieldsKeepKeys = false;
    };
    void RegisterWindow(HWND window, QWidget* widget, KeyWindow options);
    void UnregisterWindow(HWND window);
    // Gives the keyboard focus to a registered window's widget; false when
    // the window is not registered.
    bool Focus(HWND window);

    // Where forwarded keys go, and the messages of a press and a release.
    // User-interface thread.
    void SetKeyTarget(HWND target, UINT downMessage, UINT upMessage);
    // Called when a window that binds on activation becomes active.
    void SetActivationHandler(std::function<void(HWND)> handler);

    // Copies the table as it is now; false (nothing copied) while the bound
    // window is not active. Any thread.
    bool ReadState(std::array<std::uint8_t, 256>& state) const;
    // In the handler of a message posted with the key state (a forwarded key
    // press or release), the table as it was when the key event arrived,
    // false when it could not be read then; elsewhere the same as ReadState.
    bool ReadMessageState(std::array<std::uint8_t, 256>& state) const;
    // Posts a key message that carries the table as it is now (as
    // ReadState would read it), for ReadMessageState in its handler.
    // User-interface thread.
    bool PostKeyMessage(HWND target, UINT msg, WPARAM virtualKey, LPARAM keyData) const;

    // Key code for a key event, 0 for a key without one. Exposed for tests.
    static int KeyCodeFor(const QKeyEvent& event);
    // Key code for a Linux input (evdev) key code, 0 when none.
    static int KeyCodeForEvdev(unsigned evdevCode);
    // Key code for a Qt key; keypad tells the numeric keypad's keys apart.
    static int KeyCodeForQtKey(int qtKey, bool keypad);
    // Virtual-key code of a key code (the US layout's), 0 when none.
    static int VirtualKeyFor(int keyCode);
    // Win32 key data of a first press or a release of a key code.
    static LPARAM KeyDataFor(int keyCode, bool down);

    // Test seams.
    void Clear();
    void SetKey(int code, bool down);
    // Recomputes whether the bound window is active (after activation changes).
    void RefreshActive();

private:
    KeyboardState() = default;
    class Filter;
    friend class Filter;
    void OnKey(const QKeyEvent& event, bool down);
    // True when the event belongs to a forwarding window (it is then taken).
    bool Forward(QWidget* widget, const QKeyEvent& event, bool down);
    // Forwards the release of every key forwarded as down and not released.
    void ReleaseForwardedKeys();
    void OnWindowActivated(QWidget* widget);

    HWND m_keyTarget = nullptr;
    UINT m_downMessage = 0;
    UINT m_upMessage = 0;
    std::function<void(HWND)> m_onActivate;
    // Virtual keys forwarded as down (user-interface thread only).
    std::array<bool, 256> m_forwardedDown{};

    std::array<std::atomic<std::uint8_t>, 256> m_keys{};
    std::atomic<bool> m_attached{false};
    std::atomic<HWND> m_bound{nullptr};
    std::atomic<bool> m_boundActive{false};
    Filter* m_filter = nullptr;
};

} // namespace platform
