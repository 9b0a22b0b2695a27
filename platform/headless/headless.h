// The headless backend's controls, for tests.
//
// The headless backend implements platform/platform.h without a display or a
// sound device: a virtual clock that sleeps advance at once, keys pressed and
// released by the test, an in-memory window whose presented pixels the test
// reads, and a record of the sounds played and the message boxes shown.
//
// The program runs for real on its own threads. The virtual clock moves in
// lock step: before the game thread's clock moves on, the window thread has
// handled every pending event, so what the test reads at a moment of virtual
// time is exactly what a player would see then. (While the window has never
// been covered, the game thread's Wakes wait until the test may look and are
// then presented at once, which shows the same pixels.) A test runs the
// program up to a moment with RunUntil and then looks.
//
// One program runs per process (a whole-game test is one test process).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pixels.h"
#include "platform/platform.h"
#include "platform/wav.h"

namespace platform::headless {

struct Options {
  int screenWidth = 1920;
  int screenHeight = 1080;
  // The window's position and client size before the program moves it.
  platform::Rect defaultWindow{64, 48, 640, 480};
  // With no audio device a beep only keeps the pace, and nothing is recorded
  // as heard.
  bool audioDevice = true;
  // Keep a record of sleeps and sounds (long soak runs turn it off so that
  // memory stays flat).
  bool record = true;
};

// Starts the program: `mainSequence` runs on a game thread of its own, as the
// SDL backend runs it. Call once per process.
void Start(void (*mainSequence)(), const Options& options = {});

// Virtual milliseconds since Start.
std::int64_t Now();

// Lets the program run until the game thread is blocked at virtual time
// `moment` or later (sleeping, beeping), or the program has ended, and the
// window thread has handled every event. The clock then reads `moment`
// (or the time of the end). Returns false if the program has ended.
bool RunUntil(std::int64_t moment);
// RunUntil(Now() + ms).
bool RunFor(std::int64_t ms);

// Runs until the game thread next sleeps `ms` milliseconds at a moment when
// no other sleep is in progress, i.e. the next idle poll of that length
// (5 ms in a stage, 1 ms while waiting for Enter). Returns false if the
// program ends first or nothing like it happens within `limitMs` of virtual
// time.
bool RunUntilSleep(int ms, std::int64_t limitMs = 600000);

// Keys, by virtual-key code, from the current virtual moment on; the window
// gets a KeyDown or KeyUp event for each change. (Pointers, gamepads, focus
// and fullscreen: platform/headless/input.h.)
void PressKey(int key);
void ReleaseKey(int key);
// Down until the game has seen it down once and its clock has moved on; then
// up again. Several taps wait in line, one after the other.
void TapKey(int key);
// Number of taps not yet seen.
int PendingTaps();

// The user closes the window (title-bar close button).
void CloseWindow();
// The window is uncovered: the whole client area is painted again.
void ExposeWindow();
// The window is covered: its client area is lost (filled with a colour that
// the game never draws) until it is painted again.
void CoverWindow();

// The program's end: whether it has ended, and its exit code.
bool Ended();
int ExitCode();

// What the window shows now, as presented: the client area.
Bitmap WindowPixels();
// The window's state as the program set it.
struct WindowState {
  bool created = false;
  bool shown = false;
  std::string caption;
  bool fixedFrame = false;
  bool hasSmallIcon = false;
  Bitmap smallIcon;
  platform::Rect outer;  // frame included; the headless window has no frame
  int paints = 0;        // Paint events delivered so far
  int presents = 0;      // Present calls so far
};
WindowState Window();

// A sound that PlayWavFile played: the file's native path, when it started on
// the virtual clock, how long it blocked, and whether the file itself played
// (false: the default beep played instead).
struct Sound {
  std::string path;
  std::int64_t start = 0;
  std::int64_t length = 0;
  bool fromFile = false;
};
std::vector<Sound> Sounds();

struct MessageBox {
  std::string caption;
  std::string text;
};
std::vector<MessageBox> MessageBoxes();

// The lines the program wrote with WriteDiagnostic so far, in order (each
// went to stderr as well).
std::vector<std::string> Diagnostics();

// Sleeps of the game thread so far, in order, as (start, ms). Sleeps of 0 ms
// (yields) of any thread are counted but not listed.
struct SleepRecord {
  std::int64_t start = 0;
  int ms = 0;
};
std::vector<SleepRecord> Sleeps();
std::int64_t YieldCount();

// Calls `hook` on the yielding thread at every sleep of 0 ms (a yield), before
// it yields; null removes it. The dots of a line yield one by one, so a test
// can see each dot as it is drawn.
void OnYield(void (*hook)());

// The length in milliseconds of the default beep played for a file that
// cannot be played.
constexpr int DefaultBeepMs = platform::DefaultBeepMs;

}  // namespace platform::headless

// Tests name the controls headless::Start, headless::TapKey, ...
namespace headless = platform::headless;
