#pragma once
// A window whose application messages go to a test's handler (on the
// user-interface thread).

#include "platform/window/window.h"

#include <functional>

class TestWindow : public platform::MessageTarget {
public:
    using Handler = std::function<platform::LRESULT(platform::UINT, platform::WPARAM, platform::LPARAM)>;
    explicit TestWindow(Handler handler) : m_handler(std::move(handler)) {}

    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        return m_handler ? m_handler(msg, wParam, lParam) : 0;
    }

private:
    Handler m_handler;
};
