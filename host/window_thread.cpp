// The window thread: the window's life from creation to the end of the
// process, and painting from the BackBuffer.
#include <algorithm>
#include <new>

#include "host/host.h"
#include "host/key_map.h"
#include "host/present_observer.h"
#include "host/startup_observer.h"

namespace host {

std::atomic<bool> FirstPaintDone{false};
platform::Window* PromptWindow = nullptr;
platform::Size Screen;
BackBufferState BackBuffer;
StartupObserver* ActiveStartupObserver = nullptr;

namespace {

// Creates the BackBuffer: a black bitmap of the screen size. Its memory
// comes zeroed from the system and is not written here, so only the part
// that the game draws on ever takes memory.
bool CreateBackBuffer(platform::Size screen) {
  std::lock_guard<std::mutex> guard(BackBuffer.lock);
  try {
    BackBuffer.bitmap.pixels.resize(std::size_t(screen.width) * std::size_t(screen.height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  BackBuffer.bitmap.width = screen.width;
  BackBuffer.bitmap.height = screen.height;
  return true;
}

// The window is being destroyed: drawing into the BackBuffer stops here.
void ReleaseBackBuffer() {
  std::lock_guard<std::mutex> guard(BackBuffer.lock);
  BackBuffer.released = true;
  BackBuffer.bitmap = {};
  BackBuffer.dirty = {};
}

// Asks the window for fullscreen (`on`) or back to the window it was.
void AskFullscreen(platform::Window* window, bool on) {
  if (on && !Fullscreen.on) {
    // The 1x client picture is taken from the window as it is now.
    Fullscreen.windowClient = platform::ClientSize(window);
  }
  Fullscreen.asked = on;
  platform::SetFullscreen(window, on);
}

// Whether F11 and Esc are down, as the window's key events say: a key held
// down may repeat its KeyDown, and only its first press counts. Window thread
// only.
bool f11Down = false;
bool escapeDown = false;

// F11 toggles fullscreen, Esc leaves it; the game never asks for either key.
// Until the window has its size and zoom it stays as it is.
void HandleFullscreenKey(platform::Window* window, int key, bool down) {
  if (key != platform::KeyF11 && key != platform::KeyEscape) return;
  bool& held = key == platform::KeyF11 ? f11Down : escapeDown;
  const bool pressed = down && !held;
  held = down;
  if (!pressed || !WindowConfigured.load(std::memory_order_acquire)) return;
  if (key == platform::KeyF11) {
    AskFullscreen(window, !Fullscreen.asked);
  } else if (key == platform::KeyEscape && (Fullscreen.asked || Fullscreen.on)) {
    AskFullscreen(window, false);
  }
}

// The client area changed size: fullscreen shows the 1x client picture at
// the factor that fills it; a window shows the BackBuffer at its zoom again.
void ClientResized(platform::Window* window, bool fullscreen) {
  Fullscreen.on = fullscreen;
  Fullscreen.asked = fullscreen;
  if (fullscreen) {
    const int zoom = std::max(WindowZoom.load(std::memory_order_relaxed), 1);
    const platform::Size picture{Fullscreen.windowClient.width / zoom,
                                 Fullscreen.windowClient.height / zoom};
    Fullscreen.shown = FullscreenPresentation(picture, platform::ClientSize(window));
  }
  // What lay under a pointer has moved.
  ReleasePointers();
}

}  // namespace

void AddDirtyLocked(const platform::Rect& area) {
  if (area.width <= 0 || area.height <= 0) return;
  BackBuffer.drawnInto = true;
  platform::Rect& d = BackBuffer.dirty;
  if (d.width <= 0 || d.height <= 0) {
    d = area;
    return;
  }
  const int left = std::min(d.x, area.x);
  const int top = std::min(d.y, area.y);
  const int right = std::max(d.x + d.width, area.x + area.width);
  const int bottom = std::max(d.y + d.height, area.y + area.height);
  d = {left, top, right - left, bottom - top};
}

void RequestPresent() {
  if (platform::Window* window = PromptWindow) platform::PostWake(window);
}

void StartWindowThread() {
  platform::StartWindowThread(WindowThread);
}

void WindowThread() {
  const platform::Size screen = platform::ScreenSize();
  StartupStepEnded(StartupStep::Video);
  // Without a window or a BackBuffer the game could never start: the main
  // sequence would wait for a first paint for ever. A screen whose size
  // cannot be read gives no BackBuffer to draw into. Say so and end.
  platform::Window* window = nullptr;
  if (screen.width > 0 && screen.height > 0) {
    window = platform::CreateMainWindow("BASIC PROMPT");
    StartupStepEnded(StartupStep::WindowMade);
  }
  if (window == nullptr || !CreateBackBuffer(screen)) {
    platform::ShowErrorBox(nullptr, "MORVEX GLIMTOR", "The game window could not be created.");
    platform::EndProcess(1);
  }
  Screen = screen;
  PromptWindow = window;
  platform::ShowMainWindow(window);
  StartupStepEnded(StartupStep::Shown);

  for (;;) {
    const platform::Event event = platform::WaitEvent(window);
    switch (event.kind) {
      case platform::EventKind::Paint:
        if (!Fullscreen.on && !Fullscreen.asked)
          Fullscreen.windowClient = platform::ClientSize(window);
        PaintFromBackBuffer(window, event.area);
        FirstPaintDone.store(true, std::memory_order_release);
        break;
      case platform::EventKind::Wake:
        PresentDirty(window);
        break;
      case platform::EventKind::Close:
        // Closing destroys the window; its end ends the whole program, the
        // main sequence included, without clean-up.
        ReleaseBackBuffer();
        if (PresentObserver* observer = ActivePresentObserver) observer->WindowClosing();
        platform::DestroyMainWindow(window);
        platform::EndProcess(0);
      case platform::EventKind::KeyDown:
        // The game polls the keyboard and never reads key events; only the
        // window's own keys are read here.
        HandleFullscreenKey(window, event.key, true);
        break;
      case platform::EventKind::KeyUp:
        HandleFullscreenKey(window, event.key, false);
        break;
      case platform::EventKind::FocusLost:
        f11Down = escapeDown = false;
        ReleasePointers();
        break;
      case platform::EventKind::PointerDown:
      case platform::EventKind::PointerMove:
      case platform::EventKind::PointerUp:
      case platform::EventKind::PointerCancel:
        HandlePointerEvent(event, CurrentPresentation(), platform::ClientSize(window));
        break;
      case platform::EventKind::Resized:
        ClientResized(window, event.fullscreen);
        break;
    }
  }
}

}  // namespace host
