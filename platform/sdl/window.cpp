// The SDL2 backend: the window, its events, presenting, the key table and the
// message box.
//
// Presenting copies into the window's own surface (no renderer, no GL) and
// updates just the presented rectangle.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/window_thread.h"
#ifdef GLIMTOR_HAVE_X11
#include "platform/sdl/x11_geometry.h"
#endif

struct platform::Window {
  SDL_Window* sdl = nullptr;
  Uint32 id = 0;
  std::atomic<bool> wakePending{false};
  // Whether the window manager's frame sizes have been learned, or waited
  // for in vain (no window manager, or one that draws no frame).
  bool frameSettled = false;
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
  // Calls queued for the window thread wake its event wait.
  sdl::WindowCalls.SetWaker([type = first + 1] {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  });
  videoReady = true;
  return true;
}

// Virtual-key code of a physical key, 0 for keys the game never asks about.
int VirtualKey(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return KeyA + (code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
    return KeyDigit0 + 1 + (code - SDL_SCANCODE_1);
  }
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
    return KeyPad0 + 1 + (code - SDL_SCANCODE_KP_1);
  }
  switch (code) {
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
    switch (e.type) {
      case SDL_QUIT:
        return {EventKind::Close, {}, 0};
      case SDL_WINDOWEVENT:
        if (e.window.windowID != window->id) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            return {EventKind::Paint, sdl::ClientArea(window->sdl), 0};
          case SDL_WINDOWEVENT_CLOSE:
            return {EventKind::Close, {}, 0};
          case SDL_WINDOWEVENT_FOCUS_LOST:
            sdl::ReleaseAllKeys();
            return {EventKind::FocusLost, {}, 0};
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

// No fullscreen and no gamepads yet.
void SetFullscreen(Window*, bool) {}
GamepadState ReadGamepads() {
  return {};
}

}  // namespace platform
