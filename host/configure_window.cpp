// The window's own look: caption, small icon, fixed frame and preset size.
#include "host/host.h"
#include "io/io.h"

namespace host {

platform::Size PresetOuterSize(int windowPreset) {
  if (windowPreset == 1) return {1290, 589};
  return {890, 359};
}

void ConfigureWindow(const numtext::Text& caption) {
  platform::Window* window = PromptWindow;
  platform::SetCaption(window, caption.c_str());
  platform::SetFixedFrame(window);
  const platform::Size size = PresetOuterSize(io::ReadSettings());
  platform::SetOuterGeometry(window, 0, 0, size.width, size.height);
}

}  // namespace host
