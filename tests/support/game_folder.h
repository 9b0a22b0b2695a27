// The program started in a folder of its own that holds the build's res/
// and, if given, a settings file: for whole-program tests that need settings
// of their own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "game/game.h"
#include "platform/headless/headless.h"
#include "tests/support/fixtures.h"

namespace game_folder {

class GameInFolder {
 public:
  // Copies res/ from the current folder (the build folder) into a temporary
  // one, enters it, writes `settings` (none when null) and starts the program.
  GameInFolder(const std::string* settings, const headless::Options& options) {
    std::filesystem::copy(res_, "res", std::filesystem::copy_options::recursive);
    if (settings) std::ofstream("MORVEX_GLIMTOR_ini.txt", std::ios::binary) << *settings;
    headless::Start(game::MainSequence, options);
  }

  // The build's res/ folder.
  const std::filesystem::path& res() const { return res_; }

 private:
  // Found before the folder of its own is entered.
  const std::filesystem::path res_ = std::filesystem::current_path() / "res";
  fixtures::TempDir folder_;
};

// Options for a screen of `width` x `height` pixels.
inline headless::Options OnScreen(int width, int height) {
  headless::Options options;
  options.screenWidth = width;
  options.screenHeight = height;
  return options;
}

}  // namespace game_folder
