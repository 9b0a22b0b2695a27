// The start-up marks of the traced programs (startup_marks.cpp), written into
// the present trace's file when the window closes.
#pragma once

#include <cstdio>

namespace bench {

// Writes one line "mark NAME T" per step that has been reached (T: steady
// clock, ns), then "screen W H", "zoom N" and "client W H". Window thread,
// while the window exists.
void WriteStartupMarks(std::FILE* file);

}  // namespace bench
