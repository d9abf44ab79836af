#pragma once
// A window that keeps every message posted or sent to it, in order, and
// answers 0: the stand-in a test puts where the program has a receiver
// (the main mixer, the root dialog) to see what reaches it.

#include "platform/window/window.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

class MessageRecorder : public platform::MessageTarget {
public:
    struct Recorded {
        platform::UINT msg;
        platform::WPARAM w;
        platform::LPARAM l;
    };

    platform::LRESULT OnMessage(platform::UINT msg, platform::WPARAM w, platform::LPARAM l) override
    {
        log.push_back({msg, w, l});
        if (onMessage)
            onMessage(msg, w, l);
        return 0;
    }
    // The messages of the given kinds, in order.
    std::vector<Recorded> Only(std::initializer_list<platform::UINT> kinds) const
    {
        std::vector<Recorded> out;
        for (const auto& r : log)
            for (auto k : kinds)
                if (r.msg == k)
                    out.push_back(r);
        return out;
    }
    int Count(platform::UINT msg) const
    {
        int n = 0;
        for (const auto& r : log)
            n += r.msg == msg ? 1 : 0;
        return n;
    }
    // Serves the posts so far.
    void Drain() { platform::PumpUntil([] { return false; }, std::chrono::milliseconds(20)); }

    std::vector<Recorded> log;
    // Called after each message is kept, for a test that answers some kinds
    // as the real receiver would.
    std::function<void(platform::UINT, platform::WPARAM, platform::LPARAM)> onMessage;
};
