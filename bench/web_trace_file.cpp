// The traced page writes its present trace into the program's own file
// system, where bench/web_bench.py reads it once the game has closed: the
// page has no environment of its own to name the file in.
#include <cstdlib>

namespace {

const bool named = (setenv("GLIMTOR_TRACE_FILE", "/trace.txt", 1), true);

}  // namespace
