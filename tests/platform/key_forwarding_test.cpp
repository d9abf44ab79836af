// Windows that forward their keys: one press and one release per auto-repeat
// burst, the virtual key of the physical key, the release of every held key
// when the program loses the focus, and nothing from a window that keeps its
// keys.

#include "platform/input/keyboard_state.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using platform::KeyboardState;

namespace {

constexpr platform::UINT kDown = 0x8000 + 33, kUp = 0x8000 + 34;

class KeyTarget : public platform::MessageTarget {
public:
    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        messages.push_back({msg == kDown ? "down" : msg == kUp ? "up" : "?", static_cast<int>(wParam), lParam,
                            Control(&KeyboardState::ReadMessageState), Control(&KeyboardState::ReadState)});
        return 0;
    }
    struct Message {
        std::string kind;
        int vk;
        platform::LPARAM data;
        // Left Control as the handler reads it: with the message, and now
        // (-1 unreadable, 0 up, 1 down).
        int ctrlThen = -1;
        int ctrlNow = -1;
        bool operator==(const Message& o) const { return kind == o.kind && vk == o.vk; }
    };
    using Read = bool (KeyboardState::*)(std::array<std::uint8_t, 256>&) const;
    static int Control(Read read)
    {
        std::array<std::uint8_t, 256> state{};
        if (!(KeyboardState::Instance().*read)(state))
            return -1;
        return state[platform::DIK_LCONTROL] != 0 ? 1 : 0;
    }
    std::vector<Message> messages;
};

// Counts the key presses that reach it.
class KeyCountingWidget : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

class KeyForwardingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(KeyboardState::Instance().Attach());
        KeyboardState::Instance().Clear();
        KeyboardState::Instance().SetKeyTarget(target.Handle(), kDown, kUp);
        widget.resize(50, 50);
        widget.show();
        child = new KeyCountingWidget(&widget);
        KeyboardState::Instance().RegisterWindow(window.Handle(), &widget, {true, true});
        QApplication::setActiveWindow(&widget);
    }
    void TearDown() override
    {
        QApplication::setActiveWindow(nullptr);
        platform::PumpMessages();
        KeyboardState::Instance().UnregisterWindow(window.Handle());
        KeyboardState::Instance().SetKeyTarget(nullptr, 0, 0);
        KeyboardState::Instance().Clear();
    }
    void Send(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
              bool repeat = false)
    {
        QKeyEvent event(type, key, mods, QString(), repeat);
        QApplication::sendEvent(to, &event);
    }
    std::vector<KeyTarget::Message> Delivered()
    {
        platform::PumpMessages();
        return target.messages;
    }

    KeyTarget target;
    platform::MessageTarget window;
    QWidget widget;
    KeyCountingWidget* child = nullptr;
};

TEST_F(KeyForwardingTest, AnAutoRepeatBurstForwardsOnePressAndOneRelease)
{
    Send(child, QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i) {
        Send(child, QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, true);
        Send(child, QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, true);
    }
    Send(child, QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier);
    const std::vector<KeyTarget::Message> expected = {{"down", 'S', 0}, {"up", 'S', 0}};
    const auto delivered = Delivered();
    EXPECT_EQ(delivered, expected);
    ASSERT_EQ(delivered.size(), 2u);
    // Key data: repeat count 1, scan code 0x1F; a release has bits 30 and 31.
    EXPECT_EQ(delivered[0].data, 0x001F0001);
    EXPECT_EQ(static_cast<std::uint32_t>(delivered[1].data), 0xC01F0001u);
}

TEST_F(KeyForwardingTest, VirtualKeyComesFromThePhysicalKey)
{
    // Shift+1 arrives as "!", Shift+; as ":", the keypad's divide as "/".
    Send(&widget, QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier);
    Send(&widget, QEvent::KeyPress, Qt::Key_Colon, Qt::ShiftModifier);
    Send(&widget, QEvent::KeyPress, Qt::Key_Slash, Qt::KeypadModifier);
    Send(&widget, QEvent::KeyPress, Qt::Key_Slash);
    Send(&widget, QEvent::KeyPress, Qt::Key_Home);
    const std::vector<KeyTarget::Message> expected = {
        {"down", '1', 0}, {"down", 0xBA, 0}, {"down", 0x6F, 0}, {"down", 0xBF, 0}, {"down", 0x24, 0}};
    EXPECT_EQ(Delivered(), expected);
}

