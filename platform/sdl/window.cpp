// The SDL2 backend: the window, its events (keys, pointers, focus), presenting,
// fullscreen, the key table and the message box.
//
// Presenting copies into the window's own surface (no renderer, no GL) and
// updates just the presented rectangle.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/gamepads.h"
#include "platform/sdl/window_thread.h"
#ifdef GLIMTOR_HAVE_X11
#include "platform/sdl/x11_geometry.h"
#endif

namespace platform::sdl {

// The mouse is one pointer; each finger down is another, with an id of its
// own from a few ids for fingers.
constexpr int MousePointer = 0;
constexpr int FirstFingerPointer = 1;
constexpr std::size_t Fingers = 10;

struct Finger {
  bool down = false;
  SDL_TouchID touch = 0;
  SDL_FingerID finger = 0;
};

// Where the window was before it went fullscreen: the frame's outer corner
// on the screen, the client area's size and the frame's borders.
struct WindowedGeometry {
  bool known = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
};

}  // namespace platform::sdl

struct platform::Window {
  SDL_Window* sdl = nullptr;
  Uint32 id = 0;
  std::atomic<bool> wakePending{false};
  // Whether the window manager's frame sizes have been learned, or waited
  // for in vain (no window manager, or one that draws no frame).
  bool frameSettled = false;
  // The rest is the window thread's only.
  // Events found while handling another, handed out before any new one.
  std::deque<Event> pending;
  // The left mouse button is down, and whether the mouse is captured for it.
  bool mouseDown = false;
  bool mouseCaptured = false;
  std::array<platform::sdl::Finger, platform::sdl::Fingers> fingers{};
  // Fullscreen, as the last Resized said, and how the window was before.
  bool fullscreen = false;
  platform::sdl::WindowedGeometry windowed;
};

namespace platform::sdl {

namespace {

// Window thread only.
bool videoTried = false;
bool videoReady = false;
// Written once by the window thread before any window exists.
std::atomic<Uint32> wakeEventType{0};
std::atomic<Uint32> callEventType{0};

std::array<std::atomic<bool>, 256> keyTable{};

bool InitVideo() {
  if (videoTried) return videoReady;
  videoTried = true;
  sdl::WindowCalls.ClaimWindowThread();
  // Plain surface updates, no GL texture behind the window surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Ctrl+C and SIGTERM end the process as usual, not through a Close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A windowed game has no reason to hold off the screen saver.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  // Keys are read as keys; no text input, no input method in the way.
  SDL_StopTextInput();
  const Uint32 first = SDL_RegisterEvents(2);
  if (first == Uint32(-1)) return false;
  wakeEventType = first;
  callEventType = first + 1;
  PrepareGamepads();
  // Calls queued for the window thread wake its event wait.
  sdl::WindowCalls.SetWaker([type = first + 1] {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  });
  videoReady = true;
  return true;
}

// Virtual-key code of a physical key: the keys the game polls, and F11 and
// Esc, which the window thread reads for fullscreen; 0 for any other key.
int VirtualKey(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return KeyA + (code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
    return KeyDigit0 + 1 + (code - SDL_SCANCODE_1);
  }
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
    return KeyPad0 + 1 + (code - SDL_SCANCODE_KP_1);
  }
  switch (code) {
    case SDL_SCANCODE_ESCAPE:
      return KeyEscape;
    case SDL_SCANCODE_F11:
      return KeyF11;
    case SDL_SCANCODE_0:
      return KeyDigit0;
    case SDL_SCANCODE_KP_0:
      return KeyPad0;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return KeyEnter;
    case SDL_SCANCODE_LEFT:
      return KeyLeft;
    case SDL_SCANCODE_UP:
      return KeyUp;
    case SDL_SCANCODE_RIGHT:
      return KeyRight;
    case SDL_SCANCODE_DOWN:
      return KeyDown;
    default:
      return 0;
  }
}

void ReleaseAllKeys() {
  for (auto& key : keyTable) key.store(false, std::memory_order_relaxed);
}

Rect ClientArea(SDL_Window* window) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  return {0, 0, width, height};
}

