// The headless backend: the platform layer without a display or a sound
// device, for tests that play whole games in milliseconds.
//
// LIMITATIONS of this backend, against what the game expects of its host:
// - There is no screen: the window is a bitmap of its client area that the
//   test reads. The window has no frame, so its outer size is its client size.
// - Nothing is heard: a beep is recorded and takes its length on the virtual
//   clock. Sleeps of the game thread take no real time at all.
// - One program runs per process; after it has ended the game and window
//   threads stop for good at their next call into the platform.
//
// This file: the shared state, the virtual clock, the process and its threads,
// and the record of sleeps; window.cpp has the window, the keys and the
// message boxes, sound.cpp the beeps.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/headless/world.h"

namespace platform::headless {

// Made once and never destroyed, so that threads parked in it at the end of
// the process never meet a destroyed lock.
World& TheWorld() {
  static World* world = new World;
  return *world;
}

// Blocks the calling thread for good: the program has ended.
[[noreturn]] void Park(std::unique_lock<std::mutex>& lock) {
  World& w = TheWorld();
  if (std::this_thread::get_id() == w.gameThread) {
    w.gameStopped = true;
    w.testCv.notify_all();
  }
  for (;;) w.parkCv.wait(lock);
}

// Whether the test may look now: the game thread waits past the allowed
// moment (or at a requested sleep), and the window thread is idle with
// everything presented.
bool Settled(const World& w) {
  // After the end the game thread may still be drawing into the released
  // BackBuffer until its next call into the platform; wait for it to stop.
  if (w.ended) return w.gameStopped || w.gameThread == std::thread::id();
  return w.gameBlocked && (w.stoppedAtSleep || w.gameWake > w.limit) && w.WindowUpToDate();
}

// Wakes the test when the moment it waits for has come.
void NotifyTestIfSettled(World& w) {
  if (Settled(w)) w.testCv.notify_all();
}

// The program has ended: every waiting thread looks again.
void NotifyAll(World& w) {
  w.gameCv.notify_all();
  w.windowCv.notify_all();
  w.testCv.notify_all();
}

// Hands a Wake held back to the window thread.
void HandOverDeferredWake(World& w) {
  if (!w.deferredWake) return;
  w.deferredWake = false;
  Event e;
  e.kind = EventKind::Wake;
  w.events.push_back(e);
  w.windowNudgeDue = false;
  w.windowCv.notify_one();
}

// The game thread waits where the test may look: the window thread presents
// what was held back.
void PrepareToSettle(World& w) {
  if (w.gameBlocked && (w.stoppedAtSleep || w.gameWake > w.limit)) HandOverDeferredWake(w);
}

void Resize(Bitmap& b, int width, int height, std::uint32_t colour) {
  b.width = std::max(width, 0);
  b.height = std::max(height, 0);
  b.pixels.assign(std::size_t(b.width) * std::size_t(b.height), colour);
}

void PushEvent(World& w, const Event& e) {
  HandOverDeferredWake(w);  // events stay in the order they were posted
  w.events.push_back(e);
  w.windowNudgeDue = false;
  w.windowCv.notify_one();
}

Event WholeClientPaint(const World& w) {
  Event e;
  e.kind = EventKind::Paint;
  e.area = {0, 0, w.client.width, w.client.height};
  return e;
}

// The game thread's clock moves on by `ms`: it blocks until the test allows
// that moment and the window thread is idle. Taps that the game has seen are
// let go as the clock moves.
void AdvanceGameClock(std::unique_lock<std::mutex>& lock, int ms) {
  World& w = TheWorld();
  if (w.tapSeen) {
    w.taps.pop_front();
    w.tapSeen = false;
  }
  const std::int64_t wake = w.now + ms;
  if (w.stopAtSleepMs == ms) w.stoppedAtSleep = true;
  w.gameBlocked = true;
  w.gameWake = wake;
  if (w.windowNudgeDue) {
    w.windowNudgeDue = false;
    w.windowCv.notify_one();
  }
  PrepareToSettle(w);
  NotifyTestIfSettled(w);
  w.gameCv.wait(
      lock, [&] { return w.ended || (!w.stoppedAtSleep && wake <= w.limit && w.WindowIdle()); });
  if (w.ended) Park(lock);
  w.now = wake;
  w.gameBlocked = false;
}

void Start(void (*mainSequence)(), const Options& options) {
  World& w = TheWorld();
  // Held until the game thread is detached: its last step takes the lock
  // too, so it cannot end before. (A thread detached after its end breaks
  // some thread libraries, mingw-w64's winpthreads among them; a test's main
  // sequence may return at once.)
  std::lock_guard<std::mutex> lock(w.m);
  if (w.started) {
    std::fprintf(stderr, "headless: one program per process\n");
    std::abort();
  }
  w.started = true;
  w.options = options;
  std::thread game([mainSequence] {
    World& world = TheWorld();
    {
      std::lock_guard<std::mutex> lock(world.m);
      world.gameThread = std::this_thread::get_id();
    }
    mainSequence();
    std::lock_guard<std::mutex> lock(world.m);
    world.gameStopped = true;
    world.testCv.notify_all();
  });
  game.detach();
}

std::int64_t Now() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.now;
}

