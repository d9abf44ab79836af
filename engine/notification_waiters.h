#pragma once
// The six notification waiter threads: per deck one for forward refills, one
// for reverse refills and one for the end of the loop buffer. Each waits on
// its deck's notification event and turns every signal into a message sent
// to the main mixer window, blocking until the main mixer has handled it.
//
// The starter clears the stop flag before the thread exists, so a stop that
// arrives before the thread first runs is never lost; a start waits for a
// previous waiter of the same kind and deck to end first, so lifting and
// dropping the needle leaves exactly one waiter.

#include "platform/thread/thread.h"
#include "platform/window/window.h"

#include <chrono>

enum class WaiterKind { Refill, ReverseRefill, EndOfDeck };

int RefillWaiterThreadProcA(platform::HWND mainMixer);
int RefillWaiterThreadProcB(platform::HWND mainMixer);
int ReverseRefillWaiterThreadProcA(platform::HWND mainMixer);
int ReverseRefillWaiterThreadProcB(platform::HWND mainMixer);
int EndOfDeckWaiterThreadProcA(platform::HWND mainMixer);
int EndOfDeckWaiterThreadProcB(platform::HWND mainMixer);

// Starts the waiter at time-critical priority (user-interface thread). A
// previous waiter of the same slot is stopped and awaited first, serving
// messages meanwhile; when a handler run by that wait started the slot again,
// that start stands and no second waiter is made. Returns the slot's thread,
// or null if the previous one would not end.
platform::Thread* StartNotificationWaiter(WaiterKind kind, int deck, platform::HWND mainMixer);
// Sets the stop flag, then the event that wakes the waiter.
void RequestNotificationWaiterStop(WaiterKind kind, int deck);
// True while the slot's thread has not returned.
bool NotificationWaiterRunning(WaiterKind kind, int deck);
// Stops all six in the order refill A, refill B, reverse A, reverse B,
// end-of-deck A, end-of-deck B, serving messages until they end; false if one
// did not end in time (that one stays owned here).
bool StopAllNotificationWaiters(std::chrono::milliseconds timeout);