// The frame's border sizes as the window manager reports them. Right after
// the window is mapped they may not be known yet: wait for them, bounded,
// pumping events (which keeps them queued for WaitEvent).
void FrameBorders(Window* window, int& top, int& left, int& bottom, int& right) {
  top = left = bottom = right = 0;
  const Uint64 until = SDL_GetTicks64() + 500;
  for (;;) {
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) != 0) {
      top = left = bottom = right = 0;
      window->frameSettled = true;
    }
    if (top || left || bottom || right) window->frameSettled = true;
    if (window->frameSettled || SDL_GetTicks64() >= until) break;
    SDL_Delay(5);
  }
  window->frameSettled = true;
}

// Pumps events until the window shows the client size and position asked
// for, or a short while has passed.
void WaitForGeometry(Window* window, int x, int y, int width, int height) {
  const Uint64 until = SDL_GetTicks64() + 500;
  for (;;) {
    SDL_PumpEvents();
    int w = 0, h = 0, px = 0, py = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    SDL_GetWindowPosition(window->sdl, &px, &py);
    if ((w == width && h == height && px == x && py == y) || SDL_GetTicks64() >= until) return;
    SDL_Delay(5);
  }
}

void ApplyClientGeometry(Window* window, int x, int y, int width, int height) {
  // A window that cannot be resized has minimum size = maximum size; move
  // both along, in the order that keeps minimum <= maximum.
  if (!(SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_RESIZABLE)) {
    int maxW = 0, maxH = 0;
    SDL_GetWindowMaximumSize(window->sdl, &maxW, &maxH);
    if (maxW && maxH && (width > maxW || height > maxH)) {
      SDL_SetWindowMaximumSize(window->sdl, std::max(maxW, width), std::max(maxH, height));
    }
    SDL_SetWindowMinimumSize(window->sdl, width, height);
    SDL_SetWindowMaximumSize(window->sdl, width, height);
  }
  SDL_SetWindowSize(window->sdl, width, height);
  SDL_SetWindowPosition(window->sdl, x, y);
  WaitForGeometry(window, x, y, width, height);
}

void ApplyOuterGeometry(Window* window, int x, int y, int width, int height, int zoom) {
  int top, left, bottom, right;
  FrameBorders(window, top, left, bottom, right);
  // The window manager may still be redrawing the frame for a style change
  // made just before (a fixed frame loses its resize handles): when the
  // borders have changed by the time the window has its new geometry, place
  // it again with the new ones.
  for (int round = 0; round < 3; ++round) {
    // SDL places the client area; the frame's corner lies the borders above
    // and to the left of it.
    ApplyClientGeometry(window, x + left, y + top, zoom * std::max(1, width - left - right),
                        zoom * std::max(1, height - top - bottom));
    int t = 0, l = 0, b = 0, r = 0;
    if (SDL_GetWindowBordersSize(window->sdl, &t, &l, &b, &r) != 0) break;
    if (t == top && l == left && b == bottom && r == right) break;
    top = t, left = l, bottom = b, right = r;
  }
}

SDL_Surface* SurfaceOf(const PixelBlock& block) {
  if (block.pixels == nullptr || block.width <= 0 || block.height <= 0 || block.width > 4096 ||
      block.height > 4096 || block.stride < block.width) {
    return nullptr;
  }
  // The pixels are only read.
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(block.pixels), block.width,
                                            block.height, 32, block.stride * 4,
                                            SDL_PIXELFORMAT_XRGB8888);
}

// ---- Pointers

Event PointerEvent(EventKind kind, int pointer, int x, int y) {
  Event e;
  e.kind = kind;
  e.pointer = pointer;
  e.x = x;
  e.y = y;
  return e;
}

// A mouse position, in the window's coordinates, in client pixels (the two
// differ where the system scales windows).
void MouseToPixels(SDL_Window* window, int& x, int& y) {
  int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
  if (width > 0 && width != pixelWidth) {
    x = int(std::floor(double(x) * pixelWidth / width));
  }
  if (height > 0 && height != pixelHeight) {
    y = int(std::floor(double(y) * pixelHeight / height));
  }
}

// A finger's place, 0..1 across the window, in client pixels.
void FingerToPixels(SDL_Window* window, float fx, float fy, int& x, int& y) {
  const Rect client = ClientArea(window);
  x = int(std::floor(double(fx) * client.width));
  y = int(std::floor(double(fy) * client.height));
}

