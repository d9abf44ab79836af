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
// Events arrive on the user-interface thread; ReadState may be called from
// any thread (the keyboard poll thread reads it).

#include "platform/window/window.h"

#include <array>
#include <atomic>
#include <cstdint>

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
    void UnregisterWindow(HWND window);
    // Gives the keyboard focus to a registered window's widget; false when
    // the window is not registered.
    bool Focus(HWND window);

    // Copies the table; false (nothing copied) while the bound window is not
    // active. Any thread.
    bool ReadState(std::array<std::uint8_t, 256>& state) const;

    // Key code for a key event, 0 for a key without one. Exposed for tests.
    static int KeyCodeFor(const QKeyEvent& event);
    // Key code for a Linux input (evdev) key code, 0 when none.
    static int KeyCodeForEvdev(unsigned evdevCode);
    // Key code for a Qt key; keypad tells the numeric keypad's keys apart.
    static int KeyCodeForQtKey(int qtKey, bool keypad);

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

    std::array<std::atomic<std::uint8_t>, 256> m_keys{};
    std::atomic<bool> m_attached{false};
    std::atomic<HWND> m_bound{nullptr};
    std::atomic<bool> m_boundActive{false};
    Filter* m_filter = nullptr;
};

} // namespace platform
