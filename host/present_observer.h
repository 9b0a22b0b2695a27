// A hook on the way from a draw to the screen, for measuring how long a draw
// takes to be shown. The game installs none; the benchmarks' traced programs
// install one before the program starts (bench/present_trace.cpp). With none
// installed a draw or a present costs one pointer test.
#pragma once

#include "platform/platform.h"

namespace host {

enum class PresentKind : int { Dirty = 0, Paint = 1 };

struct PresentObserver {
  // A draw has been copied into the BackBuffer at `area` (width 0: nothing
  // of it landed). Returns a number for the draw. Called under the
  // BackBuffer's lock.
  virtual unsigned long long DrawCopiedLocked(const platform::Rect& area) = 0;
  // Draws copied so far. Called under the BackBuffer's lock.
  virtual unsigned long long DrawsCopiedLocked() = 0;
  // The draw numbered `draw` returns to its caller now. Drawing thread.
  virtual void DrawReturned(unsigned long long draw) = 0;
  // A present of `kind` showing every draw up to number `covered` has
  // finished now. Window thread.
  virtual void PresentFinished(unsigned long long covered, PresentKind kind) = 0;
  // The window is closing and the process is about to end. Window thread.
  virtual void WindowClosing() = 0;

 protected:
  ~PresentObserver() = default;
};

// The installed observer, or null. Set once before RunProgram.
extern PresentObserver* ActivePresentObserver;

}  // namespace host