TEST_F(KeyForwardingTest, ForwardedKeysGoNoFurtherAndOtherWindowsKeepTheirs)
{
    Send(child, QEvent::KeyPress, Qt::Key_A);
    EXPECT_EQ(child->presses, 0);
    EXPECT_EQ(Delivered().size(), 1u);
    // A window that keeps its keys (the configuration window) forwards none.
    KeyCountingWidget own;
    own.show();
    QApplication::setActiveWindow(&own);
    Send(&own, QEvent::KeyPress, Qt::Key_B);
    Send(&own, QEvent::KeyRelease, Qt::Key_B);
    EXPECT_EQ(own.presses, 1);
    EXPECT_EQ(Delivered().size(), 1u);
}

TEST_F(KeyForwardingTest, LosingTheFocusReleasesEveryKeyStillDown)
{
    Send(&widget, QEvent::KeyPress, Qt::Key_F);
    Send(&widget, QEvent::KeyPress, Qt::Key_Comma);
    QApplication::setActiveWindow(nullptr);
    const std::vector<KeyTarget::Message> expected = {
        {"down", 'F', 0}, {"down", 0xBC, 0}, {"up", 'F', 0}, {"up", 0xBC, 0}};
    EXPECT_EQ(Delivered(), expected);
    std::array<std::uint8_t, 256> state{};
    EXPECT_FALSE(KeyboardState::Instance().ReadState(state));
}

TEST_F(KeyForwardingTest, AForwardedKeysHandlerReadsTheModifiersItCameWith)
{
    KeyboardState::Instance().Bind(window.Handle());
    // All queued before the handler runs, as on a busy interface thread: a
    // quick Ctrl+S, then a plain S with Ctrl pressed again before either S
    // is handled.
    Send(child, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    Send(child, QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    Send(child, QEvent::KeyRelease, Qt::Key_Control);
    Send(child, QEvent::KeyRelease, Qt::Key_S);
    Send(child, QEvent::KeyPress, Qt::Key_S);
    Send(child, QEvent::KeyRelease, Qt::Key_S);
    Send(child, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    const auto delivered = Delivered();
    KeyboardState::Instance().Bind(nullptr);
    const std::vector<KeyTarget::Message> keys = {
        {"down", 0x11, 0}, {"down", 'S', 0}, {"up", 0x11, 0}, {"up", 'S', 0},
        {"down", 'S', 0},  {"up", 'S', 0},   {"down", 0x11, 0}};
    ASSERT_EQ(delivered, keys);
    const int then[] = {1, 1, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(delivered[i].ctrlThen, then[i]) << i;
        // The live reading is the state after the last event.
        EXPECT_EQ(delivered[i].ctrlNow, 1) << i;
    }
}

TEST_F(KeyForwardingTest, ActivationBindsTheKeyboardToAWindowThatAsks)
{
    std::vector<platform::HWND> bound;
    KeyboardState::Instance().SetActivationHandler([&](platform::HWND h) { bound.push_back(h); });
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&widget);
    KeyboardState::Instance().SetActivationHandler({});
    EXPECT_EQ(bound, std::vector<platform::HWND>{window.Handle()});
}

TEST_F(KeyForwardingTest, ATextFieldKeepsItsTypingWhereTheWindowAsks)
{
    // The play list's search field in a window that forwards its other keys.
    KeyboardState::Instance().RegisterWindow(window.Handle(), &widget, {true, false, true});
    auto* field = new QLineEdit(&widget);
    field->show();
    child->show();
    const auto type = [&](QWidget* to, QEvent::Type kind, int key, const QString& text) {
        QKeyEvent event(kind, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &event);
    };
    // F held while the list had the focus, then a click into the field: its
    // release still reaches the keyboard handler, or the action stays held.
    child->setFocus();
    type(child, QEvent::KeyPress, Qt::Key_F, "f");
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    for (const char* c : {"m", "a", "x"}) {
        const int key = Qt::Key_A + (c[0] - 'a');
        type(field, QEvent::KeyPress, key, c);
        type(field, QEvent::KeyRelease, key, c);
    }
    type(field, QEvent::KeyRelease, Qt::Key_F, "f");
    // A key the field does not use travels on to the window: still the field's.
    type(field, QEvent::KeyPress, Qt::Key_F5, QString());
    EXPECT_EQ(field->text(), "max");
    std::vector<KeyTarget::Message> expected = {{"down", 'F', 0}, {"up", 'F', 0}};
    EXPECT_EQ(Delivered(), expected);

    // Out of the field, keys are forwarded again.
    child->setFocus();
    type(child, QEvent::KeyPress, Qt::Key_M, "m");
    expected.push_back({"down", 'M', 0});
    EXPECT_EQ(Delivered(), expected);
    EXPECT_EQ(field->text(), "max");
    EXPECT_EQ(child->presses, 0);
}

} // namespace
