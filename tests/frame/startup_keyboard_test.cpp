// The keyboard stand-in and the keyboard device of start-up: key codes from
// key events, the foreground rule, clearing on focus loss, the held-key list
// and the poll thread that sends it to the root dialog.

#include "core/app_globals.h"
#include "core/messages.h"
#include "frame/keyboard.h"
#include "frame/startup_threads.h"
#include "platform/input/game_controller.h"
#include "platform/input/keyboard_state.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using platform::KeyboardState;

namespace {

// Follows a key from its event to the root dialog. KeyboardState turns Qt or evdev codes into
// DirectInput codes and keeps a 256-entry table of held keys, CDaxKeyboard turns that table into a
// list of characters, and the poll thread sends them as WM_APP_KEY_HELD messages. The table is
// readable only while the bound window is the active one, so the fixture activates and binds its
// window before each test. KeyboardState is a single shared instance, which is why it is cleared
// before and after. The game controller tests use none of this.
TEST(KeyCodes, LinuxInputCodesMapToDirectInputCodes)
{
    // The main-block keys here keep their number (19 is 0x13), while the extended keys are
    // remapped (97 becomes 0x9D). Codes without a counterpart, such as 0 and 240, give 0.
    const std::pair<unsigned, int> cases[] = {
        {16, 0x10},   // Q
        {19, 0x13},   // R
        {29, 0x1D},   // left Control
        {39, 0x27},   // ;
        {42, 0x2A},   // left Shift
        {54, 0x36},   // right Shift
        {53, 0x35},   // /
        {97, 0x9D},   // right Control
        {98, 0xB5},   // keypad divide
        {104, 0xC9},  // Page Up
        {109, 0xD1},  // Page Down
        {88, 0x58},   // F12
        {0, 0},       {240, 0},
    };
    for (auto [evdev, dik] : cases)
        EXPECT_EQ(KeyboardState::KeyCodeForEvdev(evdev), dik) << evdev;
}

TEST(KeyCodes, QtKeysMapToDirectInputCodes)
{
    struct Case {
        int key;
        // Qt gives a keypad key the same key value as its main-block twin, so this flag decides:
        // Key_1 is 0x02 on the main block and 0x4F on the keypad.
        bool keypad;
        int dik;
    };
    const Case cases[] = {
        {Qt::Key_R, false, 0x13},         {Qt::Key_Semicolon, false, 0x27},
        {Qt::Key_Comma, false, 0x33},     {Qt::Key_Period, false, 0x34},
        {Qt::Key_Slash, false, 0x35},     {Qt::Key_Slash, true, 0xB5},
        {Qt::Key_PageUp, false, 0xC9},    {Qt::Key_PageDown, false, 0xD1},
        {Qt::Key_1, false, 0x02},         {Qt::Key_1, true, 0x4F},
        {Qt::Key_Control, false, 0x1D},   {Qt::Key_Shift, false, 0x2A},
        {Qt::Key_F5, false, 0x3F},        {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardState::KeyCodeForQtKey(c.key, c.keypad), c.dik) << std::hex << c.key;
}

// A window of the program with a handle and a Qt widget, made active.
struct InputWindow {
    platform::MessageTarget target;
    QWidget widget;
    InputWindow()
    {
        widget.resize(100, 100);
        widget.show();
        KeyboardState::Instance().RegisterWindow(target.Handle(), &widget);
    }
    // Runs before the widget and the target are destroyed, so the shared instance is not left with
    // a window that is gone.
    ~InputWindow() { KeyboardState::Instance().UnregisterWindow(target.Handle()); }
    void Activate()
    {
        QApplication::setActiveWindow(&widget);
        KeyboardState::Instance().RefreshActive();
    }
    // sendEvent delivers before it returns, so a test can check the table on its next line.
    void Key(QEvent::Type type, int key, bool autoRepeat = false,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(&widget, &event);
    }
};

// Reads the whole table and returns one entry: 0x80 for held, 0 for up, and 0xFF when the table
// cannot be read. The code must lie between 0 and 255.
std::uint8_t KeyState(int code)
{
    std::array<std::uint8_t, 256> state{};
    if (!KeyboardState::Instance().ReadState(state))
        return 0xFF;  // not readable
    return state[static_cast<std::size_t>(code)];
}

class KeyboardStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(KeyboardState::Instance().Attach());
        KeyboardState::Instance().Clear();
        window.Activate();
        KeyboardState::Instance().Bind(window.target.Handle());
    }
    void TearDown() override
    {
        // The window member outlives TearDown, so it is made inactive here and only unregistered
        // afterwards.
        QApplication::setActiveWindow(nullptr);
        KeyboardState::Instance().Clear();
    }
    InputWindow window;
};

