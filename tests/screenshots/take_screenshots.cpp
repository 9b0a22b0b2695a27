// Takes the README's pictures: the program runs on the headless backend with
// the generated pictures, in the large window, and the window is saved as a
// PNG at three moments a player knows: the title, a corridor view and the
// game over screen.
//
//   take_screenshots OUTPUT_FOLDER     (run in a folder holding res/ and a
//                                       settings file choosing the large window)
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>

#include "game/game.h"
#include "platform/headless/headless.h"
#include "tests/support/routes.h"

namespace {

bool Save(const std::string& path) {
  const platform::Bitmap shown = headless::WindowPixels();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(shown.pixels.data()), shown.width, shown.height, 32,
      shown.width * 4, SDL_PIXELFORMAT_XRGB8888);
  if (surface == nullptr) return false;
  const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", path.c_str());
  return saved;
}

void Walk(const std::vector<routes::Key>& keys) {
  for (const routes::Key& k : keys) headless::TapKey(k.vk);
  while (headless::PendingTaps() > 0 && headless::RunFor(100)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  headless::Start(game::MainSequence, {.screenWidth = 1920, .screenHeight = 1080});
  bool ok = headless::RunUntilSleep(1) && Save(out + "/title.png");

  // Stage 3 opens on a corridor with walls on both sides. Each stage starts
  // with its banner's pause and ends with the pause after its fanfare.
  headless::TapKey(platform::KeyEnter);
  for (int stage = 1; ok && stage <= 3; ++stage) {
    ok = headless::RunUntilSleep(1000);
    if (ok && stage == 3) ok = headless::RunUntilSleep(5) && Save(out + "/corridor.png");
    Walk(routes::ShortestKeys(stage));
    ok = ok && headless::RunUntilSleep(1000);
  }
  // The game over screen pauses, then waits for Enter.
  ok = ok && headless::RunUntilSleep(1000) && headless::RunUntilSleep(1) &&
       Save(out + "/game-over.png");
  return ok ? 0 : 1;
}
