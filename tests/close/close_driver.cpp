// The real program on the SDL backend, with a player of its own: a thread
// that types into the window through SDL's event queue, watches the screen in
// the BackBuffer (under its lock, as the window thread reads it), plays up to
// the phase named on the command line and then prints "close PHASE" at a
// random moment inside it, while it goes on typing. close_50.sh closes the
// window when it reads that line and times the end of the process.
//
//   close_driver PHASE SEED
//   PHASE: startup title banner walking slide fanfare gameover
//
// Run from a folder that holds res/. If the play goes wrong (a key lost), the
// line says how far it got: "close walking (fanfare not reached)".
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/game.h"
#include "host/host.h"
#include "picture/picture.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "tests/support/routes.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string phase;
std::mt19937 rng;
host::Bitmap glyphG, glyphS, litDot;
std::vector<routes::Key> stageKeys[3];

host::Bitmap ReadGlyph(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const std::unique_ptr<host::Bitmap> b = picture::DecodePicture(bytes.data(), bytes.size());
  if (!b) {
    std::fprintf(stderr, "close_driver: cannot read %s\n", path);
    std::exit(2);
  }
  return *b;
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int Random(int below) {
  return below <= 0 ? 0 : int(rng() % unsigned(below));
}

// Whether the BackBuffer shows `glyph` with its top-left corner at (x, y).
bool Shows(int x, int y, const host::Bitmap& glyph) {
  std::lock_guard<std::mutex> lock(host::BackBuffer.lock);
  const host::Bitmap& b = host::BackBuffer.bitmap;
  if (host::BackBuffer.released || x + glyph.width > b.width || y + glyph.height > b.height) {
    return false;
  }
  for (int gy = 0; gy < glyph.height; ++gy) {
    for (int gx = 0; gx < glyph.width; ++gx) {
      if (b.pixels[std::size_t(y + gy) * std::size_t(b.width) + std::size_t(x + gx)] !=
          glyph.pixels[std::size_t(gy) * std::size_t(glyph.width) + std::size_t(gx)]) {
        return false;
      }
    }
  }
  return true;
}
bool Cell(int column, int row, const host::Bitmap& glyph) {
  return Shows(screen::ScreenLeft + screen::CellPitch * column,
               screen::ScreenTop + screen::CellPitch * row, glyph);
}
bool MapDot(routes::Cell c) {
  return Shows(screen::ScreenLeft + screen::DotPitch * (c.x + 67),
               screen::ScreenTop + screen::DotPitch * (32 - c.y), litDot);
}

bool WaitFor(const std::function<bool()>& shown, int ms) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  while (!shown()) {
    if (Clock::now() >= until) return false;
    SleepMs(2);
  }
  return true;
}

void Key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  SDL_PushEvent(&e);
}

// Down for a while, but up again before the beep it starts has ended.
void Tap(SDL_Scancode code) {
  Key(code, true);
  SleepMs(60);
  Key(code, false);
}

SDL_Scancode Digit(int digit) {
  return digit == 0 ? SDL_SCANCODE_0 : SDL_Scancode(SDL_SCANCODE_1 + digit - 1);
}

[[noreturn]] void Close(const std::string& what) {
  std::printf("close %s\n", what.c_str());
  std::fflush(stdout);
  // Go on playing while the window closes: keys and drawing to the end.
  for (;;) {
    Tap(Digit(2 + 2 * Random(4)));
    SleepMs(40 + Random(200));
  }
}

// Closes at a random moment within the next `ms` milliseconds.
[[noreturn]] void CloseWithin(int ms, const std::string& what) {
  SleepMs(Random(ms));
  Close(what);
}

// Waits for the first view of a stage: the banner gone, the map dot on the
// start cell.
bool StageStarted() {
  return WaitFor([] { return !Cell(5, 1, glyphS) && MapDot({2, 2}); }, 8000);
}

// Walks a shortest route of `stage`, confirming every step on the map. A
// step that does not show is tried again; false if the play went wrong.
bool WalkStage(int stage) {
  if (!StageStarted()) return false;
  for (const routes::Key& k : stageKeys[stage - 1]) {
    const int digit = k.vk - '0';
    if (digit == 4 || digit == 6) {
      Tap(Digit(digit));
      SleepMs(560);  // its beep and the eight frames of the slide
      continue;
    }
    bool stepped = false;
    for (int attempt = 0; attempt < 3 && !stepped; ++attempt) {
      Tap(Digit(digit));
      stepped = WaitFor([&] { return MapDot(k.at); }, 1500);
    }
    if (!stepped) return false;
  }
  return WaitFor([] { return Cell(9, 0, glyphG); }, 3000);  // GOAL!
}

void Play() {
  if (phase == "startup") CloseWithin(300, "startup");
  if (!WaitFor([] { return Cell(5, 1, glyphG); }, 20000)) Close("startup (no title)");
  if (phase == "title") CloseWithin(600, "title");
  // Enter is held until the banner shows, as a player holds a key until
  // something happens: the game only asks whether keys are down now, and on
  // a loaded machine its next poll can come after a short tap has ended. The
  // press is repeated, because a pushed press is sometimes lost while other
  // trials open their windows and the focus moves between them.
  bool banner = false;
  for (int attempt = 0; attempt < 25 && !banner; ++attempt) {
    Key(SDL_SCANCODE_RETURN, true);
    banner = WaitFor([] { return Cell(5, 1, glyphS); }, 200);
  }
  Key(SDL_SCANCODE_RETURN, false);
  if (!banner) Close("title (no banner)");
  if (phase == "banner") CloseWithin(900, "banner");
  if (!StageStarted()) Close("banner (no stage)");
  if (phase == "walking") {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(Random(3000));
    while (Clock::now() < until) {
      Tap(Digit(2 + 2 * Random(4)));
      SleepMs(100 + Random(400));
    }
    Close("walking");
  }
  if (phase == "slide") {
    Tap(Digit(Random(2) == 0 ? 4 : 6));
    CloseWithin(460, "slide");
  }
  const int stages = phase == "fanfare" ? 1 : 3;
  for (int stage = 1; stage <= stages; ++stage) {
    if (!WalkStage(stage)) Close("walking (" + phase + " not reached)");
  }
  if (phase == "fanfare") CloseWithin(2300, "fanfare");
  // The game over screen follows the fanfare and its pause.
  if (!WaitFor([] { return Cell(5, 0, glyphG); }, 6000)) Close("fanfare (no game over)");
  CloseWithin(2500, "gameover");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: close_driver PHASE SEED\n");
    return 2;
  }
  phase = argv[1];
  rng.seed(unsigned(std::strtoul(argv[2], nullptr, 10)));
  glyphG = ReadGlyph("res/chr/c071.g_");
  glyphS = ReadGlyph("res/chr/c083.g_");
  litDot = ReadGlyph("res/chr/c001.g_");
  // The routes, from the stage data, before the game thread starts.
  game::FillDataList();
  for (int stage = 1; stage <= 3; ++stage) stageKeys[stage - 1] = routes::ShortestKeys(stage);
  std::thread(Play).detach();
  return platform::RunProgram(game::MainSequence);
}