TEST_F(KeyboardStateTest, KeyEventsOfTheProgramsWindowsFillTheTable)
{
    window.Key(QEvent::KeyPress, Qt::Key_R);
    // The keypad modifier makes this the divide key, so the main-block slash stays up.
    window.Key(QEvent::KeyPress, Qt::Key_Slash, false, Qt::KeypadModifier);
    EXPECT_EQ(KeyState(0x13), 0x80);
    EXPECT_EQ(KeyState(platform::DIK_DIVIDE), 0x80);
    EXPECT_EQ(KeyState(platform::DIK_SLASH), 0);

    // A held key repeats as release + press pairs: the release is dropped.
    window.Key(QEvent::KeyRelease, Qt::Key_R, true);
    EXPECT_EQ(KeyState(0x13), 0x80);
    window.Key(QEvent::KeyPress, Qt::Key_R, true);
    // Not marked as a repeat, so this release counts and the key goes up.
    window.Key(QEvent::KeyRelease, Qt::Key_R);
    EXPECT_EQ(KeyState(0x13), 0);
    EXPECT_EQ(KeyState(platform::DIK_DIVIDE), 0x80);
}

// Reading needs the bound and the active window to be the same. Moving between two windows of the
// program keeps the table, so Q pressed in the first still reads as held in the second.
TEST_F(KeyboardStateTest, ReadableOnlyWhileTheBoundWindowIsActive)
{
    InputWindow other;
    window.Key(QEvent::KeyPress, Qt::Key_Q);
    KeyboardState::Instance().Bind(other.target.Handle());
    EXPECT_EQ(KeyState(platform::DIK_Q), 0xFF);
    other.Activate();
    EXPECT_EQ(KeyState(platform::DIK_Q), 0x80);
    // Back on the first window while the second stays bound.
    window.Activate();
    EXPECT_EQ(KeyState(platform::DIK_Q), 0xFF);
    KeyboardState::Instance().Bind(window.target.Handle());
    EXPECT_EQ(KeyState(platform::DIK_Q), 0x80);
}

TEST_F(KeyboardStateTest, LosingTheFocusClearsTheTable)
{
    window.Key(QEvent::KeyPress, Qt::Key_T);
    ASSERT_EQ(KeyState(0x14), 0x80);
    QApplication::setActiveWindow(nullptr);
    // With no window active the table is unreadable, which differs from a readable table with the
    // key up.
    EXPECT_EQ(KeyState(0x14), 0xFF);
    // Coming back, the key that was let go elsewhere is not held.
    window.Activate();
    EXPECT_EQ(KeyState(0x14), 0);
}

