// The SDL2 backend: process, threads and the window thread's call queue.
//
// LIMITATIONS of this backend, against what the game expects of its host:
// - Keys are seen only while the game window has the keyboard focus: the key
//   table is kept from the window's key events, and every key counts as up
//   after the focus is lost. Keys are physical positions (scancodes) named
//   as on a US keyboard; the numeric pad's digits count whatever NumLock says.
// - There is no system default sound: a sound file that cannot be played
//   plays our own short beep instead.
// - Beeps end a few milliseconds later than heard, since the end is reckoned
//   from the device's buffer size, not reported by the device.
// - A message box shown from another thread is shown by the window thread;
//   the game window is not repainted while it is open.
// - The frame size is what the window manager reports; with no window manager
//   there is no frame and the client area takes the whole outer size.
// - A fixed frame is asked for, not imposed: the window gets minimum size =
//   maximum size, and the window manager decides what that means for its
//   buttons (openbox keeps drawing a maximise button that does nothing).
#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/window_thread.h"

namespace platform {

namespace sdl {

namespace {

// A call queued for the window thread. A caller that waits for it keeps
// its own reference; one that does not leaves it to the queue.
struct QueuedCall {
  std::function<void()> call;
  bool done = false;  // guarded by callLock
};

std::mutex callLock;
std::condition_variable callChanged;
std::deque<std::shared_ptr<QueuedCall>> queuedCalls;
Uint32 callEventType = 0;
bool windowThreadKnown = false;
std::thread::id windowThreadId;
void (*windowProc)() = nullptr;

}  // namespace

void ClaimWindowThread() {
  std::lock_guard<std::mutex> guard(callLock);
  if (windowThreadKnown) return;
  windowThreadKnown = true;
  windowThreadId = std::this_thread::get_id();
}

bool OnWindowThread() {
  std::lock_guard<std::mutex> guard(callLock);
  return windowThreadKnown && windowThreadId == std::this_thread::get_id();
}

void SetCallEventType(Uint32 type) {
  std::lock_guard<std::mutex> guard(callLock);
  callEventType = type;
}

namespace {

// Queues `call` for the window thread and wakes it. Returns null, having run
// the call, when the caller is the window thread or none is known yet.
std::shared_ptr<QueuedCall> Queue(std::function<void()> call) {
  Uint32 eventType = 0;
  std::shared_ptr<QueuedCall> queued;
  {
    std::lock_guard<std::mutex> guard(callLock);
    if (windowThreadKnown && windowThreadId != std::this_thread::get_id()) {
      queued = std::make_shared<QueuedCall>();
      queued->call = std::move(call);
      queuedCalls.push_back(queued);
      eventType = callEventType;
    }
  }
  if (queued == nullptr) {
    call();
    return nullptr;
  }
  callChanged.notify_all();  // the window thread may be parked in RunProgram
  if (eventType != 0) {
    SDL_Event event{};
    event.type = eventType;
    SDL_PushEvent(&event);
  }
  return queued;
}

}  // namespace

void CallOnWindowThread(const std::function<void()>& call) {
  const std::shared_ptr<QueuedCall> queued = Queue(call);
  if (queued == nullptr) return;
  std::unique_lock<std::mutex> lock(callLock);
  callChanged.wait(lock, [&] { return queued->done; });
}

void PostToWindowThread(std::function<void()> call) {
  Queue(std::move(call));
}

void RunQueuedCalls() {
  std::unique_lock<std::mutex> lock(callLock);
  while (!queuedCalls.empty()) {
    const std::shared_ptr<QueuedCall> queued = queuedCalls.front();
    queuedCalls.pop_front();
    lock.unlock();
    queued->call();
    lock.lock();
    queued->done = true;
    callChanged.notify_all();
  }
}

}  // namespace sdl

int RunProgram(void (*mainSequence)()) {
  // One allocator arena for the whole process. Every capture thread makes
  // one array of pixels and ends; an arena of its own for each (the C
  // library's default, up to 8 a processor) would cost more than the arrays.
  mallopt(M_ARENA_MAX, 1);
  sdl::ClaimWindowThread();
  std::thread(mainSequence).detach();
  void (*proc)() = nullptr;
  {
    std::unique_lock<std::mutex> lock(sdl::callLock);
    for (;;) {
      sdl::callChanged.wait(lock, [] { return sdl::windowProc || !sdl::queuedCalls.empty(); });
      if (sdl::windowProc) break;
      lock.unlock();
      sdl::RunQueuedCalls();
      lock.lock();
    }
    proc = sdl::windowProc;
  }
  proc();
  return 0;
}

void StartWindowThread(void (*windowThread)()) {
  {
    std::lock_guard<std::mutex> guard(sdl::callLock);
    sdl::windowProc = windowThread;
  }
  sdl::callChanged.notify_all();
}

void SleepMs(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

void EndProcess(int code) {
  std::_Exit(code);
}

std::string NativePath(const char* gamePath) {
  std::string path = gamePath ? gamePath : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace platform
