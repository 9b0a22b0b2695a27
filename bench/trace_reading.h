// Reading what the traced programs leave behind: the present trace (draws,
// presents, start-up marks, the screen size; see present_trace.cpp and
// startup_marks.cpp) and the key log of the key script (key_script.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Draw {
  std::uint64_t number = 0;
  std::int64_t returned = 0;  // ns
  int x = 0, y = 0, w = 0, h = 0;
};

struct Present {
  std::uint64_t covered = 0;  // every draw up to this number is shown
  std::int64_t finished = 0;  // ns
  int kind = 0;               // 0 what was drawn since the last present, 1 a Paint
};

struct Trace {
  std::vector<Draw> draws;
  std::vector<Present> presents;
  std::map<std::string, std::int64_t> marks;  // start-up step -> ns
  int screenWidth = 0, screenHeight = 0;      // as the window thread read it
  int zoom = 0;                               // the window's zoom when it closed
  int clientWidth = 0, clientHeight = 0;      // its client area then

  // The first present that shows draw `number` (null when none did).
  const Present* PresentOf(std::uint64_t number) const;
  // The moment of a start-up mark; 0 when the program did not reach it.
  std::int64_t Mark(const std::string& name) const;
};

Trace ReadTrace(const std::filesystem::path& path);

// A key of the script, as the game saw it.
struct KeySeen {
  std::int64_t at = 0;  // ns
  int key = 0;
  long long emptyPolls = 0;  // polls so far that found no key down
};

std::vector<KeySeen> ReadKeyLog(const std::filesystem::path& path);

}  // namespace bench
