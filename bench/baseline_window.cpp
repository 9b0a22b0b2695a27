// The baseline of the start-up and memory figures: a minimal SDL2 program of
// ours. It opens a window of the game's small size, presents a black frame
// through the window surface whenever the window is shown or uncovered (as
// the game paints), and ends at once when the window is closed.
//
// With GLIMTOR_BENCH_FIRST_FRAME naming a file, it writes there the moment
// (std::chrono::steady_clock, ns) at which its first frame was presented.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void WriteFirstFrame(std::int64_t ns) {
  const char* name = std::getenv("GLIMTOR_BENCH_FIRST_FRAME");
  if (name == nullptr || *name == '\0') return;
  if (std::FILE* file = std::fopen(name, "w")) {
    std::fprintf(file, "%lld\n", static_cast<long long>(ns));
    std::fclose(file);
  }
}

// Fills the window's surface black and shows it.
bool PresentBlack(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return false;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  return SDL_UpdateWindowSurface(window) == 0;
}

}  // namespace

int main(int, char**) {
  // The same way to the screen as the game: the window surface, no GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("glimtor bench baseline", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, 890, 359, SDL_WINDOW_HIDDEN);
  if (window == nullptr) return 1;
  SDL_ShowWindow(window);
  bool firstFrame = true;
  for (;;) {
    SDL_Event e;
    if (!SDL_WaitEvent(&e)) return 1;
    if (e.type == SDL_QUIT) break;
    if (e.type != SDL_WINDOWEVENT) continue;
    if (e.window.event == SDL_WINDOWEVENT_CLOSE) break;
    if (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
      if (PresentBlack(window) && firstFrame) {
        firstFrame = false;
        WriteFirstFrame(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
      }
    }
  }
  // Like the game: the process ends at once when its window is closed.
  std::_Exit(0);
}
