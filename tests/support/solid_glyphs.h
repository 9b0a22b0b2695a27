// A picture table whose glyphs are plain colours, attached to a BackBuffer
// without a window thread: tests see each draw in the BackBuffer's pixels.
#pragma once

#include "host/host.h"
#include "picture/picture.h"
#include "tests/support/fixtures.h"

namespace solid_glyphs {

constexpr std::uint32_t LitDot = 0x00000101;
constexpr std::uint32_t UnlitDot = 0x00000202;
constexpr std::uint32_t Panel = 0x00000303;
// The colour of glyph `code` (32-255).
constexpr std::uint32_t GlyphColour(int code) {
  return 0x00010000u * std::uint32_t(code);
}

class Table {
 public:
  // Glyphs `missing` are left without a file.
  explicit Table(int missing = -1) {
    host::PromptWindow = reinterpret_cast<platform::Window*>(&windowStandIn_);
    {
      std::lock_guard<std::mutex> guard(host::BackBuffer.lock);
      host::BackBuffer.bitmap = {1100, 400, host::Pixels(1100 * 400, 0)};
      host::BackBuffer.released = false;
    }
    picture::ConstructPictureTable();
    fixtures::WriteFile("dot0.g_", fixtures::SolidBmp(4, 4, UnlitDot));
    fixtures::WriteFile("dot1.g_", fixtures::SolidBmp(4, 4, LitDot));
    fixtures::WriteFile("panel.g_", fixtures::SolidBmp(656, 144, Panel));
    Load(0, "dot0.g_");
    Load(1, "dot1.g_");
    Load(picture::LcdPanel, "panel.g_");
    for (int code = 32; code < 256; ++code) {
      if (code == missing) continue;
      const std::string name = "g" + std::to_string(code) + ".g_";
      fixtures::WriteFile(name, fixtures::SolidBmp(32, 32, GlyphColour(code)));
      Load(code, name.c_str());
    }
    // Captures yield after every row; let them finish before the test looks
    // at yields of its own.
    for (int slot = 0; slot < picture::PictureCount; ++slot) {
      picture::Picture& p = picture::PictureTable[slot];
      while (p.bitmap != nullptr && !p.CaptureDone()) std::this_thread::yield();
    }
  }
  ~Table() { host::PromptWindow = nullptr; }

  // The colour at pixel (x, y) of the BackBuffer.
  static std::uint32_t At(int x, int y) {
    return host::BackBuffer.bitmap.pixels[std::size_t(y) * host::BackBuffer.bitmap.width + x];
  }
  static void Fill(std::uint32_t colour) {
    auto& p = host::BackBuffer.bitmap.pixels;
    std::fill(p.begin(), p.end(), colour);
  }

 private:
  static void Load(int slot, const char* name) {
    if (picture::PictureTable[slot].LoadFromFile(name) == 1) {
      picture::PictureTable[slot].AttachToWindow();
    }
  }
  fixtures::TempDir dir_;
  char windowStandIn_ = 0;
};

}  // namespace solid_glyphs
