// Placing the window with Xlib, on SDL's own connection to the X server and
// on the window thread, the one thread that uses that connection.
//
// Nothing here takes an event off the connection: SDL learns the new size
// from its ConfigureNotify events and the frame extents from its
// PropertyNotify events as always. The requests made here only make Xlib
// read whatever the server sent before their replies into the connection's
// queue, where SDL's next pump finds it.
#include "platform/sdl/x11_geometry.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace platform::sdl {

namespace {

using Clock = std::chrono::steady_clock;

// How long the window manager is waited for: once for the frame extents of
// a new window, and once for the placement and SDL's taking it in.
constexpr auto WaitLimit = std::chrono::milliseconds(500);
// How often the window is placed at most, while its frame keeps changing.
constexpr int MaxPlacements = 3;

// _NET_FRAME_EXTENTS: the frame's border widths around the client area.
struct Extents {
  long left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Extents&) const = default;
};

// What the server shows of the client window.
struct Seen {
  bool known = false;
  int x = 0, y = 0;  // the client area's corner on the screen
  int width = 0, height = 0;
  bool hasExtents = false;
  Extents extents;  // zero when the window has none
};

// X errors are handled by one function for the whole process. While a
// placement runs its own errors are ignored: a request that fails returns
// its failure, and the placement goes on with what it has.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    // Errors of the requests made before go to the handler they were made
    // under.
    XSync(display_, False);
    previous_ = XSetErrorHandler(IgnoreError);
  }
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// Reads `count` 32-bit values of `property` (of `type`) from `window`.
bool ReadLongs(Display* display, Window window, Atom property, Atom type, unsigned long count,
               long* values) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, long(count), False, type,
                                        &actualType, &format, &items, &after, &data);
  const bool found =
      status == Success && data != nullptr && actualType == type && format == 32 && items == count;
  // Xlib hands 32-bit values over as longs.
  if (found) std::copy_n(reinterpret_cast<const long*>(data), count, values);
  if (data != nullptr) XFree(data);
  return found;
}

// Whether a window manager that follows the desktop conventions runs: the
// root names its check window, and that window names itself. A window
// manager that has gone leaves the root naming a window that is no more.
bool WindowManagerRuns(Display* display, Window root) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  long child = 0;
  long self = 0;
  return ReadLongs(display, root, check, XA_WINDOW, 1, &child) && child != 0 &&
         ReadLongs(display, Window(child), check, XA_WINDOW, 1, &self) && self == child;
}

// The client window's size, its corner on the screen and its frame extents,
// as the server has them now.
Seen Look(Display* display, Window window, Atom frameExtents) {
  Seen seen;
  Window root = None;
  Window child = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) ||
      !XTranslateCoordinates(display, window, root, 0, 0, &seen.x, &seen.y, &child)) {
    return seen;
  }
  seen.width = int(width);
  seen.height = int(height);
  long values[4] = {};
  seen.hasExtents = ReadLongs(display, window, frameExtents, XA_CARDINAL, 4, values);
  if (seen.hasExtents) seen.extents = {values[0], values[1], values[2], values[3]};
  seen.known = true;
  return seen;
}

// The client's side of an outer side of `outer` pixels between two borders,
// within what an X window can measure.
int ClientSize(int outer, long border1, long border2) {
  return int(std::clamp(long(outer) - border1 - border2, 1L, 65535L));
}

// Waits until the server has sent something or a millisecond has passed.
// What it sent is read by the next request's reply.
void Pause(Display* display) {
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  poll(&connection, 1, 1);
}

// Asks for the client size width x height with the frame's outer corner at
// (x, y): with the default NorthWest gravity the window manager places the
// frame's corner where the client asks, and with no window manager the
// client's corner is the frame's. A fixed window gets minimum = maximum =
// that size; the other size hints stay as SDL set them.
void Place(Display* display, Window window, bool fixed, int x, int y, int width, int height) {
  XSizeHints* hints = fixed ? XAllocSizeHints() : nullptr;
  if (hints != nullptr) {
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, hints, &supplied)) *hints = XSizeHints{};
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    hints->flags |= PMinSize | PMaxSize;
    // The limits first: a window manager keeps a fixed window to them.
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
  }
  XMoveResizeWindow(display, window, x, y, unsigned(width), unsigned(height));
  XFlush(display);
}

// Pumps SDL's events (at least once) until SDL shows the client size and the
// frame extents that the server has, or `until`. Then puts SDL's idea of the
// position right too: its events do not always bring it a move (with no
// window manager it kept the window's first position), and SDL places the
// window from that idea whenever it sets its size or its frame style.
void TellSdl(SDL_Window* window, const Seen& seen, Clock::time_point until) {
  bool bordersAgree = false;
  for (;;) {
    SDL_PumpEvents();
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
      top = left = bottom = right = 0;
    }
    bordersAgree = Extents{left, right, top, bottom} == seen.extents;
    if ((width == seen.width && height == seen.height && bordersAgree) || Clock::now() >= until) {
      break;
    }
    SDL_Delay(1);
  }
  int x = 0, y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  // SDL moves the window to its position less its idea of the borders: only
  // with the right borders does this leave the window where it is.
  if (bordersAgree && (x != seen.x || y != seen.y)) SDL_SetWindowPosition(window, seen.x, seen.y);
}

