/*
 * Keeps a table of held keys, indexed by DirectInput code, from the key events Qt delivers to the
 * application. A Filter installed by Attach updates the table first and then, for registered
 * windows that ask for it, can post the key as a message to a target, together with a copy of the
 * table. Readers get the table only while attached and while the bound window is active, which
 * RefreshActive works out and stores in an atomic flag. Losing the focus empties the table and
 * posts releases for the keys still marked as forwarded.
 */
#include "platform/input/keyboard_state.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <map>
#include <mutex>

namespace platform {

namespace {

// Linux input key codes past the block (1..88) that equals the PC scan codes
// and so the DirectInput codes.
struct EvdevKey {
    unsigned evdev;
    int dik;
};
// Codes missing here give 0 from KeyCodeForEvdev, and KeyCodeFor then goes on to the Qt key.
constexpr EvdevKey kExtendedEvdevKeys[] = {
    {96, 0x9C},   // keypad Enter
    {97, 0x9D},   // right Control
    {98, 0xB5},   // keypad divide
    {99, 0xB7},   // Print Screen
    {100, 0xB8},  // right Alt
    {102, 0xC7},  // Home
    {103, 0xC8},  // Up
    {104, 0xC9},  // Page Up
    {105, 0xCB},  // Left
    {106, 0xCD},  // Right
    {107, 0xCF},  // End
    {108, 0xD0},  // Down
    {109, 0xD1},  // Page Down
    {110, 0xD2},  // Insert
    {111, 0xD3},  // Delete
    {117, 0x8D},  // keypad equals
    {119, 0xC5},  // Pause
    {125, 0xDB},  // left Windows
    {126, 0xDC},  // right Windows
    {127, 0xDD},  // menu
};

// Qt keys to DirectInput codes, for events without a native scan code.
struct QtKey {
    int qt;
    int dik;
};
// Searched in order, first match wins. Several Qt keys may lead to one code: Key_1 and Key_Exclam
// both give 0x02, so a release after Shift has changed still clears the entry set by the press.
constexpr QtKey kQtKeys[] = {
    {Qt::Key_Escape, 0x01},     {Qt::Key_1, 0x02},          {Qt::Key_2, 0x03},
    {Qt::Key_3, 0x04},          {Qt::Key_4, 0x05},          {Qt::Key_5, 0x06},
    {Qt::Key_6, 0x07},          {Qt::Key_7, 0x08},          {Qt::Key_8, 0x09},
    {Qt::Key_9, 0x0A},          {Qt::Key_0, 0x0B},          {Qt::Key_Minus, 0x0C},
    {Qt::Key_Equal, 0x0D},      {Qt::Key_Backspace, 0x0E},  {Qt::Key_Tab, 0x0F},
    {Qt::Key_Q, 0x10},          {Qt::Key_W, 0x11},          {Qt::Key_E, 0x12},
    {Qt::Key_R, 0x13},          {Qt::Key_T, 0x14},          {Qt::Key_Y, 0x15},
    {Qt::Key_U, 0x16},          {Qt::Key_I, 0x17},          {Qt::Key_O, 0x18},
    {Qt::Key_P, 0x19},          {Qt::Key_BracketLeft, 0x1A}, {Qt::Key_BracketRight, 0x1B},
    {Qt::Key_Return, 0x1C},     {Qt::Key_Control, 0x1D},    {Qt::Key_A, 0x1E},
    {Qt::Key_S, 0x1F},          {Qt::Key_D, 0x20},          {Qt::Key_F, 0x21},
    {Qt::Key_G, 0x22},          {Qt::Key_H, 0x23},          {Qt::Key_J, 0x24},
    {Qt::Key_K, 0x25},          {Qt::Key_L, 0x26},          {Qt::Key_Semicolon, 0x27},
    {Qt::Key_Colon, 0x27},      {Qt::Key_Apostrophe, 0x28}, {Qt::Key_QuoteLeft, 0x29},
    {Qt::Key_Shift, 0x2A},      {Qt::Key_Backslash, 0x2B},  {Qt::Key_Z, 0x2C},
    {Qt::Key_X, 0x2D},          {Qt::Key_C, 0x2E},          {Qt::Key_V, 0x2F},
    {Qt::Key_B, 0x30},          {Qt::Key_N, 0x31},          {Qt::Key_M, 0x32},
    {Qt::Key_Comma, 0x33},      {Qt::Key_Less, 0x33},       {Qt::Key_Period, 0x34},
    {Qt::Key_Greater, 0x34},    {Qt::Key_Slash, 0x35},      {Qt::Key_Question, 0x35},
    {Qt::Key_Alt, 0x38},        {Qt::Key_Space, 0x39},      {Qt::Key_CapsLock, 0x3A},
    {Qt::Key_F1, 0x3B},         {Qt::Key_F2, 0x3C},         {Qt::Key_F3, 0x3D},
    {Qt::Key_F4, 0x3E},         {Qt::Key_F5, 0x3F},         {Qt::Key_F6, 0x40},
    {Qt::Key_F7, 0x41},         {Qt::Key_F8, 0x42},         {Qt::Key_F9, 0x43},
    {Qt::Key_F10, 0x44},        {Qt::Key_NumLock, 0x45},    {Qt::Key_ScrollLock, 0x46},
    {Qt::Key_F11, 0x57},        {Qt::Key_F12, 0x58},        {Qt::Key_Home, 0xC7},
    {Qt::Key_Up, 0xC8},         {Qt::Key_PageUp, 0xC9},     {Qt::Key_Left, 0xCB},
    {Qt::Key_Right, 0xCD},      {Qt::Key_End, 0xCF},        {Qt::Key_Down, 0xD0},
    {Qt::Key_PageDown, 0xD1},   {Qt::Key_Insert, 0xD2},     {Qt::Key_Delete, 0xD3},
    {Qt::Key_Pause, 0xC5},      {Qt::Key_Print, 0xB7},      {Qt::Key_Menu, 0xDD},
    // What Shift makes of a key on the US layout is still that key.
    {Qt::Key_Exclam, 0x02},     {Qt::Key_At, 0x03},         {Qt::Key_NumberSign, 0x04},
    {Qt::Key_Dollar, 0x05},     {Qt::Key_Percent, 0x06},    {Qt::Key_AsciiCircum, 0x07},
    {Qt::Key_Ampersand, 0x08},  {Qt::Key_Asterisk, 0x09},   {Qt::Key_ParenLeft, 0x0A},
    {Qt::Key_ParenRight, 0x0B}, {Qt::Key_Underscore, 0x0C}, {Qt::Key_Plus, 0x0D},
    {Qt::Key_BraceLeft, 0x1A},  {Qt::Key_BraceRight, 0x1B}, {Qt::Key_QuoteDbl, 0x28},
    {Qt::Key_AsciiTilde, 0x29}, {Qt::Key_Bar, 0x2B},        {Qt::Key_Backtab, 0x0F},
};

// The numeric keypad's keys where they differ from the main block.
constexpr QtKey kQtKeypadKeys[] = {
    {Qt::Key_7, 0x47},      {Qt::Key_8, 0x48},     {Qt::Key_9, 0x49},
    {Qt::Key_Minus, 0x4A},  {Qt::Key_4, 0x4B},     {Qt::Key_5, 0x4C},
    {Qt::Key_6, 0x4D},      {Qt::Key_Plus, 0x4E},  {Qt::Key_1, 0x4F},
    {Qt::Key_2, 0x50},      {Qt::Key_3, 0x51},     {Qt::Key_0, 0x52},
    {Qt::Key_Period, 0x53}, {Qt::Key_Asterisk, 0x37}, {Qt::Key_Slash, 0xB5},
    {Qt::Key_Enter, 0x9C},  {Qt::Key_Home, 0x47},  {Qt::Key_Up, 0x48},
    {Qt::Key_PageUp, 0x49}, {Qt::Key_Left, 0x4B},  {Qt::Key_Right, 0x4D},
    {Qt::Key_End, 0x4F},    {Qt::Key_Down, 0x50},  {Qt::Key_PageDown, 0x51},
    {Qt::Key_Insert, 0x52}, {Qt::Key_Delete, 0x53},
};

// Windowing systems whose native scan codes are Linux input codes plus 8.
bool NativeScanCodesAreEvdev()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
}

// Virtual-key codes by key code, as the US layout places them.
struct VirtualKey {
    int dik;
    int vk;
};
// Cannot be inverted: left and right Control, 0x1D and 0x9D, share 0x11. Code 0 has no row, so an
// unrecognised key gives virtual key 0.
constexpr VirtualKey kVirtualKeys[] = {
    {0x01, 0x1B}, {0x02, '1'},  {0x03, '2'},  {0x04, '3'},  {0x05, '4'},  {0x06, '5'},
    {0x07, '6'},  {0x08, '7'},  {0x09, '8'},  {0x0A, '9'},  {0x0B, '0'},  {0x0C, 0xBD},
    {0x0D, 0xBB}, {0x0E, 0x08}, {0x0F, 0x09}, {0x10, 'Q'},  {0x11, 'W'},  {0x12, 'E'},
    {0x13, 'R'},  {0x14, 'T'},  {0x15, 'Y'},  {0x16, 'U'},  {0x17, 'I'},  {0x18, 'O'},
    {0x19, 'P'},  {0x1A, 0xDB}, {0x1B, 0xDD}, {0x1C, 0x0D}, {0x1D, 0x11}, {0x1E, 'A'},
    {0x1F, 'S'},  {0x20, 'D'},  {0x21, 'F'},  {0x22, 'G'},  {0x23, 'H'},  {0x24, 'J'},
    {0x25, 'K'},  {0x26, 'L'},  {0x27, 0xBA}, {0x28, 0xDE}, {0x29, 0xC0}, {0x2A, 0x10},
    {0x2B, 0xDC}, {0x2C, 'Z'},  {0x2D, 'X'},  {0x2E, 'C'},  {0x2F, 'V'},  {0x30, 'B'},
    {0x31, 'N'},  {0x32, 'M'},  {0x33, 0xBC}, {0x34, 0xBE}, {0x35, 0xBF}, {0x36, 0x10},
    {0x37, 0x6A}, {0x38, 0x12}, {0x39, 0x20}, {0x3A, 0x14}, {0x3B, 0x70}, {0x3C, 0x71},
    {0x3D, 0x72}, {0x3E, 0x73}, {0x3F, 0x74}, {0x40, 0x75}, {0x41, 0x76}, {0x42, 0x77},
    {0x43, 0x78}, {0x44, 0x79}, {0x45, 0x90}, {0x46, 0x91}, {0x47, 0x67}, {0x48, 0x68},
    {0x49, 0x69}, {0x4A, 0x6D}, {0x4B, 0x64}, {0x4C, 0x65}, {0x4D, 0x66}, {0x4E, 0x6B},
    {0x4F, 0x61}, {0x50, 0x62}, {0x51, 0x63}, {0x52, 0x60}, {0x53, 0x6E}, {0x57, 0x7A},
    {0x58, 0x7B}, {0x9C, 0x0D}, {0x9D, 0x11}, {0xB5, 0x6F}, {0xB7, 0x2C}, {0xB8, 0x12},
    {0xC5, 0x13}, {0xC7, 0x24}, {0xC8, 0x26}, {0xC9, 0x21}, {0xCB, 0x25}, {0xCD, 0x27},
    {0xCF, 0x23}, {0xD0, 0x28}, {0xD1, 0x22}, {0xD2, 0x2D}, {0xD3, 0x2E}, {0xDB, 0x5B},
    {0xDC, 0x5C}, {0xDD, 0x5D},
};

struct WindowEntry {
    // Goes null by itself when the widget is destroyed; the entry stays until it is unregistered
    // or replaced.
    QPointer<QWidget> widget;
    KeyboardState::KeyWindow options;
};

// Guards Widgets(). It is not recursive, so callers release it before RefreshActive or
// FindWindowOf, which lock it themselves.
std::mutex g_widgetMutex;
std::map<HWND, WindowEntry>& Widgets()
{
    static std::map<HWND, WindowEntry> widgets;
    return widgets;
}

// The registered window shown by widget's top-level window, if any.
bool FindWindowOf(QWidget* widget, HWND& window, KeyboardState::KeyWindow& options)
{
    QWidget* top = widget ? widget->window() : nullptr;
    if (!top)
        return false;
    std::lock_guard lock(g_widgetMutex);
    // Only an entry registered with a top-level widget can match, since top is one. A destroyed
    // widget's entry reads as null and cannot match.
    for (const auto& [handle, entry] : Widgets())
        if (entry.widget.data() == top) {
            window = handle;
            options = entry.options;
            return true;
        }
    return false;
}

} // namespace

