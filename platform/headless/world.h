// Inside the headless backend: the one shared state of the program under
// test, its lock, and the steps of the virtual clock that its parts share.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"

namespace platform::headless {

// A colour the game never draws: a covered window shows it until repainted.
constexpr std::uint32_t CoveredColour = 0x00FF00FF;

struct World {
  std::mutex m;
  // Each waiting party has a condition of its own, so that a change wakes only
  // a thread that may go on because of it: the game thread (its clock), the
  // window thread (its events) and the test (a settled moment). Threads
  // parked at the end wait on the fourth.
  std::condition_variable gameCv;
  std::condition_variable windowCv;
  std::condition_variable testCv;
  std::condition_variable parkCv;
  Options options;
  bool started = false;

  // The virtual clock. The game thread's sleeps end at `gameWake`, once the
  // test allows that moment (`limit`) and the window thread is idle.
  std::int64_t now = 0;
  std::int64_t limit = 0;
  std::thread::id gameThread;
  bool gameBlocked = false;
  std::int64_t gameWake = 0;
  int stopAtSleepMs = -1;  // RunUntilSleep: stop at the start of such a sleep
  bool stoppedAtSleep = false;

  // The window thread and its events.
  bool windowThreadStarted = false;
  bool windowThreadWaiting = false;
  std::deque<Event> events;
  // Written under `m`; PostWake reads it without the lock first, so that the
  // draws after the first of a batch cost no lock here.
  std::atomic<bool> wakePending{false};
  // Wakes of the running game thread that no thread has been woken for yet.
  // While the window shows what the BackBuffer holds (it has not been
  // covered), presenting late shows the same pixels as presenting at once, so
  // such a Wake waits until the test may look (or another event comes) and
  // then presents everything drawn meanwhile in one go. Once the window has
  // been covered, every batch of drawing is presented before the game's clock
  // moves on, as a window thread that is never late would.
  bool deferredWake = false;
  bool windowNudgeDue = false;
  bool everCovered = false;

  // The window.
  WindowState window;
  Bitmap client;

  // The end of the program.
  bool ended = false;
  int exitCode = 0;
  // The game thread has stopped for good (parked after the end, or its main
  // sequence returned): from then on nothing of the program runs, and the
  // test may end its process.
  bool gameStopped = false;

  // Keys held by the test, and taps waiting to be seen.
  std::array<bool, 256> down{};
  std::deque<int> taps;
  bool tapSeen = false;

  // What happened.
  std::vector<Sound> sounds;
  std::vector<MessageBox> boxes;
  std::vector<SleepRecord> sleeps;
  std::int64_t yields = 0;
  void (*yieldHook)() = nullptr;

  // The window thread has handled every event and waits for the next.
  bool WindowIdle() const {
    return !windowThreadStarted || (windowThreadWaiting && events.empty());
  }
  // ... and no Wake waits to be handed to it.
  bool WindowUpToDate() const { return WindowIdle() && !deferredWake; }
};

// The program's state, made once and never destroyed.
World& TheWorld();

// Blocks the calling thread for good: the program has ended.
[[noreturn]] void Park(std::unique_lock<std::mutex>& lock);

// Whether the test may look now, and waking it when it may.
bool Settled(const World& w);
void NotifyTestIfSettled(World& w);
// The program has ended: every waiting thread looks again.
void NotifyAll(World& w);
// Hands a Wake held back to the window thread; PrepareToSettle does so when
// the game thread waits where the test may look.
void HandOverDeferredWake(World& w);
void PrepareToSettle(World& w);

// The client area's bitmap at a new size, filled with `colour`.
void Resize(Bitmap& b, int width, int height, std::uint32_t colour);
// An event for the window thread, in the order posted.
void PushEvent(World& w, const Event& e);
Event WholeClientPaint(const World& w);

// Keeps a line that the program wrote with WriteDiagnostic.
void RecordDiagnostic(const char* line);

// The game thread's clock moves on by `ms` (see main.cpp).
void AdvanceGameClock(std::unique_lock<std::mutex>& lock, int ms);

}  // namespace platform::headless
