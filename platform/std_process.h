// Process and threads on the C++ standard library, for the backends whose
// system gives the game no calls of its own for them (SDL, the browser).
// Linking platform_std_process defines SleepMs, NativePath, WriteDiagnostic
// and StartWindowThread of platform.h; a backend's RunProgram hands over to
// RunThreads.
#pragma once

#include "platform/call_queue.h"

namespace platform {

// The start-up hand-shake, for RunProgram: the calling thread claims
// `windowCalls` as the window thread's queue and starts `mainSequence` on a
// thread of its own; it carries out the calls queued meanwhile until the main
// sequence hands the window thread's procedure over (StartWindowThread), and
// then runs that procedure (which never returns). Called once.
void RunThreads(CallQueue& windowCalls, void (*mainSequence)());

}  // namespace platform
