// The one seam between the game and the operating system.
//
// Everything the game needs from the host system is declared here: the
// window and its events, presenting pixels, picture decoding, the keyboard,
// blocking sound, sleeping and ending the process. Each executable links the
// portable core with exactly one backend (platform/sdl or platform/headless)
// that defines these functions. Nothing outside platform/<backend>/ includes
// SDL or operating-system headers.
//
// Pixels belong to the portable code: a Bitmap is a plain buffer that the
// game copies, stretches and reads itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/pixels.h"

namespace platform {

// Transitional: the seam still hands decoded pictures over as bitmaps.
using host::Bitmap;

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

// Virtual-key codes of the keys the game polls.
enum : int {
  KeyEnter = 13,
  KeyLeft = 37,
  KeyUp = 38,
  KeyRight = 39,
  KeyDown = 40,
  KeyDigit0 = 48,  // 48..57: digits 0..9 of the main keyboard
  KeyA = 65,       // 65..90: letters A..Z
  KeyPad0 = 96,    // 96..105: digits 0..9 of the numeric pad
};

// ---------------------------------------------------------------------------
// Process and threads

// Runs the program: `mainSequence` runs on a thread of its own (the game
// thread) and never returns. The calling thread waits until the main sequence
// asks for the window thread (StartWindowThread) and then becomes it. Called
// once, by the executable's main(). Returns only if the window thread
// procedure returns, which it never does.
int RunProgram(void (*mainSequence)());

// Starts `windowThread` on the thread that may own windows (with SDL, the
// process's main thread parked in RunProgram). Called once, by the main
// sequence. Returns at once; the procedure never returns.
void StartWindowThread(void (*windowThread)());

// Sleeps `ms` milliseconds; 0 gives up the rest of the time slice.
void SleepMs(int ms);

// Ends the process at once with `code`. No clean-up runs and no thread is
// waited for.
[[noreturn]] void EndProcess(int code);

// Turns a path as the game writes it ("res\chr\c000.g_") into one for the
// host's file functions. Paths stay relative to the current directory.
std::string NativePath(const char* gamePath);

// ---------------------------------------------------------------------------
// The window. There is one top-level window; the window thread creates it,
// waits for its events and presents onto it. The calls marked "any thread"
// may be made from the game thread too: they are carried out on the window
// thread and return when done, so the window thread must be running its
// event loop.

struct Window;

// Size in pixels of the primary screen. Window thread.
Size ScreenSize();

// Creates the window with the platform's default position and size, a
// resizable frame with a maximise box, a black client area and the given
// caption; not shown yet. Returns null on failure. Window thread.
Window* CreateMainWindow(const char* caption);

// Shows the window; its first Paint event follows. Window thread.
void ShowMainWindow(Window* window);

// Destroys the window. Window thread.
void DestroyMainWindow(Window* window);

enum class EventKind {
  Paint,      // `area` of the client area needs painting
  Close,      // the user asked to close the window (close button, Alt+F4)
  KeyDown,    // `key` went down (the platform's key table is already updated)
  KeyUp,      // `key` went up
  FocusLost,  // the window lost the keyboard focus; every key counts as up
  Wake,       // PostWake was called
};

struct Event {
  EventKind kind = EventKind::Paint;
  Rect area;    // Paint: the part to paint (may reach past the back buffer)
  int key = 0;  // KeyDown, KeyUp: the virtual-key code
};

// Blocks until the next event of the window. Window thread.
Event WaitEvent(Window* window);

// Wakes the window thread with a Wake event. Any thread, never blocks. Calls
// made while a Wake is still pending are merged into it.
void PostWake(Window* window);

// Copies `area` of `source` to the same place of the client area and shows
// it. Parts of `area` outside `source` are shown black. Window thread.
void Present(Window* window, const Bitmap& source, Rect area);

// Any thread: the caption, the small icon, a frame that cannot be resized or
// maximised, and the outer geometry (frame and caption included) with the
// frame's top-left corner at (x, y) of the screen. Carried out in the order
// called. The outer geometry is in the window manager's hands: the call
// returns once it is asked for, and the window thread sees it through (and
// presents what is drawn meanwhile once the window is in place).
void SetCaption(Window* window, const char* caption);
void SetSmallIcon(Window* window, const Bitmap& icon);
void SetFixedFrame(Window* window);
void SetOuterGeometry(Window* window, int x, int y, int width, int height);

// Shows a modal message box with an error icon and an OK button, owned by
// `owner` (may be null), and returns when it is dismissed. Any thread.
void ShowErrorBox(Window* owner, const char* caption, const char* text);

// ---------------------------------------------------------------------------
// Pictures

// Decodes a JPEG file held in memory with the system's decoder into `out`,
// `width` x `height` pixels (0x00RRGGBB, rows from the top), the size that
// the core has read from the file's header and checked against its caps.
// Fails (false) when the file cannot be decoded or decodes to another size.
// Any thread.
bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, int width, int height,
                std::uint32_t* out);

// ---------------------------------------------------------------------------
// Keyboard and sound

// Whether the key with the virtual-key code `key` is down now. Any thread;
// consumes nothing.
bool KeyIsDown(int key);

// Plays the WAV file at `path` (a native path) and returns when it has been
// heard to its end. A file that cannot be played plays a short default beep
// instead; with no audio device at all the call sleeps for the sound's
// length. Game thread.
void PlayWavFile(const std::string& path);

}  // namespace platform
