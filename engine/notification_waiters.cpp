#include "engine/notification_waiters.h"

#include "core/app_globals.h"
#include "core/deck_globals.h"
#include "core/messages.h"

#include <memory>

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
int WaiterLoop(WaiterKind kind, int deck, HWND mainMixer)
{
    const WaiterSlot s = Slot(kind, deck);
    Event* event = s.event->get();
    if (event == nullptr || s.stopFlag->load() != 0)
        return 0;
    for (;;) {
        event->Wait();
        if (!s.needsDeckPlaying || g_deckPlaying[deck].load() != 0) {
            if (s.stopFlag->load() != 0)
                return 0;
            SendMessage(mainMixer, s.message, static_cast<WPARAM>(deck), 0);
        }
        if (s.stopFlag->load() != 0)
            return 0;
    }
}

std::unique_ptr<Thread> g_waiters[3][2];

int Index(WaiterKind kind) { return static_cast<int>(kind); }

bool AwaitEnd(Thread& thread, std::chrono::milliseconds timeout)
{
    if (IsUiThread()) {
        // A waiter may be blocked in SendMessage to us: serve it meanwhile.
        if (!PumpUntil([&] { return !thread.Running(); }, timeout))
            return false;
    }
    return thread.Join(timeout);
}

} // namespace

int RefillWaiterThreadProcA(HWND mainMixer) { return WaiterLoop(WaiterKind::Refill, 0, mainMixer); }
int RefillWaiterThreadProcB(HWND mainMixer) { return WaiterLoop(WaiterKind::Refill, 1, mainMixer); }
int ReverseRefillWaiterThreadProcA(HWND mainMixer)
{
    return WaiterLoop(WaiterKind::ReverseRefill, 0, mainMixer);
}
int ReverseRefillWaiterThreadProcB(HWND mainMixer)
{
    return WaiterLoop(WaiterKind::ReverseRefill, 1, mainMixer);
}
int EndOfDeckWaiterThreadProcA(HWND mainMixer)
{
    return WaiterLoop(WaiterKind::EndOfDeck, 0, mainMixer);
}
int EndOfDeckWaiterThreadProcB(HWND mainMixer)
{
    return WaiterLoop(WaiterKind::EndOfDeck, 1, mainMixer);
}

Thread* StartNotificationWaiter(WaiterKind kind, int deck, HWND mainMixer)
{
    deck = deck == 1 ? 1 : 0;
    std::unique_ptr<Thread>& slot = g_waiters[Index(kind)][deck];
    if (slot != nullptr && slot->Joinable()) {
        if (slot->Running()) {
            RequestNotificationWaiterStop(kind, deck);
            if (!AwaitEnd(*slot, std::chrono::milliseconds(2000)))
                return nullptr;
        } else {
            slot->Join(std::chrono::milliseconds(2000));
        }
    }
    using Proc = int (*)(HWND);
    static constexpr Proc kProcs[3][2] = {
        {RefillWaiterThreadProcA, RefillWaiterThreadProcB},
        {ReverseRefillWaiterThreadProcA, ReverseRefillWaiterThreadProcB},
        {EndOfDeckWaiterThreadProcA, EndOfDeckWaiterThreadProcB},
    };
    const Proc proc = kProcs[Index(kind)][deck];
    const WaiterSlot s = Slot(kind, deck);
    InterlockedExchange(*s.stopFlag, 0);
    // The last stop's wake-up may still be pending; the new waiter must not
    // take it for a notification.
    if (*s.event)
        (*s.event)->ResetEvent();
    slot = std::make_unique<Thread>();
    slot->Start([proc, mainMixer](ThreadContext&) { proc(mainMixer); }, ThreadPriority::TimeCritical);
    return slot.get();
}

void RequestNotificationWaiterStop(WaiterKind kind, int deck)
{
    deck = deck == 1 ? 1 : 0;
    const WaiterSlot s = Slot(kind, deck);
    InterlockedExchange(*s.stopFlag, 1);
    if (Event* event = s.event->get())
        event->Set();
}

bool NotificationWaiterRunning(WaiterKind kind, int deck)
{
    const auto& slot = g_waiters[Index(kind)][deck == 1 ? 1 : 0];
    return slot != nullptr && slot->Running();
}

bool StopAllNotificationWaiters(std::chrono::milliseconds timeout)
{
    static constexpr WaiterKind kOrder[] = {WaiterKind::Refill, WaiterKind::ReverseRefill,
                                            WaiterKind::EndOfDeck};
    for (WaiterKind kind : kOrder)
        for (int deck = 0; deck < 2; ++deck)
            if (g_waiters[Index(kind)][deck] != nullptr)
                RequestNotificationWaiterStop(kind, deck);
    bool all = true;
    for (WaiterKind kind : kOrder) {
        for (int deck = 0; deck < 2; ++deck) {
            auto& slot = g_waiters[Index(kind)][deck];
            if (slot == nullptr)
                continue;
            if (AwaitEnd(*slot, timeout))
                slot.reset();
            else
                all = false;
        }
    }
    return all;
}
