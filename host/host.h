// The window host: the one top-level window (the PromptWindow) and the thread
// that owns it, the BackBuffer that keeps everything drawn, the start-up
// hand-shake and the end of the process; and the window's own caption, icon
// and size.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "numtext/numtext.h"
#include "platform/pixels.h"
#include "platform/platform.h"

namespace host {

// The core keeps its pictures in the pixel buffers that the backends share.
using platform::Bitmap;
using platform::Pixels;
using platform::ZeroedAllocator;

// Set by the window thread at the end of every paint (release); the main
// sequence clears it before starting the window thread and then waits for it
// (acquire).
extern std::atomic<bool> FirstPaintDone;

// The window, written once by the window thread before the first paint.
extern platform::Window* PromptWindow;

// Everything drawn so far, the size of the screen, black at first. Every
// drawing into it, every copy out of it and its release happen under `lock`.
struct BackBufferState {
  std::mutex lock;
  Bitmap bitmap;
  bool released = false;   // the window is gone; drawing does nothing
  platform::Rect dirty;    // drawn since the last present; width 0 when none
  bool drawnInto = false;  // anything drawn at all; until then it is all black
};
extern BackBufferState BackBuffer;

// Widens the dirty part of the BackBuffer by `area`. Caller holds the lock.
void AddDirtyLocked(const platform::Rect& area);
// Asks the window thread to present the dirty part. Any thread, never blocks.
void RequestPresent();

// The window's zoom: each pixel of the BackBuffer is shown as a block of
// WindowZoom x WindowZoom pixels of the client area. 1 until ConfigureWindow
// sets it. Everything the game draws stays at its own size in the BackBuffer;
// only presenting scales.
extern std::atomic<int> WindowZoom;

// Copies the part `area` of the client area, as `source` shown at `zoom`
// from the client area's top-left corner makes it, into `out` (rows `stride` pixels apart): each
// source pixel becomes a zoom x zoom block, by the nearest pixel, and whatever lies beyond the
// source (or everything, with no source) is black.
void CopyScaled(const Bitmap* source, int zoom, const platform::Rect& area, std::uint32_t* out,
                std::size_t stride);

// Window thread: presents `area` of the client area from the BackBuffer
// (Paint), or what was drawn since the last present (Dirty). The pixels are
// copied out under the BackBuffer's lock and handed to the platform outside
// it, clipped to the client area.
void PaintFromBackBuffer(platform::Window* window, const platform::Rect& area);
void PresentDirty(platform::Window* window);

// Starts the window thread (main sequence, step one of start-up).
void StartWindowThread();
// The window thread: creates the window and the BackBuffer, shows the window,
// paints it from the BackBuffer until it is closed, then ends the process
// with exit code 0. Never returns.
[[noreturn]] void WindowThread();

// What the settings file chooses for the window: the preset (1 the large
// window, else the small one) and the zoom asked for.
struct WindowSettings {
  int windowPreset = 0;
  int zoomAsked = 1;
};

// Gives the window the game's caption, its small icon, a fixed frame and the
// size that the settings choose, at the top-left corner of the screen. The
// settings are read on the way, by `readSettings`, after the frame is fixed
// and before the size is set. Called once by the main sequence after the
// first paint.
void ConfigureWindow(const numtext::Text& caption, WindowSettings (*readSettings)());

// Outer window sizes (frame and caption included) of the two presets.
platform::Size PresetOuterSize(int windowPreset);

// The screen's usable area, as the window thread read it before the first
// paint.
extern platform::Size Screen;

// The zoom the window gets: `asked`, lowered to the largest whole factor at
// which the window fits the screen's usable area (`outer` times the factor,
// so that the frame fits too), and at least 1.
int FitZoom(int asked, platform::Size outer, platform::Size screen);

// ---- How the BackBuffer is shown: in the window at WindowZoom, or
// fullscreen at a factor of its own, centred.

// The BackBuffer's top-left `picture` pixels shown with each pixel as a block
// of zoom x zoom client pixels, the picture's top-left corner at (x, y) of the
// client area, black around it. A `picture` of 0 x 0 shows as much of the
// BackBuffer as the client area reaches.
struct Presentation {
  int zoom = 1;
  int x = 0;
  int y = 0;
  platform::Size picture;
};

// Fullscreen: the 1x client picture of `picture` pixels on a client area of
// `client` pixels, at the largest whole factor at which it fits (at least 1),
// centred. On an axis where even 1x does not fit, it starts at the edge, as
// the window shows its top-left part.
Presentation FullscreenPresentation(platform::Size picture, platform::Size client);

// The BackBuffer pixel (px, py) that client pixel (x, y) shows under `shown`;
// false where it shows none (left of or above the picture, or past a picture
// of a given size).
bool PictureAt(const Presentation& shown, int x, int y, int& px, int& py);

// Copies the part `area` of the client area, as `source` presented by
// `shown` makes it, into `out` (rows `stride` pixels apart); black wherever no
// source pixel is shown.
void CopyPresented(const Bitmap* source, const Presentation& shown, const platform::Rect& area,
                   std::uint32_t* out, std::size_t stride);

// The window thread's view of fullscreen. Window thread only.
struct FullscreenState {
  bool on = false;              // the window is fullscreen, as its last Resized said
  bool asked = false;           // what the last SetFullscreen asked for
  platform::Size windowClient;  // the client area when last painted as a window
  Presentation shown;           // how the BackBuffer is shown while `on`
};
extern FullscreenState Fullscreen;

// Window thread: how the BackBuffer is shown now.
Presentation CurrentPresentation();

// Set once ConfigureWindow has given the window its size and zoom; until
// then the window keeps out of fullscreen.
extern std::atomic<bool> WindowConfigured;

// ---- The device's keys under a mouse button or a finger.

// Reads the key map at `gamePath` (a path as the game writes it) for a device
// picture of `device` pixels, drawn at the client area's top-left corner.
// Anything but a regular file counts as missing; a missing or broken file, or
// no device picture (0 x 0), leaves no pointer keys. Returns 1 when a key map
// was read, else 0. Called once, by the main sequence, after the device
// picture is loaded.
int LoadKeyMap(const char* gamePath, platform::Size device);

// Whether a pointer holds the key with this virtual-key code down on the
// device picture now. Any thread.
bool PointerKeyIsDown(int key);

}  // namespace host
