// Outside files that the game will not use, told to whoever looks: a picture,
// sound, settings or key-map file that is missing where it matters, too big,
// of an unknown format, cut short, not a regular file or undecodable gets one
// line, once per file per run, through platform::WriteDiagnostic:
//
//   morvex-glimtor: res/chr/c065.g_: unknown format (not BMP, JPEG or GIF)
//
// The game goes on as before (an empty place, the default beep, the default
// settings); the line only says why. Files that are optional and absent (the
// settings file, the key map) are not told.
#pragma once

#include <string>

namespace platform {

// Writes the line for the file at `path` (a native path, as opened) and
// `reason` (a short phrase in lower case) unless a line for that path was
// written already in this run. Any thread.
void ReportRefused(const std::string& path, const std::string& reason);

// The reason NotARegularFile gives when nothing is at the path (or a link to
// nothing): a missing file that is optional is not reported.
inline constexpr char NoSuchFile[] = "no such file";

// Why the entry at `path` (links followed) cannot be read as a regular file,
// or null when it can: NoSuchFile; "not a regular file" (a directory, a pipe
// that would wait for a writer, a device); "cannot be opened" (its state
// cannot be read, as for a loop of links). Opens nothing.
const char* NotARegularFile(const std::string& path);

}  // namespace platform
