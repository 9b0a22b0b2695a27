// Inside the SDL backend: which thread owns the window, and how other threads
// get work done on it.
//
// SDL wants video, window calls and event pumping on one thread, the window
// thread (the process's main thread when the program runs through
// RunProgram). Calls that the game makes from its own thread are queued here
// and carried out by the window thread: while it is parked in RunProgram, or
// from WaitEvent, which an SDL event of our own wakes.
#pragma once

#include <SDL.h>

#include <functional>

namespace platform::sdl {

// The calling thread becomes the window thread, unless one is already known.
void ClaimWindowThread();
bool OnWindowThread();

// Runs `call` on the window thread and returns when it is done. Runs it at
// once when called on the window thread, or when no window thread is known
// yet.
void CallOnWindowThread(const std::function<void()>& call);

// Queues `call` for the window thread and returns at once; calls queued from
// one thread run in the order they were queued. Runs it at once when called
// on the window thread, or when no window thread is known yet.
void PostToWindowThread(std::function<void()> call);

// Carries out every queued call. Window thread.
void RunQueuedCalls();

// The SDL event type that wakes WaitEvent for queued calls, once video is up.
void SetCallEventType(Uint32 type);

}  // namespace platform::sdl