// Application-wide event filter: it sees events on the GUI thread before their objects do and
// passes keys and activation changes to the owner.
class KeyboardState::Filter : public QObject {
public:
    explicit Filter(KeyboardState& owner) : QObject(qApp), m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Qt hands an unhandled key on to the parents; each sees it once
            // here, which sets the same entry again.
            if (!watched->isWidgetType())
                break;
            const bool down = event->type() == QEvent::KeyPress;
            auto& key = static_cast<QKeyEvent&>(*event);
            m_owner.OnKey(key, down);
            if (m_owner.Forward(static_cast<QWidget*>(watched), key, down)) {
                // Accepted, or Qt would offer it to the parents too.
                key.accept();
                return true;
            }
            break;
        }
        case QEvent::WindowActivate:
            if (watched->isWidgetType())
                m_owner.OnWindowActivated(static_cast<QWidget*>(watched));
            // Comes after OnWindowActivated, so that a window bound by the activation handler is
            // the one tested.
            m_owner.RefreshActive();
            break;
        case QEvent::WindowDeactivate:
            // By now Qt names the newly active window; none means the
            // program lost the focus.
            if (!QApplication::activeWindow()) {
                // The table is emptied first, so the releases posted next carry a copy with no key
                // down. RefreshActive has to wait: once it has marked the bound window inactive,
                // that copy would be recorded as unreadable.
                m_owner.Clear();
                m_owner.ReleaseForwardedKeys();
            }
            m_owner.RefreshActive();
            break;
        case QEvent::ApplicationDeactivate:
            m_owner.Clear();
            m_owner.ReleaseForwardedKeys();
            m_owner.RefreshActive();
            break;
        default:
            break;
        }
        return false;
    }