// The pointer id of a finger: the one it was given when it went down, or,
// with `press`, a free one. -1 when it has none.
int FingerPointer(Window* window, SDL_TouchID touch, SDL_FingerID finger, bool press) {
  for (std::size_t i = 0; i < window->fingers.size(); ++i) {
    const Finger& f = window->fingers[i];
    if (f.down && f.touch == touch && f.finger == finger) return FirstFingerPointer + int(i);
  }
  if (!press) return -1;
  for (std::size_t i = 0; i < window->fingers.size(); ++i) {
    Finger& f = window->fingers[i];
    if (f.down) continue;
    f = {true, touch, finger};
    return FirstFingerPointer + int(i);
  }
  return -1;  // more fingers than ids: this one is passed over
}

void ReleaseMouse(Window* window) {
  if (window->mouseCaptured) SDL_CaptureMouse(SDL_FALSE);
  window->mouseDown = false;
  window->mouseCaptured = false;
}

// Whether a mouse or touch event is meant for our window; events of no
// window (a release outside while the mouse is captured) are ours too.
bool OurWindow(const Window* window, Uint32 windowID) {
  return windowID == window->id || windowID == 0;
}

// Translates a mouse or finger event into a pointer event; false when it is
// none of ours.
bool PointerOf(Window* window, const SDL_Event& e, Event& out) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // A touch screen's fingers come as fingers; SDL's mouse copy of them
      // would count each touch twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
          !OurWindow(window, e.button.windowID)) {
        return false;
      }
      int x = e.button.x, y = e.button.y;
      MouseToPixels(window->sdl, x, y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        // Captured, the release comes to us even outside the window.
        if (!window->mouseDown) window->mouseCaptured = SDL_CaptureMouse(SDL_TRUE) == 0;
        window->mouseDown = true;
        out = PointerEvent(EventKind::PointerDown, MousePointer, x, y);
        return true;
      }
      if (!window->mouseDown) return false;
      ReleaseMouse(window);
      out = PointerEvent(EventKind::PointerUp, MousePointer, x, y);
      return true;
    }
    case SDL_MOUSEMOTION: {
      if (!window->mouseDown || e.motion.which == SDL_TOUCH_MOUSEID ||
          !OurWindow(window, e.motion.windowID)) {
        return false;
      }
      int x = e.motion.x, y = e.motion.y;
      MouseToPixels(window->sdl, x, y);
      out = PointerEvent(EventKind::PointerMove, MousePointer, x, y);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL's finger copy of the mouse (off unless asked for) is the mouse.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || !OurWindow(window, e.tfinger.windowID)) {
        return false;
      }
      const int pointer =
          FingerPointer(window, e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (pointer < 0) return false;
      int x = 0, y = 0;
      FingerToPixels(window->sdl, e.tfinger.x, e.tfinger.y, x, y);
      EventKind kind = EventKind::PointerMove;
      if (e.type == SDL_FINGERDOWN) kind = EventKind::PointerDown;
      if (e.type == SDL_FINGERUP) {
        kind = EventKind::PointerUp;
        window->fingers[std::size_t(pointer - FirstFingerPointer)] = {};
      }
      out = PointerEvent(kind, pointer, x, y);
      return true;
    }
    default:
      return false;
  }
}

// Every pointer down is taken away: queued as PointerCancel events.
void CancelPointers(Window* window) {
  if (window->mouseDown) {
    ReleaseMouse(window);
    window->pending.push_back(PointerEvent(EventKind::PointerCancel, MousePointer, 0, 0));
  }
  for (std::size_t i = 0; i < window->fingers.size(); ++i) {
    if (!window->fingers[i].down) continue;
    window->fingers[i] = {};
    window->pending.push_back(
        PointerEvent(EventKind::PointerCancel, FirstFingerPointer + int(i), 0, 0));
  }
}

// ---- Fullscreen

// How long the window manager is given to carry out a fullscreen change.
constexpr Uint64 FullscreenWaitMs = 1000;

