// The headless backend: scripted pointers, gamepads and fullscreen.
#include "platform/headless/world.h"

namespace platform {

void SetFullscreen(Window*, bool) {}

GamepadState ReadGamepads() {
  return {};
}

}  // namespace platform
