// The browser backend: process and threads.
//
// The program is built with -pthread -sPROXY_TO_PTHREAD: main() and so
// RunProgram run on a worker, which becomes the window thread; the main
// sequence runs on a second worker. Neither ever blocks the page. Work on the
// page (the canvas, the caption, the favicon, the dialog, the sound,
// fullscreen, decoding a JPEG) runs on the browser's main thread through the
// functions of page.h, and the page's key, pointer, gamepad, focus and close
// events come back through the glimtor_* functions of window.cpp, sound.cpp
// and jpeg.cpp, which only update a table or queue an event. This file: the
// process and its threads; window.cpp the window, its events, the keys, the
// pointers, the gamepads, fullscreen and the message box; sound.cpp the
// beeps; jpeg.cpp the JPEG decoder.
//
// LIMITATIONS of this backend, against what the game expects of its host:
// - A page enters fullscreen only from a gesture of the player's: the game's
//   own SetFullscreen(true) is refused unless one came just before.
// - JPEG pictures are decoded as the browser shows them: one whose Exif block
//   turns it decodes to another size than its header's and is refused.
// - The window is a canvas with a frame that the page draws. The outer size
//   the game asks for is the canvas plus a nominal frame (FrameWidth x
//   FrameHeight); the position on the screen is not the page's to choose.
// - The screen's usable area is at least the large window: a page scrolls.
// - Closing the tab ends the program with it; the close button of the page's
//   frame asks the game to close, as a window's close button does.
#include <emscripten/emscripten.h>

#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "platform/std_process.h"
#include "platform/web/files.h"
#include "platform/web/page.h"
#include "platform/web/window_thread.h"

namespace platform {

int RunProgram(void (*mainSequence)()) {
  // The game's threads read the page's files from the program's memory.
  web::ShareFiles();
  web::Calls.SetWaker(web::WakeForCalls);
  RunThreads(web::Calls, mainSequence);
  return 0;
}

void EndProcess(int code) {
  glimtor_page_end(code);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace platform
