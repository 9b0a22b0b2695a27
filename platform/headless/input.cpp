// The headless backend: scripted pointers, gamepads, focus and fullscreen.
#include "platform/headless/input.h"

#include "platform/headless/world.h"

namespace platform::headless {

namespace {

// Guarded by the world's lock.
struct InputState {
  bool unfocused = false;
  platform::GamepadState pads;
  platform::Size monitor;  // {0, 0}: the screen's size
  bool fullscreen = false;
  // The window as it was before fullscreen.
  platform::Rect windowOuter;
  // Filled in only when fullscreen is switched on, and read back when it is switched off.
  platform::Size windowClient;
};
InputState input;

// Takes the world's lock itself, so the caller must not hold it. Coordinates go through unclipped.
void PushPointer(EventKind kind, int id, int x, int y) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  Event e;
  e.kind = kind;
  e.pointer = id;
  e.x = x;
  e.y = y;
  PushEvent(w, e);
}

// A fullscreen change: the client area at its new size, lost until painted.
void Resized(World& w, platform::Size client, bool fullscreen) {
  // The caller holds the lock. The bitmap is resized first because WholeClientPaint reads its
  // size: going from 640x480 to 1920x1080 queues a paint of {0, 0, 1920, 1080}, after the Resized
  // event.
  Resize(w.client, client.width, client.height, 0);
  Event e;
  e.kind = EventKind::Resized;
  e.fullscreen = fullscreen;
  PushEvent(w, e);
  PushEvent(w, WholeClientPaint(w));
}

}  // namespace

void PointerDown(int id, int x, int y) {
  PushPointer(EventKind::PointerDown, id, x, y);
}
void PointerMove(int id, int x, int y) {
  PushPointer(EventKind::PointerMove, id, x, y);
}
void PointerUp(int id, int x, int y) {
  PushPointer(EventKind::PointerUp, id, x, y);
}
void PointerCancel(int id) {
  PushPointer(EventKind::PointerCancel, id, 0, 0);
}

void LoseFocus() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  input.unfocused = true;
  // No KeyUp events are queued for these keys; the window thread gets just the FocusLost. A later
  // ReleaseKey for one of them finds it already up and does nothing. Waiting taps stay in line.
  w.down.fill(false);
  Event e;
  e.kind = EventKind::FocusLost;
  PushEvent(w, e);
}

void GainFocus() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  // Queues no event, and keys dropped by LoseFocus stay up until pressed again.
  input.unfocused = false;
}

void SetGamepads(const platform::GamepadState& pads) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  // Stored even while unfocused, and reported once the focus is back.
  input.pads = pads;
}

void SetMonitorSize(int width, int height) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  // Read when fullscreen is next switched on; a window already fullscreen keeps its size.
  input.monitor = {width, height};
}

bool IsFullscreen() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return input.fullscreen;
}

}  // namespace platform::headless

namespace platform {

void SetFullscreen(Window*, bool on) {
  headless::World& w = headless::TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  headless::InputState& in = headless::input;
  // A repeated "on" must stop here, or the fullscreen geometry would overwrite the saved window.
  if (on == in.fullscreen) return;
  in.fullscreen = on;
  if (on) {
    in.windowOuter = w.window.outer;
    in.windowClient = {w.client.width, w.client.height};
    // Both sides must be positive: {2560, 0} falls back to the screen's size.
    const Size monitor = in.monitor.width > 0 && in.monitor.height > 0
                             ? in.monitor
                             : Size{w.options.screenWidth, w.options.screenHeight};
    w.window.outer = {0, 0, monitor.width, monitor.height};
    headless::Resized(w, monitor, true);
  } else {
    w.window.outer = in.windowOuter;
    headless::Resized(w, in.windowClient, false);
  }
}

GamepadState ReadGamepads() {
  headless::World& w = headless::TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  if (headless::input.unfocused) return {};
  return headless::input.pads;
}

}  // namespace platform