private:
    KeyboardState& m_owner;
};

KeyboardState& KeyboardState::Instance()
{
    static KeyboardState state;
    return state;
}

bool KeyboardState::Attach()
{
    if (m_attached.load())
        return true;
    // Without an application object there is nothing to filter; the call can be repeated once one
    // exists.
    if (!qApp)
        return false;
    m_filter = new Filter(*this);  // owned by the application object
    // The filter dies with the application object. Detaching here makes ReadState refuse and lets
    // a later Attach install a new filter.
    QObject::connect(m_filter, &QObject::destroyed, [this] {
        m_filter = nullptr;
        m_attached.store(false);
        Clear();
    });
    qApp->installEventFilter(m_filter);
    // Set before RefreshActive, which reports inactive while unattached.
    m_attached.store(true);
    RefreshActive();
    return true;
}

void KeyboardState::Bind(HWND window)
{
    m_bound.store(window);
    RefreshActive();
}

void KeyboardState::RegisterWindow(HWND window, QWidget* widget)
{
    RegisterWindow(window, widget, KeyWindow{});
}

void KeyboardState::RegisterWindow(HWND window, QWidget* widget, KeyWindow options)
{
    {
        // The inner scope frees the lock before RefreshActive takes it again. Registering a handle
        // a second time replaces its entry.
        std::lock_guard lock(g_widgetMutex);
        Widgets()[window] = WindowEntry{widget, options};
    }
    RefreshActive();
}