// Whether the window is fullscreen now, as the system has it. On X11 the
// window manager's word counts; with no window manager, whether the window
// covers its monitor; elsewhere SDL's.
bool FullscreenNow(Window* window) {
#ifdef GLIMTOR_HAVE_X11
  switch (FullscreenOnX11(window->sdl)) {
    case X11Fullscreen::On:
      return true;
    case X11Fullscreen::Off:
      return false;
    case X11Fullscreen::NoWindowManager: {
      SDL_Rect bounds{};
      X11Frame frame;
      return SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window->sdl), &bounds) == 0 &&
             FrameOnX11(window->sdl, frame) && frame.x == bounds.x && frame.y == bounds.y &&
             frame.width == bounds.w && frame.height == bounds.h;
    }
    case X11Fullscreen::NotX11:
      break;
  }
#endif
  return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Whether a window manager carries out fullscreen requests; without one, or
// off X11, SDL's own calls do.
bool WindowManagerRuns(Window* window) {
#ifdef GLIMTOR_HAVE_X11
  return FullscreenOnX11(window->sdl) != X11Fullscreen::NoWindowManager;
#else
  (void)window;
  return true;
#endif
}

void SaveWindowed(Window* window) {
  WindowedGeometry& w = window->windowed;
#ifdef GLIMTOR_HAVE_X11
  X11Frame frame;
  if (FrameOnX11(window->sdl, frame)) {
    w = {true,           frame.x,         frame.y,           frame.width,     frame.height,
         int(frame.top), int(frame.left), int(frame.bottom), int(frame.right)};
    return;
  }
#endif
  w = {};
  if (SDL_GetWindowBordersSize(window->sdl, &w.top, &w.left, &w.bottom, &w.right) != 0) {
    w.top = w.left = w.bottom = w.right = 0;
  }
  SDL_GetWindowPosition(window->sdl, &w.x, &w.y);
  SDL_GetWindowSize(window->sdl, &w.width, &w.height);
  w.x -= w.left;
  w.y -= w.top;
  w.known = true;
}

void RestoreWindowed(Window* window) {
  const WindowedGeometry& w = window->windowed;
  if (!w.known) return;
#ifdef GLIMTOR_HAVE_X11
  if (PlaceClientOnX11(window->sdl, w.x, w.y, w.width, w.height)) {
    // A window manager that took the window out of fullscreen on its own
    // framed it as a resizable window (its size limits are lifted while
    // fullscreen), and draws the fixed frame again only when the size
    // changes: one pixel taller, then the right size.
    X11Frame frame;
    if (FrameOnX11(window->sdl, frame) && (frame.top != w.top || frame.left != w.left ||
                                           frame.bottom != w.bottom || frame.right != w.right)) {
      PlaceClientOnX11(window->sdl, w.x, w.y, w.width, w.height + 1);
      PlaceClientOnX11(window->sdl, w.x, w.y, w.width, w.height);
    }
    return;
  }
#endif
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) != 0) top = left = 0;
  ApplyClientGeometry(window, w.x + left, w.y + top, w.width, w.height);
}

// Pumps events (they stay queued for WaitEvent) until `done` or the wait is
// up.
template <typename Done>
void PumpUntil(Done done) {
  const Uint64 until = SDL_GetTicks64() + FullscreenWaitMs;
  for (;;) {
    SDL_PumpEvents();
    if (done() || SDL_GetTicks64() >= until) return;
    SDL_Delay(2);
  }
}

void EnterFullscreen(Window* window) {
  if (!window->fullscreen) SaveWindowed(window);
  SDL_Rect bounds{};
  const bool haveBounds =
      SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window->sdl), &bounds) == 0;
  SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
#ifdef GLIMTOR_HAVE_X11
  // With no window manager nobody carries the request out: the window is
  // laid over its monitor here, where no frame is there to take away.
  if (haveBounds && !WindowManagerRuns(window)) {
    PlaceClientOnX11(window->sdl, bounds.x, bounds.y, bounds.w, bounds.h);
  }
#endif
  // Done once the window manager says so and SDL has the monitor's size.
  PumpUntil([&] {
    int width = 0, height = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    return FullscreenNow(window) && (!haveBounds || (width == bounds.w && height == bounds.h));
  });
  window->fullscreen = FullscreenNow(window);
}

