// Inside the browser backend: the queue that carries calls to the window
// thread.
//
// The page is touched only from the window thread (and, through page.h, the
// browser's main thread). Calls that the game makes from its own thread are
// queued here and carried out by the window thread: while it waits in
// RunProgram, or from WaitEvent, which WakeForCalls wakes.
#pragma once

#include "platform/call_queue.h"

namespace platform::web {

extern CallQueue Calls;

// Wakes the window thread's event wait to carry out the queued calls. Any
// thread.
void WakeForCalls();

}  // namespace platform::web
