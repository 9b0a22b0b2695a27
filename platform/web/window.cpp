// The browser backend: the window in the page, its events and the keyboard.
//
// The page's key, pointer, gamepad, focus and close events come in through
// the glimtor_* functions at the end of this file, which only update the key
// table or the gamepad snapshot and queue an event, so the page never waits
// on the game.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/web/page.h"
#include "platform/web/window_thread.h"

struct platform::Window {
  // Window thread only.
  Size client;
  bool fullscreen = false;  // the frame covers the screen
  Size windowed;            // while fullscreen: the client area to give back
};

namespace platform::web {

CallQueue Calls;

namespace {

// The frame that the page draws around the canvas counts as the window's
// frame: its borders and caption bar, as a desktop window of the game has.
constexpr int FrameWidth = 10;
constexpr int FrameHeight = 29;

// The client area of a new window, before the game sizes it.
constexpr Size DefaultClient{640, 400};

// Events for the window thread, from the page and from PostWake.
std::mutex eventLock;
std::condition_variable eventChanged;
std::deque<Event> events;   // guarded by eventLock
bool wakePending = false;   // guarded by eventLock
bool callsPending = false;  // guarded by eventLock

// The key table: written on the page's thread, read by any thread.
std::atomic<bool> keyDown[256];

// The gamepads as the page last read them, in one word so that a reader
// never sees half of an update: GamepadBit* flags in the low byte, the stick's
// x in bits 16-31 and its y in bits 32-47, each a signed 16-bit value.
// Written on the page's thread, read by any thread.
std::atomic<std::uint64_t> gamepads{0};

// The buttons' flags, as page.js packs them.
enum : unsigned {
  GamepadBitUp = 1,
  GamepadBitDown = 2,
  GamepadBitLeft = 4,
  GamepadBitRight = 8,
  GamepadBitA = 16,
  GamepadBitStart = 32,
};

std::uint64_t PackGamepads(unsigned buttons, int stickX, int stickY) {
  const auto axis = [](int value) {
    return std::uint64_t(std::uint16_t(std::int16_t(std::clamp(value, -32768, 32767))));
  };
  return std::uint64_t(buttons & 0xFFu) | (axis(stickX) << 16) | (axis(stickY) << 32);
}

void Push(const Event& event) {
  {
    std::lock_guard<std::mutex> guard(eventLock);
    events.push_back(event);
  }
  eventChanged.notify_all();
}

// A whole client area of `size` needs painting.
void PushPaint(Size size) {
  Event paint;
  paint.kind = EventKind::Paint;
  paint.area = {0, 0, size.width, size.height};
  Push(paint);
}

Window* theWindow = nullptr;  // window thread only

// The game sizes its window once at start-up; from then on the player may
// take it fullscreen (the core shows the picture of the window's size).
bool fullscreenOffered = false;  // window thread only

void ResizeClient(Window* window, Size client) {
  if (client.width <= 0 || client.height <= 0) return;
  if (window->fullscreen) {
    // The window gets this size back when fullscreen ends.
    window->windowed = client;
    return;
  }
  window->client = client;
  glimtor_page_set_client_size(client.width, client.height);
  // A canvas is cleared when it is resized: the whole new area is painted.
  PushPaint(client);
  if (!fullscreenOffered) {
    fullscreenOffered = true;
    glimtor_page_offer_fullscreen();
  }
}

// The largest canvas the page makes for a fullscreen frame, per side.
constexpr int FullscreenLimit = 16384;

// On the window thread, as the page's Resized event is handed over: the
// frame has entered fullscreen with a canvas of `screen` pixels, or left it
// (`on` false), and the canvas gets its size. A Paint of the whole client
// area follows the Resized.
void ApplyFullscreen(Window* window, bool on, Size screen) {
  Size client = window->client;
  if (on) {
    if (!window->fullscreen) window->windowed = window->client;
    window->fullscreen = true;
    if (screen.width > 0 && screen.height > 0) {
      client = {std::min(screen.width, FullscreenLimit), std::min(screen.height, FullscreenLimit)};
    }
  } else if (window->fullscreen) {
    window->fullscreen = false;
    client = window->windowed;
  }
  if (client.width != window->client.width || client.height != window->client.height) {
    window->client = client;
    glimtor_page_set_client_size(client.width, client.height);
  }
  PushPaint(window->client);
}

// 0x00RRGGBB pixels as the RGBA bytes of a canvas, into a buffer kept for
// the next present.
std::vector<std::uint32_t> presentBytes;  // window thread only

// Error boxes, one at a time: `opened` counts the boxes asked for, `closed`
// those dismissed.
std::mutex boxLock;
std::condition_variable boxChanged;
unsigned opened = 0;  // guarded by boxLock
unsigned closed = 0;  // guarded by boxLock

}  // namespace

void WakeForCalls() {
  {
    std::lock_guard<std::mutex> guard(eventLock);
    callsPending = true;
  }
  eventChanged.notify_all();
}

}  // namespace platform::web