void KeyboardState::SetKeyTarget(HWND target, UINT downMessage, UINT upMessage)
{
    m_keyTarget = target;
    m_downMessage = downMessage;
    m_upMessage = upMessage;
    // The marks belong to the former target; dropping them keeps ReleaseForwardedKeys from sending
    // the new one releases for presses it never got.
    m_forwardedDown.fill(false);
}

void KeyboardState::SetActivationHandler(std::function<void(HWND)> handler)
{
    m_onActivate = std::move(handler);
}

// Returns true when the event is consumed here, which also holds for keys swallowed without a
// message: repeats, keys without a virtual key and keys arriving while no target is set.
bool KeyboardState::Forward(QWidget* widget, const QKeyEvent& event, bool down)
{
    HWND window = nullptr;
    KeyWindow options;
    if (!FindWindowOf(widget, window, options) || !options.forwardsKeys)
        return false;
    // The focus widget, not the widget the event has reached: a key the field
    // does not use travels on to its parents and must not be forwarded there.
    const QWidget* focus = QApplication::focusWidget();
    // Only a QLineEdit in the same top-level window counts as typing. With no focus widget the
    // cast gives null and focus is not dereferenced.
    const bool typing = options.textFieldsKeepKeys && qobject_cast<const QLineEdit*>(focus) &&
                        focus->window() == widget->window();
    const int code = KeyCodeFor(event);
    const int vk = VirtualKeyFor(code);
    // A field keeps its presses and repeats. A release goes to it as well, unless the press had
    // been forwarded: with W pressed outside the field and the focus then moved into it, the
    // target still gets its release.
    if (typing && (down || event.isAutoRepeat() || !m_forwardedDown[static_cast<std::size_t>(vk)]))
        return false;
    // A held key repeats as release + press pairs: only the first press and
    // the last release are forwarded.
    if (event.isAutoRepeat())
        return true;
    if (vk == 0 || !m_keyTarget)
        return true;
    m_forwardedDown[static_cast<std::size_t>(vk)] = down;
    // The table already holds this event: its handler sees the modifiers as
    // they were with the key, not as they are when it gets to run.
    PostKeyMessage(m_keyTarget, down ? m_downMessage : m_upMessage, static_cast<WPARAM>(vk),
                   KeyDataFor(code, down));
    return true;
}