// SDL's connection to the X server and our client window, or false when the
// window is not on X11.
bool X11Handles(SDL_Window* sdlWindow, Display*& display, Window& window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  window = info.info.x11.window;
  return display != nullptr && window != None;
}

// Places the window with the frame's outer corner at (x, y) and the client
// size that `clientFor` gives for the frame extents in use; see
// PlaceOuterOnX11.
template <typename ClientFor>
bool Placement(SDL_Window* sdlWindow, int x, int y, ClientFor clientFor, bool& frameSettled) {
  Display* display = nullptr;
  Window window = None;
  if (!X11Handles(sdlWindow, display, window)) return false;
  const bool fixed = !(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_RESIZABLE);

  Seen seen;
  Clock::time_point until;
  {
    ErrorTrap trap(display);
    const Atom frameExtents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    seen = Look(display, window, frameExtents);
    // Right after the window is mapped, the window manager may not have
    // published its frame extents yet. With none running there is no frame.
    if (!seen.hasExtents && !frameSettled &&
        WindowManagerRuns(display, DefaultRootWindow(display))) {
      const Clock::time_point extentsUntil = Clock::now() + WaitLimit;
      while (!seen.hasExtents && Clock::now() < extentsUntil) {
        Pause(display);
        seen = Look(display, window, frameExtents);
      }
    }
    frameSettled = true;

    // The window manager may still be redrawing the frame for a style change
    // made just before (a fixed frame loses its resize handles). It publishes
    // the new extents before it gets to the placement asked for meanwhile:
    // as soon as they are seen, the placement is asked for again with them.
    until = Clock::now() + WaitLimit;
    Extents used = seen.extents;
    int clientWidth = 0, clientHeight = 0;
    const auto place = [&] {
      clientFor(used, clientWidth, clientHeight);
      Place(display, window, fixed, x, y, clientWidth, clientHeight);
    };
    place();
    for (int placements = 1;;) {
      seen = Look(display, window, frameExtents);
      if (seen.known && !(seen.extents == used) && placements < MaxPlacements) {
        used = seen.extents;
        place();
        ++placements;
        continue;
      }
      const bool placed = seen.known && seen.width == clientWidth && seen.height == clientHeight &&
                          seen.x - seen.extents.left == x && seen.y - seen.extents.top == y;
      if (placed || Clock::now() >= until) break;
      Pause(display);
    }
  }
  if (seen.known) TellSdl(sdlWindow, seen, until);
  return true;
}

}  // namespace

bool PlaceOuterOnX11(SDL_Window* window, int x, int y, int width, int height, int zoom,
                     bool& frameSettled) {
  return Placement(
      window, x, y,
      [&](const Extents& e, int& clientWidth, int& clientHeight) {
        clientWidth = zoom * ClientSize(width, e.left, e.right);
        clientHeight = zoom * ClientSize(height, e.top, e.bottom);
      },
      frameSettled);
}

bool PlaceClientOnX11(SDL_Window* window, int x, int y, int width, int height) {
  bool frameSettled = true;  // the window has been shown and framed before
  return Placement(
      window, x, y,
      [&](const Extents&, int& clientWidth, int& clientHeight) {
        clientWidth = std::clamp(width, 1, 65535);
        clientHeight = std::clamp(height, 1, 65535);
      },
      frameSettled);
}

bool FrameOnX11(SDL_Window* sdlWindow, X11Frame& frame) {
  Display* display = nullptr;
  Window window = None;
  if (!X11Handles(sdlWindow, display, window)) return false;
  ErrorTrap trap(display);
  const Seen seen = Look(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False));
  if (!seen.known) return false;
  const Extents& e = seen.extents;
  frame = {seen.x - int(e.left),
           seen.y - int(e.top),
           seen.width,
           seen.height,
           e.left,
           e.right,
           e.top,
           e.bottom};
  return true;
}

X11Fullscreen FullscreenOnX11(SDL_Window* sdlWindow) {
  Display* display = nullptr;
  Window window = None;
  if (!X11Handles(sdlWindow, display, window)) return X11Fullscreen::NotX11;
  ErrorTrap trap(display);
  if (!WindowManagerRuns(display, DefaultRootWindow(display)))
    return X11Fullscreen::NoWindowManager;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool on = false;
  if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &actualType, &format,
                         &items, &after, &data) == Success &&
      data != nullptr && actualType == XA_ATOM && format == 32) {
    // Xlib hands 32-bit values over as longs.
    const long* atoms = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < items; ++i) on = on || Atom(atoms[i]) == fullscreen;
  }
  if (data != nullptr) XFree(data);
  return on ? X11Fullscreen::On : X11Fullscreen::Off;
}

}  // namespace platform::sdl