namespace platform {

Size ScreenSize() {
  int size[2] = {0, 0};
  glimtor_page_screen_size(size);
  return {size[0], size[1]};
}

Window* CreateMainWindow(const char* caption) {
  if (web::theWindow != nullptr) return nullptr;
  if (!glimtor_page_create_window(caption ? caption : "", web::DefaultClient.width,
                                  web::DefaultClient.height)) {
    return nullptr;
  }
  web::theWindow = new Window;
  web::theWindow->client = web::DefaultClient;
  return web::theWindow;
}

void ShowMainWindow(Window* window) {
  glimtor_page_show_window();
  web::PushPaint(window->client);
}

void DestroyMainWindow(Window* window) {
  if (window != web::theWindow) return;
  glimtor_page_destroy_window();
  web::theWindow = nullptr;
  delete window;
}

Size ClientSize(Window* window) {
  return window->client;
}

Event WaitEvent(Window* window) {
  for (;;) {
    bool runCalls = false;
    Event event;
    {
      std::unique_lock<std::mutex> lock(web::eventLock);
      web::eventChanged.wait(
          lock, [] { return web::callsPending || web::wakePending || !web::events.empty(); });
      if (web::callsPending) {
        web::callsPending = false;
        runCalls = true;
      } else if (!web::events.empty()) {
        event = web::events.front();
        web::events.pop_front();
      } else {
        web::wakePending = false;
        Event wake;
        wake.kind = EventKind::Wake;
        return wake;
      }
    }
    // Calls from other threads run here, on the window thread, with no lock
    // of ours held: they may wait for the page.
    if (runCalls) {
      web::Calls.RunQueued();
      continue;
    }
    if (event.kind == EventKind::Resized) {
      // The page's event carries the fullscreen canvas's size in `area`; the
      // canvas is resized here, with no lock of ours held (the page is
      // called), before the game hears of it.
      if (window == web::theWindow) {
        web::ApplyFullscreen(window, event.fullscreen, {event.area.width, event.area.height});
      }
      event.area = {};
    }
    return event;
  }
}

void PostWake(Window*) {
  {
    std::lock_guard<std::mutex> guard(web::eventLock);
    if (web::wakePending) return;
    web::wakePending = true;
  }
  web::eventChanged.notify_all();
}

void Present(Window*, int x, int y, const PixelBlock& block) {
  if (block.pixels == nullptr || block.width <= 0 || block.height <= 0) {
    return;
  }
  const std::size_t count = std::size_t(block.width) * std::size_t(block.height);
  if (web::presentBytes.size() < count) web::presentBytes.resize(count);
  std::uint32_t* out = web::presentBytes.data();
  for (int row = 0; row < block.height; ++row) {
    const std::uint32_t* in = block.pixels + std::size_t(row) * std::size_t(block.stride);
    for (int column = 0; column < block.width; ++column) {
      // In memory a pixel 0x00RRGGBB is the bytes B, G, R, 0; the canvas
      // wants R, G, B, A.
      const std::uint32_t p = in[column];
      *out++ = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
  }
  glimtor_page_present(x, y, block.width, block.height,
                       reinterpret_cast<const std::uint8_t*>(web::presentBytes.data()));
}

void SetCaption(Window* window, const char* caption) {
  const std::string text = caption ? caption : "";
  web::Calls.Post([window, text] {
    if (window == web::theWindow) glimtor_page_set_caption(text.c_str());
  });
}

void SetSmallIcon(Window* window, const PixelBlock& icon) {
  if (icon.pixels == nullptr || icon.width <= 0 || icon.height <= 0 || icon.width > 256 ||
      icon.height > 256 || icon.stride < icon.width) {
    return;
  }
  // The block is only ours during the call: keep its pixels as RGBA bytes.
  std::vector<std::uint8_t> rgba(std::size_t(icon.width) * std::size_t(icon.height) * 4);
  std::uint8_t* out = rgba.data();
  for (int row = 0; row < icon.height; ++row) {
    for (int column = 0; column < icon.width; ++column) {
      const std::uint32_t p = icon.pixels[std::size_t(row) * std::size_t(icon.stride) + column];
      *out++ = std::uint8_t(p >> 16);
      *out++ = std::uint8_t(p >> 8);
      *out++ = std::uint8_t(p);
      *out++ = 0xFF;
    }
  }
  const int width = icon.width;
  const int height = icon.height;
  web::Calls.Post([window, rgba = std::move(rgba), width, height] {
    if (window == web::theWindow) glimtor_page_set_icon(rgba.data(), width, height);
  });
}

void SetFixedFrame(Window* window) {
  web::Calls.Post([window] {
    if (window == web::theWindow) glimtor_page_set_fixed_frame();
  });
}

void SetOuterGeometry(Window* window, int, int, int width, int height, int zoom) {
  // The page places its frame itself; the size is the outer size less the
  // nominal frame, times the zoom.
  const int scale = std::clamp(zoom, 1, 16);
  const Size client{std::clamp(width - web::FrameWidth, 1, 8192 / scale) * scale,
                    std::clamp(height - web::FrameHeight, 1, 8192 / scale) * scale};
  web::Calls.Post([window, client] {
    if (window == web::theWindow) web::ResizeClient(window, client);
  });
}

void ShowErrorBox(Window*, const char* caption, const char* text) {
  std::unique_lock<std::mutex> lock(web::boxLock);
  web::boxChanged.wait(lock, [] { return web::closed == web::opened; });
  const unsigned mine = ++web::opened;
  lock.unlock();
  glimtor_page_open_error_box(caption ? caption : "", text ? text : "");
  lock.lock();
  web::boxChanged.wait(lock, [mine] { return web::closed >= mine; });
}

bool KeyIsDown(int key) {
  if (key < 0 || key > 255) return false;
  return web::keyDown[key].load(std::memory_order_acquire);
}

void SetFullscreen(Window* window, bool on) {
  // The page answers with a Resized event, also when the frame stays as it
  // is (the browser refused, or it already was so).
  if (window == web::theWindow) glimtor_page_set_fullscreen(on ? 1 : 0);
}

GamepadState ReadGamepads() {
  const std::uint64_t word = web::gamepads.load(std::memory_order_acquire);
  const unsigned buttons = unsigned(word & 0xFFu);
  GamepadState pads;
  pads.up = (buttons & web::GamepadBitUp) != 0;
  pads.down = (buttons & web::GamepadBitDown) != 0;
  pads.left = (buttons & web::GamepadBitLeft) != 0;
  pads.right = (buttons & web::GamepadBitRight) != 0;
  pads.a = (buttons & web::GamepadBitA) != 0;
  pads.start = (buttons & web::GamepadBitStart) != 0;
  pads.stickX = std::int16_t(std::uint16_t(word >> 16));
  pads.stickY = std::int16_t(std::uint16_t(word >> 32));
  return pads;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// From the page (the browser's main thread). Each only updates the key table
// or queues an event, so the page never waits on the game.

extern "C" {

EMSCRIPTEN_KEEPALIVE void glimtor_key(int key, int down) {
  if (key <= 0 || key > 255) return;
  platform::web::keyDown[key].store(down != 0, std::memory_order_release);
  platform::Event event;
  event.kind = down ? platform::EventKind::KeyDown : platform::EventKind::KeyUp;
  event.key = key;
  platform::web::Push(event);
}

EMSCRIPTEN_KEEPALIVE void glimtor_focus_lost() {
  for (auto& key : platform::web::keyDown) key.store(false, std::memory_order_release);
  platform::web::gamepads.store(0, std::memory_order_release);
  platform::Event event;
  event.kind = platform::EventKind::FocusLost;
  platform::web::Push(event);
}

// A pointer on the canvas: `kind` 0 down, 1 moved, 2 up, 3 cancelled; (x, y)
// in the canvas's own pixels, which are the client area's.
EMSCRIPTEN_KEEPALIVE void glimtor_pointer(int kind, int pointer, int x, int y) {
  using platform::EventKind;
  static constexpr EventKind kinds[] = {EventKind::PointerDown, EventKind::PointerMove,
                                        EventKind::PointerUp, EventKind::PointerCancel};
  if (kind < 0 || kind > 3) return;
  platform::Event event;
  event.kind = kinds[kind];
  event.pointer = pointer;
  event.x = x;
  event.y = y;
  platform::web::Push(event);
}

// The gamepads now, all merged: the flags of the buttons held (as
// page.js packs them) and the left stick, -32768..32767, y growing downward.
// The page sends everything released while it is hidden or unfocused.
EMSCRIPTEN_KEEPALIVE void glimtor_gamepads(int buttons, int stickX, int stickY) {
  platform::web::gamepads.store(platform::web::PackGamepads(unsigned(buttons), stickX, stickY),
                                std::memory_order_release);
}

// The game's frame has entered fullscreen (`on`), with a canvas of `width` x
// `height` pixels, or has left it.
EMSCRIPTEN_KEEPALIVE void glimtor_fullscreen_changed(int on, int width, int height) {
  platform::Event event;
  event.kind = platform::EventKind::Resized;
  event.fullscreen = on != 0;
  event.area = {0, 0, width, height};
  platform::web::Push(event);
}

EMSCRIPTEN_KEEPALIVE void glimtor_error_box_closed() {
  {
    std::lock_guard<std::mutex> guard(platform::web::boxLock);
    ++platform::web::closed;
  }
  platform::web::boxChanged.notify_all();
}

EMSCRIPTEN_KEEPALIVE void glimtor_close() {
  platform::Event event;
  event.kind = platform::EventKind::Close;
  platform::web::Push(event);
}

}  // extern "C"
