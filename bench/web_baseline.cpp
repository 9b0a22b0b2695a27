// The least pthread program the page's build makes: linked as the game is
// (main() on a worker of its own, the same pool of workers and the same
// memory), it puts one picture of the large window's size on the canvas from
// main(), through a call carried over to the page's thread as the game's are
// (bench/web_baseline.js), which notes the moment in window.baselineFrame.
// bench/web.sh compares the game's title with it, loaded in the same browser.
#include <cstdint>
#include <vector>

extern "C" void baseline_show(const std::uint32_t* pixels, int width, int height);

int main() {
  constexpr int Width = 1280;
  constexpr int Height = 560;
  const std::vector<std::uint32_t> pixels(std::size_t(Width) * Height, 0xFF304020u);
  baseline_show(pixels.data(), Width, Height);
  return 0;
}
