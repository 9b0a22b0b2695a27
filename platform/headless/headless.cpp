// The headless backend: the platform layer without a display or a sound
// device, for tests that play whole games in milliseconds.
//
// LIMITATIONS (what it does not do that the game expects of a platform):
// - There is no screen: the window is a bitmap of its client area that the
//   test reads. The window has no frame, so its outer size is its client size.
// - Nothing is heard: a beep is recorded and takes its length on the virtual
//   clock. Sleeps of the game thread take no real time at all.
// - One program runs per process; after it has ended the game and window
//   threads stop for good at their next call into the platform.
#include "platform/headless/headless.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "io/wav.h"

namespace platform {
struct Window {};
}  // namespace platform

namespace headless {

namespace {

using host::Bitmap;
using platform::Event;
using platform::EventKind;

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
  platform::Window handle;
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

}  // namespace

void Start(void (*mainSequence)(), const Options& options) {
  World& w = TheWorld();
  {
    std::lock_guard<std::mutex> lock(w.m);
    if (w.started) {
      std::fprintf(stderr, "headless: one program per process\n");
      std::abort();
    }
    w.started = true;
    w.options = options;
  }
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

void PressKey(int key) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  if (key >= 0 && key < 256) w.down[std::size_t(key)] = true;
}

void ReleaseKey(int key) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  if (key >= 0 && key < 256) w.down[std::size_t(key)] = false;
}

void TapKey(int key) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.taps.push_back(key);
}

int PendingTaps() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return int(w.taps.size());
}

void CloseWindow() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  Event e;
  e.kind = EventKind::Close;
  PushEvent(w, e);
}

void ExposeWindow() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  PushEvent(w, WholeClientPaint(w));
}

void CoverWindow() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  HandOverDeferredWake(w);
  w.everCovered = true;
  std::fill(w.client.pixels.begin(), w.client.pixels.end(), CoveredColour);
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

Bitmap WindowPixels() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.client;
}

WindowState Window() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.window;
}

std::vector<Sound> Sounds() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.sounds;
}

std::vector<MessageBox> MessageBoxes() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.boxes;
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

}  // namespace headless

// ---------------------------------------------------------------------------
// The platform layer.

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
  std::string path(gamePath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

Size ScreenSize() {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return {w.options.screenWidth, w.options.screenHeight};
}

Window* CreateMainWindow(const char* caption) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.window.created = true;
  w.window.caption = caption;
  w.window.outer = w.options.defaultWindow;
  headless::Resize(w.client, w.window.outer.width, w.window.outer.height, 0);
  return &w.handle;
}

void ShowMainWindow(Window*) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.window.shown = true;
  headless::PushEvent(w, headless::WholeClientPaint(w));
}

void DestroyMainWindow(Window*) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.window.created = false;
  w.window.shown = false;
}

Event WaitEvent(Window*) {
  headless::World& w = TheWorld();
  std::unique_lock<std::mutex> lock(w.m);
  w.windowThreadWaiting = true;
  if (w.events.empty()) {
    // Idle: the game's clock may move on, and the test may look.
    w.gameCv.notify_one();
    NotifyTestIfSettled(w);
  }
  w.windowCv.wait(lock, [&] { return w.ended || !w.events.empty(); });
  if (w.ended) headless::Park(lock);
  w.windowThreadWaiting = false;
  const Event e = w.events.front();
  w.events.pop_front();
  if (e.kind == EventKind::Wake) w.wakePending = false;
  if (e.kind == EventKind::Paint) ++w.window.paints;
  return e;
}

void PostWake(Window*) {
  headless::World& w = TheWorld();
  // A Wake still pending covers this draw too: the window thread clears the
  // flag before it takes the BackBuffer's dirty part, so a draw that still
  // sees the flag set is presented by the pending Wake.
  if (w.wakePending.load()) return;
  std::lock_guard<std::mutex> lock(w.m);
  if (w.wakePending.load()) return;
  w.wakePending.store(true);
  if (std::this_thread::get_id() == w.gameThread && !w.gameBlocked) {
    if (!w.everCovered) {
      w.deferredWake = true;
    } else {
      // Presented before the game's clock moves on.
      Event e;
      e.kind = EventKind::Wake;
      w.events.push_back(e);
      w.windowNudgeDue = true;
    }
    return;
  }
  Event e;
  e.kind = EventKind::Wake;
  headless::PushEvent(w, e);
}

Size ClientSize(Window*) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return {w.client.width, w.client.height};
}

void Present(Window*, int x, int y, const PixelBlock& block) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  ++w.window.presents;
  Bitmap& c = w.client;
  // The core hands over blocks inside the client area; one that is not (the
  // window was resized meanwhile) is cut to it.
  const int right = std::min(c.width, x + block.width);
  const int bottom = std::min(c.height, y + block.height);
  if (x < 0 || y < 0 || right <= x) return;
  for (int row = y; row < bottom; ++row) {
    const std::uint32_t* from = block.pixels + std::size_t(row - y) * std::size_t(block.stride);
    std::copy(from, from + (right - x), c.pixels.data() + std::size_t(row) * c.width + x);
  }
}

void SetCaption(Window*, const char* caption) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.window.caption = caption;
}

void SetSmallIcon(Window*, const PixelBlock& icon) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.window.hasSmallIcon = true;
  Bitmap& to = w.window.smallIcon;
  to.width = icon.width;
  to.height = icon.height;
  to.pixels.assign(std::size_t(icon.width) * std::size_t(icon.height), 0u);
  for (int row = 0; row < icon.height; ++row) {
    const std::uint32_t* from = icon.pixels + std::size_t(row) * std::size_t(icon.stride);
    std::copy(from, from + icon.width, to.pixels.data() + std::size_t(row) * icon.width);
  }
}

void SetFixedFrame(Window*) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.window.fixedFrame = true;
}

void SetOuterGeometry(Window*, int x, int y, int width, int height, int zoom) {
  // The headless window has no frame: its client area is the outer size,
  // times the zoom.
  zoom = std::max(zoom, 1);
  width *= zoom;
  height *= zoom;
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.window.outer = {x, y, width, height};
  // A new size loses the client area's pixels until it is painted again.
  headless::Resize(w.client, width, height, 0);
  headless::PushEvent(w, headless::WholeClientPaint(w));
}

void ShowErrorBox(Window*, const char* caption, const char* text) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.boxes.push_back({caption, text});
}

bool KeyIsDown(int key) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  if (key < 0 || key >= 256) return false;
  if (!w.taps.empty() && w.taps.front() == key) {
    if (std::this_thread::get_id() == w.gameThread) w.tapSeen = true;
    return true;
  }
  return w.down[std::size_t(key)];
}

void PlayWavFile(const std::string& path) {
  io::WavSound sound;
  const bool fromFile = io::ReadWavFile(path, sound);
  const std::int64_t length = fromFile ? sound.LengthMs() : headless::DefaultBeepMs;
  headless::World& w = TheWorld();
  std::unique_lock<std::mutex> lock(w.m);
  if (w.ended) headless::Park(lock);
  if (w.options.audioDevice && w.options.record) {
    w.sounds.push_back({path, w.now, length, fromFile});
  }
  headless::AdvanceGameClock(lock, int(length));
}

}  // namespace platform
