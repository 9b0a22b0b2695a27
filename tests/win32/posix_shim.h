// What the shared test fixtures (tests/support/) take from POSIX and the
// Windows C library lacks, for the Windows build of the tests only (given to
// the compiler with -include).
#pragma once

#ifdef _WIN32
#include <direct.h>
#include <io.h>

// A fresh folder named after `pattern` (its last six characters XXXXXX).
inline char* mkdtemp(char* pattern) {
  if (_mktemp(pattern) == nullptr) return nullptr;
  if (_mkdir(pattern) != 0) return nullptr;
  return pattern;
}
#endif
