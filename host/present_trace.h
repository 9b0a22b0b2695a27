// Timestamps of draws and presents, to measure how long a draw takes to reach
// the screen. Only a build configured with -DGLIMTOR_TRACE_PRESENT=ON has
// them (bench.sh makes one); in the normal build this header declares nothing
// and no draw or present records anything.
//
// A draw is numbered when it is copied into the BackBuffer and stamped when it
// returns to its caller; a present records the number of draws copied before
// it took the BackBuffer's dirty part and the moment it finished. Times are
// std::chrono::steady_clock in nanoseconds, the same clock in every process.
#pragma once

#ifdef GLIMTOR_TRACE_PRESENT

#include <cstdint>

#include "platform/platform.h"

namespace host::trace {

// A draw has been copied into the BackBuffer at `area` (width 0: nothing of
// it landed). Returns its number, counting from 1. Caller holds the
// BackBuffer's lock.
std::uint64_t DrawCopiedLocked(const platform::Rect& area);

// Draws copied so far. Caller holds the BackBuffer's lock.
std::uint64_t DrawsCopiedLocked();

// Draw number `draw` returns to its caller now. Drawing thread.
void DrawReturned(std::uint64_t draw);

enum class PresentKind : int { Dirty = 0, Paint = 1 };

// A present of the given kind, showing every draw up to number `covered`,
// has finished now. Window thread.
void PresentFinished(std::uint64_t covered, PresentKind kind);

// Writes everything recorded so far to the file named by the environment
// variable GLIMTOR_TRACE_FILE (nothing when it is unset). Window thread, when
// the window closes.
void WriteFile();

}  // namespace host::trace

#endif  // GLIMTOR_TRACE_PRESENT
