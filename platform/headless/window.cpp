// The headless backend: the in-memory window, the keys and the message boxes,
// and the test's hands on them.
#include <algorithm>

#include "platform/headless/world.h"

// The one window; what it shows and how the program set it up is World's.
struct platform::Window {};

namespace platform::headless {

namespace {

platform::Window theWindow;

// A key changes state; the window sees the change as an event, as it would
// from a keyboard.
void SetKey(int key, bool down) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  if (key < 0 || key >= 256 || w.down[std::size_t(key)] == down) return;
  w.down[std::size_t(key)] = down;
  if (!w.windowThreadStarted) return;
  Event e;
  e.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
  e.key = key;
  PushEvent(w, e);
}

}  // namespace

void PressKey(int key) {
  SetKey(key, true);
}

void ReleaseKey(int key) {
  SetKey(key, false);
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

std::vector<MessageBox> MessageBoxes() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.boxes;
}

}  // namespace platform::headless

namespace platform {

using headless::TheWorld;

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
  return &headless::theWindow;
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

void ShowErrorBox(Window*, const char* caption, const char* text) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.boxes.push_back({caption, text});
}

}  // namespace platform
