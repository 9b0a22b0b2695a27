// Process and threads on the C++ standard library (see std_process.h).
#include "platform/std_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace platform {

namespace {

// Set before the main sequence starts, so every thread it starts sees it.
CallQueue* startCalls = nullptr;
// The window thread's procedure, once the main sequence has handed it over.
std::atomic<void (*)()> windowProc{nullptr};

}  // namespace

void RunThreads(CallQueue& windowCalls, void (*mainSequence)()) {
  startCalls = &windowCalls;
  windowCalls.ClaimWindowThread();
  std::thread(mainSequence).detach();
  windowCalls.RunUntil([] { return windowProc.load() != nullptr; });
  windowProc.load()();
}

void StartWindowThread(void (*windowThread)()) {
  windowProc.store(windowThread);
  startCalls->Notify();
}

void SleepMs(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

std::string NativePath(const char* gamePath) {
  std::string path = gamePath ? gamePath : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

void WriteDiagnostic(const char* line) {
  // One call, so that lines of two threads never mix; in a page, Emscripten
  // hands stderr to the browser's console a line at a time.
  std::fprintf(stderr, "%s\n", line);
}

}  // namespace platform