void KeyboardState::ReleaseForwardedKeys()
{
    for (std::size_t vk = 0; vk < m_forwardedDown.size(); ++vk) {
        if (!m_forwardedDown[vk])
            continue;
        m_forwardedDown[vk] = false;
        // The array holds virtual keys only, so the message carries scan code 0; KeyDataFor(0,
        // false) is 0xC0000001.
        if (m_keyTarget)
            PostKeyMessage(m_keyTarget, m_upMessage, static_cast<WPARAM>(vk), KeyDataFor(0, false));
    }
}

void KeyboardState::OnWindowActivated(QWidget* widget)
{
    // Qt sends WindowActivate to the child widgets as well; this keeps the handler to one call per
    // activation.
    if (!widget || !widget->isWindow())
        return;
    HWND window = nullptr;
    KeyWindow options;
    if (FindWindowOf(widget, window, options) && options.bindsOnActivate && m_onActivate)
        m_onActivate(window);
}

void KeyboardState::UnregisterWindow(HWND window)
{
    {
        std::lock_guard lock(g_widgetMutex);
        Widgets().erase(window);
    }
    RefreshActive();
}

bool KeyboardState::Focus(HWND window)
{
    QWidget* widget = nullptr;
    {
        std::lock_guard lock(g_widgetMutex);
        const auto it = Widgets().find(window);
        if (it != Widgets().end())
            widget = it->second.widget.data();
    }
    if (!widget)
        return false;
    // Called without the lock, because a focus change runs event handlers at once and these may
    // come back here. True means the handle was known, not that the focus has arrived: an inactive
    // window takes it only when activated.
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

// Must run on the GUI thread, since it asks Qt about widgets; the result goes into an atomic that
// ReadState can load elsewhere.
void KeyboardState::RefreshActive()
{
    if (!qApp || !m_attached.load()) {
        m_boundActive.store(false);
        return;
    }
    const HWND bound = m_bound.load();
    if (!bound) {
        m_boundActive.store(false);
        return;
    }
    QWidget* widget = nullptr;
    bool known = false;
    {
        std::lock_guard lock(g_widgetMutex);
        auto it = Widgets().find(bound);
        if (it != Widgets().end()) {
            known = true;
            widget = it->second.widget.data();
        }
    }
    // A registered handle needs its own window active, and a destroyed widget counts as inactive.
    // An unregistered one is taken as active whenever some window of the program is.
    if (known)
        m_boundActive.store(widget && widget->isActiveWindow());
    else
        m_boundActive.store(QApplication::activeWindow() != nullptr);
}

bool KeyboardState::ReadState(std::array<std::uint8_t, 256>& state) const
{
    if (!m_attached.load() || !m_boundActive.load())
        return false;
    // Each byte is loaded on its own, so keys changing meanwhile may show up partly in the copy.
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i] = m_keys[i].load(std::memory_order_relaxed);
    return true;
}

