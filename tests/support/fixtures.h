// Small files made by the tests themselves: pictures in the formats the game
// reads, and a temporary folder to run in.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// An uncompressed 24-bit bottom-up BMP of 0x00RRGGBB pixels (rows from the top).
inline Bytes Bmp(int w, int h, const std::vector<std::uint32_t>& pixels) {
  const int stride = (w * 3 + 3) & ~3;
  Bytes b = {'B', 'M'};
  Put32(b, 54 + stride * h);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, std::uint32_t(w));
  Put32(b, std::uint32_t(h));
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, stride * h);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * w + x];
      b.push_back(std::uint8_t(p));
      b.push_back(std::uint8_t(p >> 8));
      b.push_back(std::uint8_t(p >> 16));
    }
    for (int pad = w * 3; pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

// A BMP of one colour.
inline Bytes SolidBmp(int w, int h, std::uint32_t colour) {
  return Bmp(w, h, std::vector<std::uint32_t>(std::size_t(w) * h, colour));
}

// A 2 x 2 GIF89a with a two-colour palette: red blue / blue red.
inline Bytes TinyGif() {
  return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00,
          0x00, 0x00, 0x00, 0xff, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
          0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x02, 0x05, 0x00, 0x3b};
}

// An 8 x 8 grey baseline JPEG.
inline Bytes TinyJpeg() {
  return {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
          0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c,
          0x0a, 0x10, 0x0e, 0x0d, 0x0e, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16,
          0x18, 0x31, 0x23, 0x25, 0x1d, 0x28, 0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40,
          0x48, 0x5c, 0x4e, 0x40, 0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6d, 0x51, 0x57, 0x5f, 0x62,
          0x67, 0x68, 0x67, 0x3e, 0x4d, 0x71, 0x79, 0x70, 0x64, 0x78, 0x5c, 0x65, 0x67, 0x63, 0xff,
          0xc0, 0x00, 0x0b, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00,
          0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x08,
          0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x3f, 0xff, 0xd9};
}

// `jpeg` with the size in its start-of-frame segment changed to w x h (the
// pixels stay as they are): a header that claims another size.
inline Bytes WithJpegSize(Bytes jpeg, std::uint16_t w, std::uint16_t h) {
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = std::uint8_t(h >> 8);
      jpeg[i + 6] = std::uint8_t(h);
      jpeg[i + 7] = std::uint8_t(w >> 8);
      jpeg[i + 8] = std::uint8_t(w);
      break;
    }
  }
  return jpeg;
}

// A grey baseline JPEG of w x h with the tiny one's tables: its scan holds
// one block of 8 x 8 for every 8 x 8 pixels, each of two bits (a DC of 0 and
// an end of block), so it decodes to 0x808080 everywhere.
inline Bytes GreyJpeg(std::uint16_t w, std::uint16_t h) {
  Bytes b = WithJpegSize(TinyJpeg(), w, h);
  b.resize(b.size() - 3);  // the tiny one's block and its end marker
  const std::size_t bits = 2 * std::size_t((w + 7) / 8) * std::size_t((h + 7) / 8);
  b.resize(b.size() + bits / 8, 0);
  if (bits % 8 != 0) b.push_back(std::uint8_t(0xFF >> (bits % 8)));  // padded with ones
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// A PNG signature and image header claiming `w` x `h`.
inline Bytes PngHeader(std::uint32_t w, std::uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t v : {w, h}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(std::uint8_t(v >> shift));
  }
  for (int i = 0; i < 9; ++i) b.push_back(0);
  return b;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                          ? std::filesystem::path(".")
                                          : std::filesystem::path(path).parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A fresh empty folder that becomes the current directory while it lives.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/glimtor-test-XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

}  // namespace fixtures
