// The window's own look: caption, small icon, fixed frame and preset size.
#include "host/host.h"
#include "io/io.h"

namespace host {

namespace {

// The window's small icon, 16 x 16, made by the asset generator.
const std::uint32_t SmallIconPixels[16 * 16] = {
#include "small_icon.inc"
};

constexpr platform::PixelBlock SmallIcon{SmallIconPixels, 16, 16, 16};

}  // namespace

platform::Size PresetOuterSize(int windowPreset) {
  if (windowPreset == 1) return {1290, 589};
  return {890, 359};
}

void ConfigureWindow(const numtext::Text& caption) {
  platform::Window* window = PromptWindow;
  platform::SetCaption(window, caption.c_str());
  platform::SetSmallIcon(window, SmallIcon);
  platform::SetFixedFrame(window);
  const platform::Size size = PresetOuterSize(io::ReadSettings());
  platform::SetOuterGeometry(window, 0, 0, size.width, size.height, 1);
}

}  // namespace host
