/*
 * Turns the state of one shared keyboard device into two answers: a string of the held keys that
 * the table lists, and whether Ctrl or Shift is down. Open stores the device pointer only once
 * attaching succeeds, and the other methods test that pointer first. Held keys come from
 * ReadState, modifiers from ReadMessageState, so the two can differ at the same moment.
 */
#include "frame/keyboard.h"

#include "platform/input/keyboard_state.h"

#include <array>
#include <cstdint>

CDaxKeyboard g_keyboard;

namespace {

// The keys the poll thread reports, in its order, with the character each
// travels as.
struct HeldKey {
    int code;
    char character;
};
constexpr HeldKey kHeldKeys[] = {
    {0x10, 'Q'}, {0x11, 'W'}, {0x12, 'E'}, {0x13, 'R'}, {0x14, 'T'},
    {0x15, 'Y'}, {0x16, 'U'}, {0x17, 'I'}, {0x18, 'O'}, {0x19, 'P'},
    {0x1E, 'A'}, {0x1F, 'S'}, {0x20, 'D'}, {0x21, 'F'}, {0x22, 'G'},
    {0x23, 'H'}, {0x24, 'J'}, {0x25, 'K'}, {0x26, 'L'}, {0x27, ';'},
    {0x2C, 'Z'}, {0x2D, 'X'}, {0x2E, 'C'}, {0x2F, 'V'}, {0x30, 'B'},
    {0x31, 'N'}, {0x32, 'M'}, {0x33, ','}, {0x34, '.'},
    {platform::DIK_DIVIDE, '/'},
    {platform::DIK_NEXT, 0x22},   // Page Down
    {platform::DIK_PRIOR, 0x21},  // Page Up
};
// With all 32 keys held, the terminator lands in m_heldKeys[32], the last of its 33 elements; a
// longer table needs a larger buffer.
static_assert(std::size(kHeldKeys) <= 32);

} // namespace

platform::HRESULT CDaxKeyboard::Open(platform::HWND window)
{
    platform::KeyboardState& state = platform::KeyboardState::Instance();
    if (!state.Attach())
        return platform::E_FAIL;
    m_device = &state;
    state.Bind(window);
    // The binding follows the program window that was activated last.
    state.SetActivationHandler([this](platform::HWND activated) { SetWindow(activated); });
    return platform::S_OK;
}

namespace {
bool AnyDown(const platform::KeyboardState* device, int left, int right)
{
    // In a forwarded key's handler, the modifiers that came with the key.
    std::array<std::uint8_t, 256> state{};
    if (!device || !device->ReadMessageState(state))
        return false;
    return state[static_cast<std::size_t>(left)] != 0 || state[static_cast<std::size_t>(right)] != 0;
}
} // namespace

bool CDaxKeyboard::IsCtrlDown() const
{
    return AnyDown(m_device, platform::DIK_LCONTROL, platform::DIK_RCONTROL);
}

bool CDaxKeyboard::IsShiftDown() const
{
    return AnyDown(m_device, platform::DIK_LSHIFT, platform::DIK_RSHIFT);
}

platform::HRESULT CDaxKeyboard::SetWindow(platform::HWND window)
{
    if (!m_device)
        return platform::CO_E_NOTINITIALIZED;
    m_device->Bind(window);
    return platform::S_OK;
}

// The result points into m_heldKeys, so the next call overwrites it. With A and Page Up held it
// gives "A!" and count 2.
const char* CDaxKeyboard::GetHeldKeys(int& count)
{
    // Cleared before the device is read, so the early return hands back an empty string, not the
    // previous keys.
    count = 0;
    m_heldKeys[0] = 0;
    std::array<std::uint8_t, 256> state{};
    if (!m_device || !m_device->ReadState(state))
        return m_heldKeys;
    for (const HeldKey& key : kHeldKeys)
        if (state[static_cast<std::size_t>(key.code)] != 0)
            m_heldKeys[count++] = key.character;
    m_heldKeys[count] = 0;
    return m_heldKeys;
}
