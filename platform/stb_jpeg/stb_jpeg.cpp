// JPEG decoding with stb_image, built here with its JPEG decoder only: the
// backend's DecodeJpeg for the headless backend and the browser's.
//
// The core has read the picture's size from the file's header and checked
// it against its caps before it calls this; the decoder's own header is
// read first too, and a picture of another size is refused before any
// pixels are decoded.
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS    // no shared state between decoding threads
#define STBI_MAX_DIMENSIONS 65535  // a JPEG's sides are 16-bit numbers
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace platform {

namespace {

// stb_image 2.27 builds a Huffman table into arrays of 256 codes without
// checking that the table's code counts fit: a table claiming more (an
// honest one has at most 256, one per byte value) has it write past them.
// Every place where it could read a table is checked here first: each
// FF C4 in the file starts one (a marker's fill bytes still end in FF, and
// coded data never holds FF C4), read as the decoder reads it, with the
// bytes past the end counting 0. A picture holds a few tables for each of
// its scans (of which the core allows 100), so a file with more than
// MaxTableMarkers of them is refused rather than checked for long.
constexpr int MaxTableMarkers = 1024;

bool HuffmanTablesFit(const std::uint8_t* bytes, std::size_t size) {
  auto at = [&](std::size_t i) { return i < size ? bytes[i] : std::uint8_t(0); };
  int markers = 0;
  for (std::size_t marker = 0; marker + 1 < size; ++marker) {
    if (bytes[marker] != 0xFF || bytes[marker + 1] != 0xC4) continue;
    if (++markers > MaxTableMarkers) return false;
    const std::int64_t length = std::int64_t(at(marker + 2)) << 8 | at(marker + 3);
    std::int64_t left = length - 2;
    std::size_t table = marker + 4;
    while (left > 0 && table < size) {  // past the end every count is 0
      int codes = 0;
      for (std::size_t i = 1; i <= 16; ++i) codes += at(table + i);
      if (codes > 256) return false;
      table += 17 + std::size_t(codes);
      left -= 17 + codes;
    }
  }
  return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, int width, int height,
                std::uint32_t* out) {
  if (bytes == nullptr || out == nullptr || size < 2 || size > std::size_t(INT_MAX) || width <= 0 ||
      height <= 0) {
    return false;
  }
  int w = 0, h = 0, channels = 0;
  if (!HuffmanTablesFit(bytes, size) ||
      !stbi_info_from_memory(bytes, int(size), &w, &h, &channels) || w != width || h != height) {
    return false;
  }
  stbi_uc* rgb = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 3);
  if (rgb == nullptr) return false;
  const bool ok = w == width && h == height;
  if (ok) {
    const std::size_t count = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < count; ++i) {
      const stbi_uc* p = rgb + 3 * i;
      out[i] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  }
  stbi_image_free(rgb);
  return ok;
}

}  // namespace platform
