// The baseline of the start-up and memory figures: a minimal SDL2 program of
// ours. It opens a window of the game's small size, presents a black frame
// through the window surface whenever the window is shown or uncovered (as
// the game paints), and ends at once when the window is closed.
//
// With GLIMTOR_BENCH_FIRST_FRAME naming a file, it writes there the moment
// (std::chrono::steady_clock, ns) at which its first frame was presented,
// then the moments of the steps before it, one "mark NAME T" line each, with
// the names of the game's start-up marks (bench/startup_marks.cpp): program,
// video, window-made, shown.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The program's own code runs (static start-up, after the dynamic loader).
const std::int64_t programAt = NowNs();
std::int64_t videoAt = 0, madeAt = 0, shownAt = 0;

void WriteFirstFrame(std::int64_t ns) {
  const char* name = std::getenv("GLIMTOR_BENCH_FIRST_FRAME");
  if (name == nullptr || *name == '\0') return;
  if (std::FILE* file = std::fopen(name, "w")) {
    std::fprintf(file, "%lld\n", static_cast<long long>(ns));
    const std::pair<const char*, std::int64_t> marks[] = {
        {"program", programAt}, {"video", videoAt}, {"window-made", madeAt}, {"shown", shownAt}};
    for (const auto& [mark, at] : marks) {
      std::fprintf(file, "mark %s %lld\n", mark, static_cast<long long>(at));
    }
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
  videoAt = NowNs();
  SDL_Window* window = SDL_CreateWindow("glimtor bench baseline", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, 890, 359, SDL_WINDOW_HIDDEN);
  if (window == nullptr) return 1;
  madeAt = NowNs();
  SDL_ShowWindow(window);
  shownAt = NowNs();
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
        WriteFirstFrame(NowNs());
      }
    }
  }
  // Like the game: the process ends at once when its window is closed.
  std::_Exit(0);
}