bool RunUntil(std::int64_t moment) {
  World& w = TheWorld();
  std::unique_lock<std::mutex> lock(w.m);
  w.stopAtSleepMs = -1;
  w.stoppedAtSleep = false;
  w.limit = std::max(moment, w.now);
  PrepareToSettle(w);
  w.gameCv.notify_one();
  w.testCv.wait(lock, [&] { return Settled(w); });
  if (!w.ended) w.now = std::max(w.now, w.limit);
  return !w.ended;
}

bool RunFor(std::int64_t ms) {
  return RunUntil(Now() + ms);
}

bool RunUntilSleep(int ms, std::int64_t limitMs) {
  World& w = TheWorld();
  std::unique_lock<std::mutex> lock(w.m);
  w.stopAtSleepMs = ms;
  w.stoppedAtSleep = false;
  w.limit = w.now + limitMs;
  PrepareToSettle(w);
  w.gameCv.notify_one();
  w.testCv.wait(lock, [&] { return Settled(w); });
  const bool found = w.stoppedAtSleep && !w.ended;
  w.stopAtSleepMs = -1;
  if (!found && !w.ended) w.now = std::max(w.now, w.limit);
  // Hold the game where it is until the next RunUntil.
  w.limit = w.now;
  return found;
}

namespace {

// Lines come from any thread, also while a thread holds the world's lock:
// they have a lock of their own. Made once and never destroyed.
struct DiagnosticRecord {
  std::mutex lock;
  std::vector<std::string> lines;  // guarded by `lock`
};

DiagnosticRecord& TheDiagnostics() {
  static DiagnosticRecord* record = new DiagnosticRecord;
  return *record;
}

}  // namespace

void RecordDiagnostic(const char* line) {
  DiagnosticRecord& record = TheDiagnostics();
  std::lock_guard<std::mutex> guard(record.lock);
  record.lines.emplace_back(line);
}

std::vector<std::string> Diagnostics() {
  DiagnosticRecord& record = TheDiagnostics();
  std::lock_guard<std::mutex> guard(record.lock);
  return record.lines;
}

bool Ended() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.ended;
}

int ExitCode() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.exitCode;
}

std::vector<SleepRecord> Sleeps() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.sleeps;
}

std::int64_t YieldCount() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.yields;
}

void OnYield(void (*hook)()) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.yieldHook = hook;
}

}  // namespace platform::headless

// ---------------------------------------------------------------------------
// The platform layer: process and threads.

namespace platform {

using headless::TheWorld;

int RunProgram(void (*mainSequence)()) {
  headless::Start(mainSequence);
  headless::World& w = TheWorld();
  std::unique_lock<std::mutex> lock(w.m);
  w.limit = INT64_MAX;
  w.gameCv.notify_one();
  w.testCv.wait(lock, [&] { return w.ended; });
  return w.exitCode;
}

void StartWindowThread(void (*windowThread)()) {
  headless::World& w = TheWorld();
  {
    std::lock_guard<std::mutex> lock(w.m);
    w.windowThreadStarted = true;
  }
  std::thread(windowThread).detach();
}

void SleepMs(int ms) {
  headless::World& w = TheWorld();
  std::unique_lock<std::mutex> lock(w.m);
  const bool game = std::this_thread::get_id() == w.gameThread;
  // After the end only the game thread stops for good. A capture thread
  // still running goes on to its next stop check, so that destroying its
  // slot (the test process's own exit) can join it.
  if (w.ended && game) headless::Park(lock);
  if (ms <= 0) {
    ++w.yields;
    void (*hook)() = w.yieldHook;
    lock.unlock();
    if (hook != nullptr) hook();
    // The window thread goes by the virtual clock, not by the game thread's
    // time slices, so the game thread has nothing to hand over by yielding.
    if (!game) std::this_thread::yield();
    return;
  }
  if (!game) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  if (w.options.record) w.sleeps.push_back({w.now, ms});
  headless::AdvanceGameClock(lock, ms);
}

void EndProcess(int code) {
  headless::World& w = TheWorld();
  std::unique_lock<std::mutex> lock(w.m);
  if (!w.ended) {
    w.ended = true;
    w.exitCode = code;
  }
  NotifyAll(w);
  headless::Park(lock);
}

std::string NativePath(const char* gamePath) {
  std::string path = gamePath ? gamePath : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

void WriteDiagnostic(const char* line) {
  headless::RecordDiagnostic(line);
  std::fprintf(stderr, "%s\n", line);
}

}  // namespace platform
