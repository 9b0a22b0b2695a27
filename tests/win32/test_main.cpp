// The main of the Windows builds of the test suites: googletest's, except
// that the process ends without running static destructors, as the game's
// own process does (EndProcess). A case may end while capture threads of its
// pictures still run; the destructors of program-wide state (the picture
// table, the headless backend's world) would then run under their feet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(result);
}
