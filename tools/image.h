// Pictures in memory, the drawing the generator needs, and the standard file
// forms it writes them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/source_text.h"

namespace assets {

// A picture of 24-bit colours, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  Image() = default;
  Image(int w, int h, Rgb fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}

  Rgb& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  const Rgb& At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  friend bool operator==(const Image&, const Image&) = default;
};

// `a` moved toward `b` by `t` (0 keeps a, 1 gives b), rounded per channel.
Rgb Mix(Rgb a, Rgb b, double t);

// Covers pixel (x, y) with `colour` at opacity `alpha` (0..1); outside the
// picture nothing happens.
void Blend(Image& image, int x, int y, Rgb colour, double alpha);

// Copies `source` onto `target` with its top-left corner at (x, y), clipped.
void Paste(Image& target, const Image& source, int x, int y);

// A rectangle with rounded corners of `radius`, filled with a vertical
// gradient from `top` to `bottom` at opacity `alpha`. Its edge is smoothed
// over `soft` pixels: about 1 gives a crisp anti-aliased edge, more gives a
// blurred one for shadows.
struct RoundedBox {
  double x = 0, y = 0, width = 0, height = 0, radius = 0;
  Rgb top, bottom;
  double alpha = 1;
  double soft = 1;
  double ring = 0;  // when above 0, only a band this wide inside the edge is filled
};
void FillRoundedBox(Image& image, const RoundedBox& box);

// The picture as a Windows bitmap file: uncompressed 24 bits a pixel
// (BI_RGB), rows bottom-up, each row padded to a multiple of 4 bytes.
std::vector<std::uint8_t> EncodeBmp(const Image& image);

// A picture of at most 16 colours as palette indices, rows from the top.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;           // at most 16 entries
  std::vector<std::uint8_t> indices;  // width * height entries, each < palette.size()
};

// The picture as a PNG file with a 4-bit palette, written by libpng.
std::vector<std::uint8_t> EncodePng(const IndexedImage& image);

// The pictures as one Windows icon file: one 16-colour (4 bits a pixel) image
// each, fully opaque, in the order given.
std::vector<std::uint8_t> EncodeIco(const std::vector<IndexedImage>& images);

// Writes `bytes` to `path` through a temporary file beside it, so a failed
// run never leaves a half-written output that looks up to date.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace assets
