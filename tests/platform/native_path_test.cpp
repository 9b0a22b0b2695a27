// The game's paths as the backends on the standard library and the headless
// backend give them to the file functions: forward slashes, still relative.
// Built once with each (tests/platform/CMakeLists.txt).
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(NativePath, BackslashesBecomeSlashesAndNothingElseChanges) {
  const struct {
    const char* game;
    std::string native;
  } cases[] = {
      {"res\\chr\\c000.g_", "res/chr/c000.g_"},
      {"res\\sound\\beep0.wav", "res/sound/beep0.wav"},
      {"MORVEX_GLIMTOR_ini.txt", "MORVEX_GLIMTOR_ini.txt"},
      {"\\\\", "//"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::NativePath(c.game), c.native) << c.game;
}

TEST(NativePath, NoPathGivesAnEmptyOne) {
  EXPECT_EQ(platform::NativePath(nullptr), "");
}

}  // namespace
