// Reads the pocket screen out of a screenshot of the real window, as the
// whole-program tests read it out of the headless window.
//
//   screen_text SHOT.xwd CLIENT_X CLIENT_Y [zoom=N] [X,Y ...]
//
// SHOT.xwd is a screenshot of the root window (`xwd -root -silent`); the
// client area's top-left corner lies at (CLIENT_X, CLIENT_Y) on the screen.
// With zoom=N the window shows the game at N x: each pixel of the game's
// picture must be an exact block of N x N pixels (one that is not reads as
// no colour the game draws).
// Prints the four text rows ('?' for a cell that shows no glyph), then the
// view area as codes, then "dot X,Y = 1|0|-1" for each dot asked for. The
// glyph pictures are read from res/chr in the current folder.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/support/screen_reader.h"

namespace {

std::uint32_t Be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The part of a 24-bit TrueColor XWD screenshot (24 or 32 bits a pixel) that the client area
// covers, as a bitmap of 0x00RRGGBB.
bool ReadXwd(const char* path, int x0, int y0, int zoom, host::Bitmap& out) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
  if (b.size() < 100) return false;
  const std::uint32_t headerSize = Be32(&b[0]);
  const int width = int(Be32(&b[16])), height = int(Be32(&b[20]));
  const std::uint32_t byteOrder = Be32(&b[28]);
  const std::uint32_t bitsPerPixel = Be32(&b[44]);
  const std::uint32_t bytesPerLine = Be32(&b[48]);
  const std::uint32_t colours = Be32(&b[76]);
  if (bitsPerPixel != 32 && bitsPerPixel != 24) return false;
  const std::size_t bytesPerPixel = bitsPerPixel / 8;
  const std::size_t data = headerSize + std::size_t(colours) * 12;
  out.width = 1000;
  out.height = 300;
  out.pixels.assign(std::size_t(out.width) * out.height, 0);
  // The screen's pixel at (sx, sy), or -1 beyond the screenshot.
  const auto at = [&](int sx, int sy) -> long long {
    if (sx < 0 || sy < 0 || sx >= width || sy >= height) return -1;
    const std::size_t offset =
        data + std::size_t(sy) * bytesPerLine + std::size_t(sx) * bytesPerPixel;
    if (offset + bytesPerPixel > b.size()) return -1;
    const unsigned char* p = &b[offset];
    // Red in bits 16-23 (the masks of a 24-bit TrueColor screen).
    const unsigned char* last = p + bytesPerPixel - 3;
    const std::uint32_t v = byteOrder == 0 ? (p[0] | (p[1] << 8) | (p[2] << 16))
                                           : ((last[0] << 16) | (last[1] << 8) | last[2]);
    return v & 0xFFFFFF;
  };
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const long long first = at(x0 + x * zoom, y0 + y * zoom);
      if (first < 0) continue;
      std::uint32_t v = std::uint32_t(first);
      for (int dy = 0; dy < zoom; ++dy) {
        for (int dx = 0; dx < zoom; ++dx) {
          const long long other = at(x0 + x * zoom + dx, y0 + y * zoom + dy);
          if (other >= 0 && other != first) v = 0xFF000000;  // not one block
        }
      }
      out.pixels[std::size_t(y) * out.width + x] = v;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SHOT.xwd CLIENT_X CLIENT_Y [zoom=N] [X,Y ...]\n", argv[0]);
    return 2;
  }
  screen_reader::LoadGlyphPictures();
  int zoom = 1;
  int firstDot = 4;
  if (argc > 4 && std::sscanf(argv[4], "zoom=%d", &zoom) == 1) ++firstDot;
  if (zoom < 1) zoom = 1;
  host::Bitmap shown;
  if (!ReadXwd(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), zoom, shown)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  screen_reader::PrintScreen(shown, argv + firstDot, argc - firstDot);
  return 0;
}