void LeaveFullscreen(Window* window) {
  SDL_SetWindowFullscreen(window->sdl, 0);
  // With no window manager the window is put back here alone.
  PumpUntil([&] { return !FullscreenNow(window) || !WindowManagerRuns(window); });
  // The window manager puts back a place and size of its own idea; the
  // window's own are put back over them.
  RestoreWindowed(window);
  window->fullscreen = FullscreenNow(window);
}

// After a change of the client area's size: when the system has taken the
// window in or out of fullscreen on its own, SDL is brought in step (leaving,
// the window gets back its place and size) and true is returned.
bool FollowSystemFullscreen(Window* window) {
  const bool now = FullscreenNow(window);
  if (now == window->fullscreen) return false;
  const bool sdlFullscreen = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
  if (now) {
    // The window's place before is gone already; the window manager keeps
    // its own.
    window->windowed.known = false;
    if (!sdlFullscreen) SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    if (sdlFullscreen) SDL_SetWindowFullscreen(window->sdl, 0);
    RestoreWindowed(window);
  }
  window->fullscreen = FullscreenNow(window);
  return true;
}

// Queues what answers a fullscreen change: Resized, then a Paint of the
// whole client area.
void QueueResized(Window* window) {
  Event resized;
  resized.kind = EventKind::Resized;
  resized.fullscreen = window->fullscreen;
  window->pending.push_back(resized);
  Event paint;
  paint.kind = EventKind::Paint;
  paint.area = ClientArea(window->sdl);
  window->pending.push_back(paint);
}

}  // namespace

}  // namespace platform::sdl

namespace platform {

Size ScreenSize() {
  SDL_Rect bounds{};
  if (!sdl::InitVideo() || SDL_GetDisplayBounds(0, &bounds) != 0) return {};
  return {bounds.w, bounds.h};
}

Window* CreateMainWindow(const char* caption) {
  if (!sdl::InitVideo()) return nullptr;
  SDL_Window* sdlWindow =
      SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       640, 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (sdlWindow == nullptr) return nullptr;
  Window* window = new (std::nothrow) Window;
  if (window == nullptr) {
    SDL_DestroyWindow(sdlWindow);
    return nullptr;
  }
  window->sdl = sdlWindow;
  window->id = SDL_GetWindowID(sdlWindow);
  return window;
}

void ShowMainWindow(Window* window) {
  SDL_ShowWindow(window->sdl);
}

void DestroyMainWindow(Window* window) {
  SDL_DestroyWindow(window->sdl);
  delete window;
}

Event WaitEvent(Window* window) {
  for (;;) {
    if (!window->pending.empty()) {
      const Event next = window->pending.front();
      window->pending.pop_front();
      return next;
    }
    sdl::WindowCalls.RunQueued();
    SDL_Event e;
    if (!SDL_WaitEvent(&e)) {
      SDL_Delay(10);
      continue;
    }
    if (e.type == sdl::callEventType.load(std::memory_order_relaxed)) continue;  // calls run above
    if (e.type == sdl::wakeEventType.load(std::memory_order_relaxed)) {
      window->wakePending.store(false);
      return {EventKind::Wake, {}, 0};
    }
    Event pointer;
    if (sdl::PointerOf(window, e, pointer)) return pointer;
    if (sdl::HandleGamepadEvent(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        return {EventKind::Close, {}, 0};
      case SDL_WINDOWEVENT:
        if (e.window.windowID != window->id) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (sdl::FollowSystemFullscreen(window)) {
              sdl::QueueResized(window);
              continue;
            }
            return {EventKind::Paint, sdl::ClientArea(window->sdl), 0};
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED:
            return {EventKind::Paint, sdl::ClientArea(window->sdl), 0};
          case SDL_WINDOWEVENT_CLOSE:
            return {EventKind::Close, {}, 0};
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            sdl::SetGamepadFocus(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            sdl::ReleaseAllKeys();
            sdl::SetGamepadFocus(false);
            sdl::CancelPointers(window);
            window->pending.push_back({EventKind::FocusLost, {}, 0});
            continue;
          case SDL_WINDOWEVENT_LEAVE:
            // The mouse left with its button down and nothing holds it to
            // the window: its release will not come here.
            if (window->mouseDown && !window->mouseCaptured) {
              sdl::ReleaseMouse(window);
              return sdl::PointerEvent(EventKind::PointerCancel, sdl::MousePointer, 0, 0);
            }
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int key = sdl::VirtualKey(e.key.keysym.scancode);
        if (key == 0) break;
        const bool down = e.type == SDL_KEYDOWN;
        if (down && e.key.repeat) break;  // already down in the table
        sdl::keyTable[key].store(down, std::memory_order_relaxed);
        return {down ? EventKind::KeyDown : EventKind::KeyUp, {}, key};
      }
      default:
        break;
    }
  }
}

void PostWake(Window* window) {
  const Uint32 type = sdl::wakeEventType.load(std::memory_order_relaxed);
  if (type == 0 || window->wakePending.exchange(true)) return;
  SDL_Event e{};
  e.type = type;
  // A full queue: let the next call try again.
  if (SDL_PushEvent(&e) != 1) window->wakePending.store(false);
}

Size ClientSize(Window* window) {
  const Rect client = sdl::ClientArea(window->sdl);
  return {client.width, client.height};
}

void Present(Window* window, int x, int y, const PixelBlock& block) {
  if (block.pixels == nullptr) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window->sdl);
  if (surface == nullptr) return;
  // The block lies inside the client area as the core saw it; the surface
  // may have changed size since, so it is cut to the surface.
  const int width = std::min(block.width, surface->w - x);
  const int height = std::min(block.height, surface->h - y);
  if (x < 0 || y < 0 || width <= 0 || height <= 0) return;
  const SDL_Rect rect{x, y, width, height};
  if (SDL_LockSurface(surface) == 0) {
    auto* to = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch +
               std::size_t(x) * surface->format->BytesPerPixel;
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_XRGB8888, block.pixels, block.stride * 4,
                      surface->format->format, to, surface->pitch);
    SDL_UnlockSurface(surface);
  }
  SDL_UpdateWindowSurfaceRects(window->sdl, &rect, 1);
}

