// The window's own look: caption, small icon, fixed frame and preset size.
#include <algorithm>
#include <cstdint>

#include "host/host.h"

namespace host {

std::atomic<bool> WindowConfigured{false};

namespace {

// The window's small icon, 16 x 16, made by the asset generator.
const std::uint32_t SmallIconPixels[16 * 16] = {
#include "small_icon.inc"
};

constexpr platform::PixelBlock SmallIcon{SmallIconPixels, 16, 16, 16};

}  // namespace

int FitZoom(int asked, platform::Size outer, platform::Size screen) {
  int zoom = std::max(asked, 1);
  if (outer.width > 0 && outer.height > 0) {
    zoom = int(std::min<std::int64_t>({zoom, std::int64_t(screen.width) / outer.width,
                                       std::int64_t(screen.height) / outer.height}));
  }
  return std::max(zoom, 1);
}

Presentation FullscreenPresentation(platform::Size picture, platform::Size client) {
  Presentation shown;
  shown.picture = picture;
  if (picture.width <= 0 || picture.height <= 0) return shown;
  shown.zoom = std::max(1, std::min(client.width / picture.width, client.height / picture.height));
  shown.x = std::max(0, (client.width - shown.zoom * picture.width) / 2);
  shown.y = std::max(0, (client.height - shown.zoom * picture.height) / 2);
  return shown;
}

platform::Size PresetOuterSize(int windowPreset) {
  if (windowPreset == 1) return {1290, 589};
  return {890, 359};
}

void ConfigureWindow(const numtext::Text& caption, WindowSettings (*readSettings)()) {
  platform::Window* window = PromptWindow;
  platform::SetCaption(window, caption.c_str());
  platform::SetSmallIcon(window, SmallIcon);
  platform::SetFixedFrame(window);
  const WindowSettings settings = readSettings != nullptr ? readSettings() : WindowSettings{};
  const platform::Size size = PresetOuterSize(settings.windowPreset);
  // Only presenting scales: the window thread shows every pixel drawn from
  // here on as a block of zoom x zoom pixels.
  const int zoom = FitZoom(settings.zoomAsked, size, Screen);
  WindowZoom.store(zoom, std::memory_order_relaxed);
  platform::SetOuterGeometry(window, 0, 0, size.width, size.height, zoom);
  WindowConfigured.store(true, std::memory_order_release);
}

}  // namespace host
