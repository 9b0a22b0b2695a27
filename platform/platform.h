// The one seam between the game and the operating system.
//
// Everything the game needs from the host system is declared here, and only
// that: the window and its events, copying a block of pixels onto it, the
// keyboard, playing a sound file, decoding a JPEG, sleeping, ending the
// process, a message box and the screen's size. Each executable links the
// portable core with exactly one backend (platform/<name>/) that defines
// these functions. Nothing outside platform/<backend>/ includes SDL or
// operating-system headers.
//
// What the backends share sits beside this header, in platform/ itself, and
// includes nothing of the core: the pixel buffers (platform/pixels.h), the WAV
// reader with its limits and the default beep (platform/wav.h), and the queue
// that carries calls from any thread over to the window thread
// (platform/call_queue.h). What is portable beyond that lives in the core:
// pictures are decoded and their sizes capped in picture/, and the clipping,
// black fill and scaling of a present are done by host/ before Present is
// called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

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

// A block of pixels to be shown: `width` x `height` pixels, rows from the top
// `stride` pixels apart, each 0x00RRGGBB (red in bits 16-23, blue in the
// lowest byte; the top byte is 0). Only read, and only during the call it is
// handed to.
struct PixelBlock {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Virtual-key codes of the keys the game polls.
enum : int {
  KeyEnter = 13,
  KeyEscape = 27,
  KeyLeft = 37,
  KeyUp = 38,
  KeyRight = 39,
  KeyDown = 40,
  KeyDigit0 = 48,  // 48..57: digits 0..9 of the main keyboard
  KeyA = 65,       // 65..90: letters A..Z
  KeyPad0 = 96,    // 96..105: digits 0..9 of the numeric pad
  KeyF11 = 122,
};

// ---------------------------------------------------------------------------
// Process and threads

// Runs the program: `mainSequence` (which never returns) and the window
// thread procedure that it hands over with StartWindowThread run on two
// threads. Which of them is the calling thread is the backend's choice (SDL
// keeps the window on the process's main thread; Win32 may run the main
// sequence there). Called once, by the executable's main(). Never returns.
int RunProgram(void (*mainSequence)());

// Starts `windowThread` on the thread that may own windows. Called once, by
// the main sequence. Returns at once; the procedure never returns.
void StartWindowThread(void (*windowThread)());

// Sleeps `ms` milliseconds; 0 gives up the rest of the time slice. Any
// thread. A sleep of 5 ms should last 5 ms, not a scheduler tick.
void SleepMs(int ms);

// Ends the process at once with `code`. No clean-up runs and no thread is
// waited for. Any thread.
[[noreturn]] void EndProcess(int code);

// Turns a path as the game writes it ("res\chr\c000.g_") into one for the
// host's file functions. Paths stay relative to the current directory.
std::string NativePath(const char* gamePath);

// Writes `line` (one line of text, without its line break) where a player
// or a maintainer looks for what a program has to say: stderr, and the
// system's own place for such lines where it has one (the debugger's output
// on Windows; in a page, the browser's console). Any thread. The game writes
// nothing here on a normal start (see platform/refused.h).
void WriteDiagnostic(const char* line);

// ---------------------------------------------------------------------------
// The window. There is one top-level window; the window thread creates it,
// waits for its events and presents onto it. The calls marked "any thread"
// may also be made from the game thread: the backend carries them out on the
// window thread (platform/call_queue.h helps), so the window thread must be
// running its event loop.
//
// A Window* handed to a backend is always the window that CreateMainWindow
// returned, never null, until DestroyMainWindow; the one exception is the
// owner of ShowErrorBox, which may be null. Backends do not check for null.

struct Window;

// Size in pixels of the screen's usable area (the work area: without task
// bars and docks where the system says so). {0, 0} when it cannot be read;
// the game then ends as if no window could be made. Window thread.
Size ScreenSize();

// Creates the window with the platform's default position and size, a
// resizable frame with a maximise box, a black client area and the given
// caption; not shown yet. Returns null on failure. Window thread.
Window* CreateMainWindow(const char* caption);

// Shows the window; its first Paint event follows. Window thread.
void ShowMainWindow(Window* window);

// Destroys the window. Window thread.
void DestroyMainWindow(Window* window);

// The size of the client area now, in pixels. Window thread.
Size ClientSize(Window* window);

enum class EventKind {
  Paint,      // `area` of the client area needs painting
  Close,      // the user asked to close the window (close button, Alt+F4)
  KeyDown,    // `key` went down (KeyIsDown already says so)
  KeyUp,      // `key` went up
  FocusLost,  // the window lost the keyboard focus; every key counts as up
  Wake,       // PostWake was called
  // A pointer (a mouse button or a finger) went down on the client area,
  // moved while down, went up, or was taken away by the system (cancelled).
  // `pointer` tells the pointers down at the same time apart; (`x`, `y`) is
  // where it is, in client pixels, and may lie outside the client area while
  // the window has the pointer captured.
  PointerDown,
  PointerMove,
  PointerUp,
  PointerCancel,
  // The client area changed size (fullscreen entered or left); `fullscreen`
  // says which state the window is in now. A Paint of the whole client area
  // follows.
  Resized,
};

struct Event {
  EventKind kind = EventKind::Paint;
  Rect area;        // Paint: the part to paint (may reach past the client area)
  int key = 0;      // KeyDown, KeyUp: the virtual-key code
  int pointer = 0;  // Pointer*: the pointer's id
  int x = 0;        // Pointer*: where, in client pixels
  int y = 0;
  bool fullscreen = false;  // Resized: whether the window is fullscreen now
};

// Blocks until the next event of the window. Window thread.
Event WaitEvent(Window* window);

// Wakes the window thread with a Wake event. Any thread, never blocks. Calls
// made while a Wake is still pending are merged into it.
void PostWake(Window* window);

// Copies `block` to the client area with its top-left pixel at (x, y) and
// shows it. The caller has clipped the block to the client area and filled
// with black whatever the game has not drawn. Window thread.
void Present(Window* window, int x, int y, const PixelBlock& block);

// Any thread: the caption, the small icon (16 x 16 pixels), a frame that
// cannot be resized or maximised, and the outer geometry (frame and caption
// included) with the frame's top-left corner at (x, y) of the screen. With
// `zoom` N above 1 the client area is made N times the client area that the
// outer size gives at 1x (the frame is added as usual). Carried out in the
// order called. The outer geometry is in the window manager's hands: the
// call returns once it is asked for.
void SetCaption(Window* window, const char* caption);
void SetSmallIcon(Window* window, const PixelBlock& icon);
void SetFixedFrame(Window* window);
void SetOuterGeometry(Window* window, int x, int y, int width, int height, int zoom);

// With `on`, makes the window a borderless window covering the whole monitor
// it is on; without, gives back the window exactly as it was before (size,
// place, frame). The backend answers with Resized and a Paint of the whole
// client area. Window thread.
void SetFullscreen(Window* window, bool on);

// Shows a modal message box with an error icon and an OK button, owned by
// `owner` (may be null), and returns when it is dismissed. `caption` and
// `text` are UTF-8. Any thread.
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

// Whether the key with the virtual-key code `key` is down now. Keys count
// only while the game's window has the keyboard focus; every key counts as
// up while it has not. Any thread; consumes nothing.
bool KeyIsDown(int key);

// The gamepads' buttons and left stick, all pads merged: a button counts as
// down while it is down on any pad. Stick axes run -32768..32767, y growing
// downward; 0 is centred.
struct GamepadState {
  bool up = false;  // the D-pad
  bool down = false;
  bool left = false;
  bool right = false;
  bool a = false;  // the lowest face button
  bool start = false;
  int stickX = 0;
  int stickY = 0;
};

// The gamepads now: a snapshot the backend keeps, cheap to read. Everything
// released and centred while the game's window lacks the focus, and when
// there is no pad. Any thread.
GamepadState ReadGamepads();

// Plays the WAV file at `path` (a native path) and returns when it has been
// heard to its end. A file that cannot be played plays a short default beep
// instead; with no audio device at all the call sleeps for the sound's
// length (ReadWavFile, platform/wav.h, tells it). Game thread.
void PlayWavFile(const std::string& path);

}  // namespace platform