bool KeyboardState::ReadMessageState(std::array<std::uint8_t, 256>& state) const
{
    // A recorded table takes the place of the live one, and its readable flag that of
    // m_boundActive, so what held when the key was posted still counts after the focus has moved.
    const MessageKeyState* recorded = CurrentMessageKeyState();
    if (!recorded)
        return ReadState(state);
    if (!m_attached.load() || !recorded->readable)
        return false;
    state = recorded->keys;
    return true;
}

bool KeyboardState::PostKeyMessage(HWND target, UINT msg, WPARAM virtualKey, LPARAM keyData) const
{
    // readable keeps ReadState's answer; when it is false, ReadMessageState does not hand the keys
    // out.
    MessageKeyState keys;
    keys.readable = ReadState(keys.keys);
    return PostMessage(target, msg, virtualKey, keyData, keys);
}

int KeyboardState::KeyCodeForEvdev(unsigned evdevCode)
{
    // Codes 1..88 are the same in both sets: 30 is A, 0x1E.
    if (evdevCode >= 1 && evdevCode <= 88)
        return static_cast<int>(evdevCode);
    for (const EvdevKey& key : kExtendedEvdevKeys)
        if (key.evdev == evdevCode)
            return key.dik;
    return 0;
}

int KeyboardState::KeyCodeForQtKey(int qtKey, bool keypad)
{
    // The keypad table comes first, as Key_7 there means 0x47 and not 0x08; keys it lacks fall
    // through to the main table.
    if (keypad)
        for (const QtKey& key : kQtKeypadKeys)
            if (key.qt == qtKey)
                return key.dik;
    for (const QtKey& key : kQtKeys)
        if (key.qt == qtKey)
            return key.dik;
    return 0;
}

int KeyboardState::KeyCodeFor(const QKeyEvent& event)
{
    const quint32 native = event.nativeScanCode();
    // The native code is preferred because it names the physical key whatever the layout: 38 - 8 =
    // 30 is 0x1E. A code of 8 or below would give 0 or wrap round, as the type is unsigned.
    if (native > 8 && NativeScanCodesAreEvdev()) {
        if (int code = KeyCodeForEvdev(native - 8))
            return code;
    }
    return KeyCodeForQtKey(event.key(), (event.modifiers() & Qt::KeypadModifier) != 0);
}

int KeyboardState::VirtualKeyFor(int keyCode)
{
    for (const VirtualKey& key : kVirtualKeys)
        if (key.dik == keyCode)
            return key.vk;
    return 0;
}

LPARAM KeyboardState::KeyDataFor(int keyCode, bool down)
{
    // Repeat count 1, scan code, extended-key flag; a release also has its
    // previous-state and transition bits.
    std::uint32_t data = 1u | (static_cast<std::uint32_t>(keyCode & 0x7F) << 16);
    // Up arrow, 0xC8: scan code 0x48 and the extended flag give 0x01480001 when pressed and
    // 0xC1480001 when released.
    if (keyCode & 0x80)
        data |= 1u << 24;
    if (!down)
        data |= (1u << 30) | (1u << 31);
    return static_cast<LPARAM>(data);
}

void KeyboardState::OnKey(const QKeyEvent& event, bool down)
{
    // A held key repeats as release + press pairs; the release must not
    // make it look up between the repeats.
    if (!down && event.isAutoRepeat())
        return;
    // Code 0 means unrecognised, so entry 0 stays clear. Down is 0x80, the high bit DirectInput
    // uses.
    if (int code = KeyCodeFor(event))
        m_keys[static_cast<std::size_t>(code)].store(down ? 0x80 : 0, std::memory_order_relaxed);
}

void KeyboardState::Clear()
{
    for (auto& key : m_keys)
        key.store(0, std::memory_order_relaxed);
}

void KeyboardState::SetKey(int code, bool down)
{
    // Rejects 0, the code for no key, and whatever would fall outside the table.
    if (code > 0 && code < 256)
        m_keys[static_cast<std::size_t>(code)].store(down ? 0x80 : 0);
}

} // namespace platform
