// What a present shows: the BackBuffer's pixels at the window's zoom, black
// where the game has drawn nothing, for any part of the client area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace {

// A 4 x 3 source whose pixel (x, y) is 0x10 * (y + 1) + x + 1: no two alike.
host::Bitmap Source() {
  host::Bitmap b;
  b.width = 4;
  b.height = 3;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) b.pixels.push_back(std::uint32_t(0x10 * (y + 1) + x + 1));
  }
  return b;
}

// The pixel that window pixel (x, y) must show.
std::uint32_t Expected(const host::Bitmap* source, int zoom, int x, int y) {
  if (source == nullptr) return 0;
  const int sx = x / zoom, sy = y / zoom;
  if (sx >= source->width || sy >= source->height) return 0;
  return source->pixels[std::size_t(sy) * source->width + sx];
}

TEST(CopyScaled, EveryWindowPixelShowsItsSourcePixelOrBlack) {
  const host::Bitmap source = Source();
  struct Case {
    std::string name;
    bool withSource;
    int zoom;
    platform::Rect area;
  };
  const Case cases[] = {
      {"1x, inside", true, 1, {1, 1, 2, 2}},
      {"1x, past the right and bottom", true, 1, {2, 1, 5, 4}},
      {"1x, wholly beyond", true, 1, {10, 10, 3, 3}},
      {"3x, block-aligned", true, 3, {0, 0, 12, 9}},
      {"3x, starting inside a block", true, 3, {4, 2, 7, 5}},
      {"3x, cut at the right and bottom edge", true, 3, {10, 7, 6, 4}},
      {"2x, one pixel", true, 2, {5, 3, 1, 1}},
      {"4x, wider than the source", true, 4, {3, 0, 20, 13}},
      {"nothing drawn yet", false, 3, {0, 0, 12, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::Bitmap* from = c.withSource ? &source : nullptr;
    const std::size_t stride = std::size_t(c.area.width) + 3;  // rows apart, gaps untouched
    std::vector<std::uint32_t> out(stride * c.area.height, 0xDEADBEEF);
    host::CopyScaled(from, c.zoom, c.area, out.data(), stride);
    for (int y = 0; y < c.area.height; ++y) {
      for (int x = 0; x < int(stride); ++x) {
        const std::uint32_t got = out[std::size_t(y) * stride + x];
        if (x >= c.area.width) {
          ASSERT_EQ(got, 0xDEADBEEFu) << "written past the row at " << x << "," << y;
          continue;
        }
        ASSERT_EQ(got, Expected(from, c.zoom, c.area.x + x, c.area.y + y))
            << "window pixel " << c.area.x + x << "," << c.area.y + y;
      }
    }
  }
}

// Fullscreen: the picture's top-left pixels of a given size at an offset,
// black to its left, above it and past it, and the source beyond that size
// never shown.
TEST(CopyPresented, ThePictureAtItsOffsetAndBlackAroundIt) {
  const host::Bitmap source = Source();
  struct Case {
    std::string name;
    host::Presentation shown;
    platform::Rect area;
  };
  const Case cases[] = {
      {"2x at (3, 2), the whole client area", {2, 3, 2, {4, 3}}, {0, 0, 14, 10}},
      {"2x at (3, 2), starting inside a block", {2, 3, 2, {4, 3}}, {4, 3, 5, 4}},
      {"3x at (5, 1), only 3 x 2 of the source", {3, 5, 1, {3, 2}}, {0, 0, 17, 9}},
      {"1x at (2, 2), cut at the left", {1, 2, 2, {4, 3}}, {3, 2, 6, 3}},
      {"wholly in the border", {2, 3, 2, {4, 3}}, {0, 0, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> out(std::size_t(c.area.width) * c.area.height, 0xDEADBEEF);
    host::CopyPresented(&source, c.shown, c.area, out.data(), std::size_t(c.area.width));
    for (int y = 0; y < c.area.height; ++y) {
      for (int x = 0; x < c.area.width; ++x) {
        const int wx = c.area.x + x - c.shown.x, wy = c.area.y + y - c.shown.y;
        const bool inside = wx >= 0 && wy >= 0 && wx < c.shown.picture.width * c.shown.zoom &&
                            wy < c.shown.picture.height * c.shown.zoom;
        ASSERT_EQ(out[std::size_t(y) * c.area.width + x],
                  inside ? Expected(&source, c.shown.zoom, wx, wy) : 0u)
            << "client pixel " << c.area.x + x << "," << c.area.y + y;
      }
    }
  }
}

}  // namespace
