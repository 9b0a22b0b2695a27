// What the shared test fixtures (tests/support/) take from POSIX and the
// Windows C library lacks, for the Windows build of the tests only (given to
// the compiler with -include).
#pragma once

#ifdef _WIN32
#include <direct.h>
#include <io.h>

#include <cstdio>

// A fresh folder named after `pattern` (its last six characters XXXXXX).
inline char* mkdtemp(char* pattern) {
  if (_mktemp(pattern) == nullptr) return nullptr;
  if (_mkdir(pattern) != 0) return nullptr;
  return pattern;
}

// Windows has no named pipes in its file system: the tests' "pipe" becomes an
// empty regular file, which the game refuses as well.
inline int mkfifo(const char* path, int /*mode*/) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return -1;
  std::fclose(file);
  return 0;
}
#endif
