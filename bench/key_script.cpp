// A key script for the real program, linked into morvex-glimtor-scripted in
// place of the SDL backend's key table (the link wraps platform::KeyIsDown).
//
// With GLIMTOR_KEY_SCRIPT naming a file of virtual-key codes, one a line
// ('#' starts a comment), the game sees each key of the script down at its
// next question about that key, and up again once it has been seen, one key
// after the other: as if a player pressed every key exactly when the game
// looked. After the last key of the script the real keyboard answers.
//
// With GLIMTOR_KEY_LOG naming a file, every key taken from the script is
// logged as it is seen: the steady clock in ns, the key, and how many polls
// so far found no key down at all (each such poll is followed by the game's
// idle pause).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

// The SDL backend's own key table, under the name the link gives it.
extern "C" bool __real__ZN8platform9KeyIsDownEi(int key);

namespace {

struct Script {
  bool loaded = false;
  std::vector<int> keys;
  std::size_t next = 0;
  std::FILE* log = nullptr;
  long long emptyPolls = 0;
};

Script& TheScript() {
  static Script script;
  if (!script.loaded) {
    script.loaded = true;
    if (const char* name = std::getenv("GLIMTOR_KEY_SCRIPT")) {
      if (std::FILE* file = std::fopen(name, "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, file)) {
          if (line[0] == '#') continue;
          char* end = nullptr;
          const long key = std::strtol(line, &end, 10);
          if (end != line && key > 0 && key < 256) script.keys.push_back(int(key));
        }
        std::fclose(file);
      }
    }
    if (const char* name = std::getenv("GLIMTOR_KEY_LOG")) script.log = std::fopen(name, "w");
  }
  return script;
}

}  // namespace

// io::ReadKey asks for the numeric pad's 9 last; when that is up too, the
// poll found nothing down.
extern "C" bool __wrap__ZN8platform9KeyIsDownEi(int key) {
  Script& script = TheScript();
  if (script.next < script.keys.size()) {
    if (script.keys[script.next] == key) {
      ++script.next;
      if (script.log != nullptr) {
        const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        std::fprintf(script.log, "%lld %d %lld\n", now, key, script.emptyPolls);
        std::fflush(script.log);
      }
      return true;
    }
    if (key == platform::KeyPad0 + 9) ++script.emptyPolls;
    return false;
  }
  const bool down = __real__ZN8platform9KeyIsDownEi(key);
  if (key == platform::KeyPad0 + 9 && !down) ++script.emptyPolls;
  return down;
}