TEST_F(KeyboardStateTest, HeldKeysAreListedInTheirOrder)
{
    CDaxKeyboard keyboard;
    // Starts at -1 so that a count of 0 shows the call has written it.
    int count = -1;
    EXPECT_EQ(keyboard.SetWindow(window.target.Handle()), platform::CO_E_NOTINITIALIZED);
    EXPECT_STREQ(keyboard.GetHeldKeys(count), "");
    EXPECT_EQ(count, 0);

    ASSERT_EQ(keyboard.Open(window.target.Handle()), platform::S_OK);
    // Eight keys are set in an order unlike the list's, and six come back: the order is the list's
    // own, not that of the presses. The "/" in the result comes from the keypad's divide key.
    for (int code : {platform::DIK_PRIOR, platform::DIK_NEXT, platform::DIK_DIVIDE, 0x27, 0x13,
                     0x10, platform::DIK_SLASH, platform::DIK_LCONTROL})
        KeyboardState::Instance().SetKey(code, true);
    // Main-block "/" and Control are not in the list.
    EXPECT_STREQ(keyboard.GetHeldKeys(count), "QR;/\x22\x21");
    EXPECT_EQ(count, 6);

    QApplication::setActiveWindow(nullptr);
    // Losing the focus emptied the table, so a key is set again; the empty list then comes from
    // the foreground rule and not from an empty table.
    KeyboardState::Instance().SetKey(0x10, true);
    EXPECT_STREQ(keyboard.GetHeldKeys(count), "");
    EXPECT_EQ(count, 0);
}

// Records the held-key messages the poll thread sends.
class KeyRecorder : public platform::MessageTarget {
public:
    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM) override
    {
        if (msg == WM_APP_KEY_HELD) {
            std::lock_guard lock(mutex);
            // wParam carries the character from the held-key list, not a DirectInput code.
            keys.push_back(static_cast<char>(wParam));
        }
        return 0;
    }
    std::size_t Count()
    {
        std::lock_guard lock(mutex);
        return keys.size();
    }
    std::mutex mutex;
    std::vector<char> keys;
};

TEST_F(KeyboardStateTest, PollThreadSendsEachHeldKeyToTheRootDialog)
{
    KeyRecorder root;
    // The root dialog's handle is a global, so it is kept and put back for the tests that follow.
    const platform::HWND previousRoot = g_hRootDlg;
    g_hRootDlg = root.Handle();
    ASSERT_EQ(g_keyboard.Open(window.target.Handle()), platform::S_OK);
    KeyboardState::Instance().SetKey(0x21, true);  // F
    KeyboardState::Instance().SetKey(0x34, true);  // .

    auto poll = StartKeyboardPollThread();
    ASSERT_TRUE(poll);
    // Six messages are three rounds of the two held keys, enough to show that a held key is sent
    // again and again.
    EXPECT_TRUE(platform::PumpUntil([&] { return root.Count() >= 6; }, 5s));
    platform::InterlockedExchange(g_keyboardPollRunFlag, 0);
    // Keeps serving messages while the thread winds down, so that one still under way is handled;
    // Join then meets a thread that has already ended.
    EXPECT_TRUE(platform::PumpUntil([&] { return !poll->Running(); }, 5s));
    EXPECT_TRUE(poll->Join(1000ms));
    g_hRootDlg = previousRoot;

    std::lock_guard lock(root.mutex);
    ASSERT_GE(root.keys.size(), 6u);
    // Each round sends F before the full stop, so the messages are compared in pairs. A last one
    // without its partner is left out.
    for (std::size_t i = 0; i + 1 < root.keys.size(); i += 2) {
        EXPECT_EQ(root.keys[i], 'F');
        EXPECT_EQ(root.keys[i + 1], '.');
    }
}

TEST(GameController, NoneAttachedReadsAsNoDevice)
{
    platform::GameController pad;
    // The checks below hold only on a machine without a controller, so the test is skipped where
    // one opens.
    if (pad.Open())
        GTEST_SKIP() << "a game controller is attached";
    EXPECT_FALSE(pad.IsOpen());
    // Unusual starting values show that a failed Poll leaves both outputs untouched.
    int x = 123, y = -45;
    EXPECT_FALSE(pad.Poll(x, y));
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, -45);
}

TEST(GameController, AxesScaleToPlusMinusThousand)
{
    // The raw range has one more step below zero than above, yet both ends must reach 1000.
    // Dividing 32767 * 1000 by 32768 in whole numbers would stop at 999.
    const std::pair<int, int> cases[] = {
        {-32768, -1000}, {32767, 1000}, {0, 0}, {16384, 500}, {-16384, -500},
    };
    for (auto [raw, scaled] : cases)
        EXPECT_EQ(platform::GameController::ScaleAxis(raw), scaled) << raw;
}

} // namespace
