#include "engine/notification_waiters.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"
#include "platform/thread/owned_thread.h"

#include <memory>
#include <stop_token>

using namespace platform;

namespace {

struct WaiterSlot {
    std::unique_ptr<Event>* event;
    Interlocked* stopFlag;
    UINT message;
    bool needsDeckPlaying;
};

WaiterSlot Slot(WaiterKind kind, int deck)
{
    switch (kind) {
    case WaiterKind::Refill:
        return {&RefillNotifyEvent[deck], &g_refillStopFlag[deck], WM_APP_REFILL, true};
    case WaiterKind::ReverseRefill:
        return {&ReverseRefillNotifyEvent[deck], &g_reverseRefillStopFlag[deck],
                WM_APP_REVERSE_REFILL, false};
    case WaiterKind::EndOfDeck:
        break;
    }
    return {&SecondBufferNotifyEvent[deck], &g_loopStopFlag[deck], WM_APP_SECOND_BUFFER_NOTIFY,
            true};
}

// The stop flag is cleared by the starter, never here: clearing it in the
// thread would erase a stop requested between the start and the first run.
// The stop token ends it too, so a waiter retired by its owner always ends.
int WaiterLoop(WaiterKind kind, int deck, HWND mainMixer, const std::stop_token& token)
{
    const WaiterSlot s = Slot(kind, deck);
    Event* event = s.event->get();
    if (event == nullptr || s.stopFlag->load() != 0 || token.stop_requested())
        return 0;
    auto stopped = [&] { return s.stopFlag->load() != 0 || token.stop_requested(); };
    for (;;) {
        event->Wait();
        if (!s.needsDeckPlaying || g_deckPlaying[deck].load() != 0) {
            if (stopped())
                return 0;
            SendMessage(mainMixer, s.message, static_cast<WPARAM>(deck), 0);
        }
        if (stopped())
            return 0;
    }
}

constexpr auto kStartBound = std::chrono::milliseconds(2000);

// A waiter may be blocked in SendMessage to the user-interface thread: every
// wait serves it meanwhile.
OwnedThread& Waiter(WaiterKind kind, int deck)
{
    static OwnedThread waiters[3][2] = {
        {OwnedThread(kStartBound, &PumpUntil), OwnedThread(kStartBound, &PumpUntil)},
        {OwnedThread(kStartBound, &PumpUntil), OwnedThread(kStartBound, &PumpUntil)},
        {OwnedThread(kStartBound, &PumpUntil), OwnedThread(kStartBound, &PumpUntil)},
    };
    return waiters[static_cast<int>(kind)][deck == 1 ? 1 : 0];
}

} // namespace

int RefillWaiterThreadProcA(HWND mainMixer) { return WaiterLoop(WaiterKind::Refill, 0, mainMixer, {}); }
int RefillWaiterThreadProcB(HWND mainMixer) { return WaiterLoop(WaiterKind::Refill, 1, mainMixer, {}); }
int ReverseRefillWaiterThreadProcA(HWND mainMixer)
{
    return WaiterLoop(WaiterKind::ReverseRefill, 0, mainMixer, {});
}
int ReverseRefillWaiterThreadProcB(HWND mainMixer)
{
    return WaiterLoop(WaiterKind::ReverseRefill, 1, mainMixer, {});
}
int EndOfDeckWaiterThreadProcA(HWND mainMixer)
{
    return WaiterLoop(WaiterKind::EndOfDeck, 0, mainMixer, {});
}
int EndOfDeckWaiterThreadProcB(HWND mainMixer)
{
    return WaiterLoop(WaiterKind::EndOfDeck, 1, mainMixer, {});
}

Thread* StartNotificationWaiter(WaiterKind kind, int deck, HWND mainMixer)
{
    deck = deck == 1 ? 1 : 0;
    OwnedThread& owner = Waiter(kind, deck);
    // The stop's wait serves messages; a handler run by it (a second needle
    // drop for this deck) may start this very slot. That later start stands.
    for (int round = 0; round < 3; ++round) {
        const StopOutcome stopped = owner.Stop();
        if (stopped == StopOutcome::Restarted) {
            if (owner.Running())
                return owner.Current();
            continue;
        }
        if (stopped != StopOutcome::Ended)
            return nullptr;
        const WaiterSlot s = Slot(kind, deck);
        InterlockedExchange(*s.stopFlag, 0);
        // The last stop's wake-up may still be pending; the new waiter must not
        // take it for a notification.
        if (*s.event)
            (*s.event)->ResetEvent();
        const bool started = owner.Start(
            [kind, deck, mainMixer](ThreadContext& context) {
                WaiterLoop(kind, deck, mainMixer, context.StopToken());
            },
            ThreadPriority::TimeCritical, nullptr,
            [kind, deck] { RequestNotificationWaiterStop(kind, deck); });
        return started ? owner.Current() : nullptr;
    }
    return nullptr;
}

void RequestNotificationWaiterStop(WaiterKind kind, int deck)
{
    deck = deck == 1 ? 1 : 0;
    const WaiterSlot s = Slot(kind, deck);
    InterlockedExchange(*s.stopFlag, 1);
    if (Event* event = s.event->get())
        event->Set();
}

bool NotificationWaiterRunning(WaiterKind kind, int deck) { return Waiter(kind, deck).AnyAlive(); }

bool StopAllNotificationWaiters(std::chrono::milliseconds timeout)
{
    static constexpr WaiterKind kOrder[] = {WaiterKind::Refill, WaiterKind::ReverseRefill,
                                            WaiterKind::EndOfDeck};
    for (WaiterKind kind : kOrder)
        for (int deck = 0; deck < 2; ++deck)
            Waiter(kind, deck).RequestStop();
    bool all = true;
    for (WaiterKind kind : kOrder)
        for (int deck = 0; deck < 2; ++deck)
            if (Waiter(kind, deck).JoinRetired(timeout) == StopOutcome::TimedOut)
                all = false;
    return all;
}
