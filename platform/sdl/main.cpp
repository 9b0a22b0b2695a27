// The SDL2 backend: process and threads.
//
// LIMITATIONS of this backend, against what the game expects of its host:
// - Keys are seen only while the game window has the keyboard focus: the key
//   table is kept from the window's key events, and every key counts as up
//   after the focus is lost. Keys are physical positions (scancodes) named
//   as on a US keyboard; the numeric pad's digits count whatever NumLock says.
// - There is no system default sound: a sound file that cannot be played
//   plays our own short beep instead.
// - Beeps end a few milliseconds later than heard, since the end is reckoned
//   from the device's buffer size, not reported by the device.
// - A message box shown from another thread is shown by the window thread;
//   the game window is not repainted while it is open.
// - The frame size is what the window manager reports; with no window manager
//   there is no frame and the client area takes the whole outer size.
// - A fixed frame is asked for, not imposed: the window gets minimum size =
//   maximum size, and the window manager decides what that means for its
//   buttons (openbox keeps drawing a maximise button that does nothing).
// - Pointers: the left mouse button is the mouse's one pointer; the other
//   buttons do nothing. Up to ten fingers are told apart at once; further ones
//   are passed over. SDL reports no cancelled touch: a finger counts as down
//   until SDL says it went up, or until the window loses the focus. Where the
//   mouse cannot be captured, a mouse that leaves the window with its button
//   down is cancelled.
// - Gamepads: SDL's game controller layer starts when the game first reads
//   the pads. The pads are brought up to date when the game reads them (at
//   most every 4 ms; every 100 ms while none is open, to see one come), not
//   by the event loop. SDL takes no button press while the window lacks the
//   keyboard focus: a button held while the focus comes back counts once it
//   is pressed again.
// - Fullscreen: on X11 the window manager carries it out
//   (_NET_WM_STATE_FULLSCREEN) and is given a second; with none, the window is
//   laid over its monitor here. A fullscreen that the window manager enters on
//   its own is left where the window manager puts the window back, since its
//   place before is not known.
#include <SDL.h>

#ifdef GLIMTOR_HAVE_MALLOPT
#include <malloc.h>
#endif

#include <cstdlib>

#include "platform/platform.h"
#include "platform/sdl/window_thread.h"
#include "platform/std_process.h"

namespace platform {

namespace sdl {

CallQueue WindowCalls;

}  // namespace sdl

int RunProgram(void (*mainSequence)()) {
  // One allocator arena for the whole process. The capture workers make
  // one array of pixels a capture; an arena of its own for each worker (the
  // C library's default, up to 8 a processor) would cost more than the arrays.
#ifdef GLIMTOR_HAVE_MALLOPT
  mallopt(M_ARENA_MAX, 1);
#endif
  // Calls the game makes before it starts the window thread are carried out
  // here meanwhile; the window thread is then the process's main thread.
  RunThreads(sdl::WindowCalls, mainSequence);
  return 0;
}

void EndProcess(int code) {
  std::_Exit(code);
}

}  // namespace platform