void SetCaption(Window* window, const char* caption) {
  const std::string text = caption ? caption : "";
  sdl::WindowCalls.Call([&] { SDL_SetWindowTitle(window->sdl, text.c_str()); });
}

void SetSmallIcon(Window* window, const PixelBlock& icon) {
  sdl::WindowCalls.Call([&] {
    if (SDL_Surface* surface = sdl::SurfaceOf(icon)) {
      SDL_SetWindowIcon(window->sdl, surface);
      SDL_FreeSurface(surface);
    }
  });
}

void SetFixedFrame(Window* window) {
  sdl::WindowCalls.Call([&] { SDL_SetWindowResizable(window->sdl, SDL_FALSE); });
}

void SetOuterGeometry(Window* window, int x, int y, int width, int height, int zoom) {
  // The window manager places the window in its own time; the caller does
  // not wait for it. The window thread asks and watches until the window is
  // placed, and only then presents what was drawn meanwhile.
  zoom = std::max(zoom, 1);
  sdl::WindowCalls.Post([window, x, y, width, height, zoom] {
  // On X11 without SDL's waits in steps of 10 ms; elsewhere through SDL.
#ifdef GLIMTOR_HAVE_X11
    if (sdl::PlaceOuterOnX11(window->sdl, x, y, width, height, zoom, window->frameSettled)) return;
#endif
    sdl::ApplyOuterGeometry(window, x, y, width, height, zoom);
  });
}

void ShowErrorBox(Window* owner, const char* caption, const char* text) {
  const std::string title = caption ? caption : "";
  const std::string message = text ? text : "";
  sdl::WindowCalls.Call([&] {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(),
                             owner ? owner->sdl : nullptr);
  });
}

bool KeyIsDown(int key) {
  return key >= 0 && key < int(sdl::keyTable.size()) &&
         sdl::keyTable[key].load(std::memory_order_relaxed);
}

void SetFullscreen(Window* window, bool on) {
  if (window == nullptr) return;
  if (on) {
    sdl::EnterFullscreen(window);
  } else {
    sdl::LeaveFullscreen(window);
  }
  sdl::QueueResized(window);
}

}  // namespace platform
