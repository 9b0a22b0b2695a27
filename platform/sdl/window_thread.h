// Inside the SDL backend: the queue that carries calls to the window thread.
//
// SDL wants video, window calls and event pumping on one thread, the window
// thread (the process's main thread when the program runs through
// RunProgram). Calls that the game makes from its own thread are queued here
// and carried out by the window thread: while it waits in RunProgram, or from
// WaitEvent, which an SDL event of our own wakes.
#pragma once

#include "platform/call_queue.h"

namespace platform::sdl {

extern CallQueue WindowCalls;

}  // namespace platform::sdl
