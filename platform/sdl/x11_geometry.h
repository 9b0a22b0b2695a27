// Inside the SDL backend: placing the window on an X server with Xlib itself,
// and reading back where it is and whether it is fullscreen.
//
// SDL's own calls for a window's size, position and size limits each wait
// for the window manager in steps of 10 ms, and a window that becomes fixed
// needs several of them. Here the same placement is asked for in one go and
// the server's state is watched closely until it shows the result.
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Places `window` so that its frame's outer corner is at (x, y) of the screen
// and the frame measures width x height, the client area being what the
// window manager's frame extents leave, times `zoom`; the window gets minimum size =
// maximum size = that client size. Waits, bounded, until the server shows
// the result, placing it again when the frame extents change meanwhile (a
// frame that became fixed loses its resize handles), and until SDL has taken
// in the new size and position. `frameSettled` tells whether the frame
// extents have been waited for once already: a window manager that never
// publishes them is waited for only once.
//
// Returns false, having done nothing, when `window` is not on X11: the caller
// then places it through SDL. Window thread.
bool PlaceOuterOnX11(SDL_Window* window, int x, int y, int width, int height, int zoom,
                     bool& frameSettled);

// The same with the client size given: the frame's outer corner at (x, y),
// the client area width x height whatever the frame extents. Brings a window
// back to where and how large it was. False, having done nothing, when
// `window` is not on X11. Window thread.
bool PlaceClientOnX11(SDL_Window* window, int x, int y, int width, int height);

// Where the frame's outer corner is on the screen, how large the client area
// is and how wide the frame's borders are, as the server has them now.
struct X11Frame {
  int x = 0, y = 0;
  int width = 0, height = 0;  // the client area's
  long left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const X11Frame&) const = default;
};
// False when `window` is not on X11 or the server does not say. Window
// thread.
bool FrameOnX11(SDL_Window* window, X11Frame& frame);

// Whether the window manager shows `window` fullscreen now
// (_NET_WM_STATE_FULLSCREEN), as the server has it. Window thread.
enum class X11Fullscreen { NotX11, NoWindowManager, Off, On };
X11Fullscreen FullscreenOnX11(SDL_Window* window);

}  // namespace platform::sdl
