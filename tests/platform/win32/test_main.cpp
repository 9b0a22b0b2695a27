// The main of the Windows builds of the test suites: googletest's, except
// that the process ends as the game's own does (platform::EndProcess): at
// once, by TerminateProcess, with no static destructor and no DLL's detach
// code run. A case may end while threads it started still run (capture
// threads of its pictures, the system's COM threads); the destructors of
// program-wide state would run under their feet, and the detach code of the
// thread library or of COM can wait for ever on a lock that one of those
// threads held when it was ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), UINT(result));
  return result;
}
