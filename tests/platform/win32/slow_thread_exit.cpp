// Makes every thread's end slow, as a loaded machine does: a TLS callback that
// sleeps a millisecond as the thread ends, before the thread library's own
// callback runs. The loader calls an executable's TLS callbacks in the order of
// their .CRT$XL? sections; the thread library's is in .CRT$XLF, this one in
// .CRT$XLE, so it runs first. Linked into the stress tests only, never into
// the game.
#include "tests/platform/win32/slow_thread_exit.h"

#include <windows.h>

namespace slow_thread_exit {

namespace {

std::atomic<long> exits{0};

void NTAPI SlowExit(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_DETACH) return;
  exits.fetch_add(1, std::memory_order_relaxed);
  Sleep(1);
}

}  // namespace

long Count() {
  return exits.load(std::memory_order_relaxed);
}

}  // namespace slow_thread_exit

// The callback's entry in the executable's TLS callback table; `used`, as
// nothing refers to it by name.
extern "C" {
__attribute__((section(".CRT$XLE"), used)) PIMAGE_TLS_CALLBACK glimtorSlowThreadExit =
    slow_thread_exit::SlowExit;
}
