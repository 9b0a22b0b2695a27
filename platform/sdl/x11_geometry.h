// Inside the SDL backend: placing the window on an X server with Xlib itself.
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

}  // namespace platform::sdl
