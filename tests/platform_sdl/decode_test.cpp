// Decoding BMP, GIF and JPEG bytes: valid pictures come out pixel for pixel
// (JPEG within its loss), and broken, hostile or oversized ones fail cleanly.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fixtures.h"
#include "tests/support/sdl_pixels.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of `v`, low byte first, the order BMP and GIF headers use. Higher bits
// are dropped without notice.
void Put16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Overwrites four bytes already in `b`, low byte first. Nothing checks the range: `at + 3` has to
// lie inside.
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// A bottom-up BMP with a BITMAPINFOHEADER. 24 bits: pixels as given;
// 8 bits: `pixels` are palette indices into `palette`.
Bytes MakeBmp(int width, int height, int bits, const std::vector<std::uint32_t>& pixels,
              const std::vector<std::uint32_t>& palette = {}) {
  // BMP rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes and fill 12,
  // 3 pixels of 8 bits fill 4.
  const int rowBytes = (width * bits / 8 + 3) / 4 * 4;
  const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size()) * 4;
  Bytes b{'B', 'M'};
  Put32(b, offset + rowBytes * height);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, std::uint32_t(width));
  Put32(b, std::uint32_t(height));
  Put16(b, 1);
  Put16(b, unsigned(bits));
  Put32(b, 0);  // no compression
  Put32(b, std::uint32_t(rowBytes * height));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, std::uint32_t(palette.size()));
  Put32(b, 0);
  for (std::uint32_t c : palette) Put32(b, c);  // B, G, R, 0
  // A positive height means the last row is stored first, while `pixels` is given from the top.
  for (int y = height - 1; y >= 0; --y) {
    const std::size_t rowStart = b.size();
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * width + x];
      if (bits == 24) {
        b.push_back(std::uint8_t(p));
        b.push_back(std::uint8_t(p >> 8));
        b.push_back(std::uint8_t(p >> 16));
      } else {
        b.push_back(std::uint8_t(p));
      }
    }
    while (b.size() - rowStart < std::size_t(rowBytes)) b.push_back(0);
  }
  return b;
}

// A GIF89a of one frame with a global palette of 4 colours. The LZW data
// starts every pair of codes with a clear code, so the code width stays at
// 3 bits and no compression is needed.
Bytes MakeGif(int width, int height, const std::vector<std::uint8_t>& indices,
              const std::vector<std::uint32_t>& palette, unsigned screenWidth = 0,
              unsigned screenHeight = 0) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, screenWidth ? screenWidth : unsigned(width));
  Put16(b, screenHeight ? screenHeight : unsigned(height));
  b.push_back(0x81);  // global palette of 2^(1+1) colours
  b.push_back(0);
  b.push_back(0);
  for (int i = 0; i < 4; ++i) {
    // The header promises four colours, so missing ones are written as black; otherwise the
    // decoder would read the following blocks as colours.
    const std::uint32_t c = i < int(palette.size()) ? palette[i] : 0;
    b.push_back(std::uint8_t(c >> 16));
    b.push_back(std::uint8_t(c >> 8));
    b.push_back(std::uint8_t(c));
  }
  // A comment extension, to be skipped on the way to the image.
  b.insert(b.end(), {0x21, 0xFE, 0x02, 'h', 'i', 0x00});
  b.push_back(0x2C);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, unsigned(width));
  Put16(b, unsigned(height));
  b.push_back(0);  // no local palette, not interlaced
  // Codes 0 to 3 are colours, 4 clears the table and 5 ends the data, which makes the first code
  // width 3 bits.
  b.push_back(2);  // minimum code size

  std::vector<unsigned> codes;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // Example: the indices 0, 1, 2 become the codes 4, 0, 1, 4, 2 and, after the loop, 5.
    if (i % 2 == 0) codes.push_back(4);  // clear
    codes.push_back(indices[i]);
  }
  codes.push_back(5);  // end of information
  Bytes data;
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned code : codes) {
    // Codes are packed from the low bit up. For 4, 0, 1 `acc` is 4 + (0 << 3) + (1 << 6) = 68 with
    // 9 bits held, so 0x44 is written and 1 bit stays for the next code.
    acc |= code << bits;
    bits += 3;
    while (bits >= 8) {
      data.push_back(std::uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) data.push_back(std::uint8_t(acc));
  // GIF data goes in blocks of at most 255 bytes, as the length before each is a single byte; the
  // zero after the loop is the empty block that ends them.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    b.push_back(std::uint8_t(n));
    b.insert(b.end(), data.begin() + at, data.begin() + at + n);
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

// A JPEG saved by SDL2_image from a picture of solid colour blocks.
Bytes MakeJpeg(int width, int height, const std::vector<std::uint32_t>& pixels) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
  // An empty result stands for a failure here, as it does when the save below fails; the test of
  // valid pictures asserts that its bytes are not empty.
  if (s == nullptr) return {};
  for (int y = 0; y < height; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < width; ++x) row[x] = pixels[std::size_t(y) * width + x];
  }
  Bytes out;
  std::vector<char> buffer(1 << 20);
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), int(buffer.size()));
  // The 0 leaves `rw` open, as its position after the save gives the length of the JPEG and it is
  // closed further down.
  if (IMG_SaveJPG_RW(s, rw, 0, 95) == 0) {
    const Sint64 size = SDL_RWtell(rw);
    out.assign(buffer.begin(), buffer.begin() + size);
  }
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return out;
}

// Four colour blocks: the left half red over green, the right half blue
// over white.
std::vector<std::uint32_t> Blocks(int width, int height) {
  std::vector<std::uint32_t> p(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      p[std::size_t(y) * width + x] =
          right ? (bottom ? 0xFFFFFF : 0x0000FF) : (bottom ? 0x00FF00 : 0xFF0000);
    }
  }
  return p;
}

// Sends bytes starting with BM to DecodeBmp and all others, empty and one-byte inputs included, to
// DecodePicture. The size is tested before the two bytes are read; empty input is passed as null,
// whatever data() would give.
bool Decode(const Bytes& b, host::Bitmap& out) {
  const std::uint8_t* data = b.empty() ? nullptr : b.data();
  return (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
             ? platform::DecodeBmp(data, b.size(), out)
             : platform::DecodePicture(data, b.size(), out);
}

int Channel(std::uint32_t p, int shift) {
  return int(p >> shift & 0xFF);
}

// A picture with the pixels it has to decode to, top row first as 0x00RRGGBB. The BMP and GIF
// cases use tolerance 0 and margin 0, so every pixel of theirs has to match exactly.
struct ValidCase {
  const char* name;
  Bytes bytes;
  int width;
  int height;
  std::vector<std::uint32_t> expected;
  int tolerance;  // per colour channel
  int margin;     // pixels this near an edge between colour blocks are not compared
};

std::vector<ValidCase> ValidCases() {
  // No channel value occurs twice, so swapped channels, rows or columns cannot go unnoticed.
  const std::vector<std::uint32_t> gradient = {0x102030, 0x405060, 0x708090,
                                               0xA0B0C0, 0xD0E0F0, 0x010203};
  const std::vector<std::uint32_t> palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
  // BMP palette entries are B, G, R, 0 in a little-endian word: 0x00RRGGBB.
  const std::vector<std::uint32_t> indices = {3, 2, 1, 0, 1, 2};
  const std::vector<std::uint32_t> viaPalette = {0xFF0000, 0x00FF00, 0x0000FF,
                                                 0x000000, 0x0000FF, 0x00FF00};
  const std::vector<std::uint32_t> gifPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  return {
      {"bmp 24 bits", MakeBmp(3, 2, 24, gradient), 3, 2, gradient, 0, 0},
      {"bmp 8 bits paletted", MakeBmp(3, 2, 8, indices, palette), 3, 2, viaPalette, 0, 0},
      {"gif",
       MakeGif(3, 2, {0, 1, 2, 3, 2, 1}, gifPalette),
       3,
       2,
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x0000FF, 0x00FF00},
       0,
       0},
      // Chroma subsampling blurs the edges between the blocks.
      {"jpeg", MakeJpeg(48, 32, Blocks(48, 32)), 48, 32, Blocks(48, 32), 40, 4},
  };
}

TEST(Decode, ValidPicturesComeOutPixelForPixel) {
  for (const ValidCase& c : ValidCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    host::Bitmap out;
    ASSERT_TRUE(Decode(c.bytes, out));
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    ASSERT_EQ(out.pixels.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const int x = int(i % c.width);
      const int y = int(i / c.width);
      // For the 48 x 32 JPEG with margin 4 this skips x = 21 to 27 and y = 13 to 19. With margin 0
      // nothing is skipped, as no distance is below 0.
      if (std::abs(x - c.width / 2) < c.margin || std::abs(y - c.height / 2) < c.margin) continue;
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(out.pixels[i] >> 24, 0u);
      for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(Channel(out.pixels[i], shift), Channel(c.expected[i], shift), c.tolerance);
      }
    }
  }
}

// Huge sizes in headers, for pictures that are otherwise well formed.
Bytes BmpClaiming(std::int32_t width, std::int32_t height) {
  Bytes b = MakeBmp(2, 2, 24, {1, 2, 3, 4});
  // Offsets 18 and 22 are width and height: 14 bytes of file header, then 4 for the size of the
  // info header. The pixel data still is that of 2 x 2.
  Set32(b, 18, std::uint32_t(width));
  Set32(b, 22, std::uint32_t(height));
  return b;
}

Bytes JpegClaiming(unsigned width, unsigned height) {
  return fixtures::WithJpegSize(MakeJpeg(16, 16, Blocks(16, 16)), std::uint16_t(width),
                                std::uint16_t(height));
}

Bytes Garbage(Bytes head, std::size_t length) {
  std::uint32_t state = 12345;
  while (head.size() < length) {
    state = state * 1103515245u + 12345u;
    // The upper bits are taken, as the low bits of such a generator repeat after few steps.
    head.push_back(std::uint8_t(state >> 16));
  }
  return head;
}

Bytes Prefix(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + n);
}

// Plain BMPs (24 or 32 bits, no compression) are converted by our own code,
// every other kind by SDL's: both must give what SDL gives, and fail where
// it fails.
TEST(Decode, PlainBmpsComeOutAsSdlDecodesThem) {
  const struct {
    const char* name;
    int width, height;  // negative height: rows from the top
    unsigned bits, infoSize, gap, compression;
    int cut;  // bytes cut off the end
  } cases[] = {
      {"24 bits, rows of 4n bytes", 4, 3, 24, 40, 0, 0, 0},
      {"24 bits, padded rows", 5, 2, 24, 40, 0, 0, 0},
      {"24 bits, one pixel", 1, 1, 24, 40, 0, 0, 0},
      {"24 bits, top-down", 3, -4, 24, 40, 0, 0, 0},
      {"32 bits, the fourth byte set", 3, 3, 32, 40, 0, 0, 0},
      {"32 bits, top-down", 2, -2, 32, 40, 0, 0, 0},
      {"a version 5 header", 3, 2, 24, 124, 0, 0, 0},
      {"bytes between header and rows", 3, 2, 24, 40, 16, 0, 0},
      {"16 bits (SDL's)", 3, 2, 16, 40, 0, 0, 0},
      {"run-length coded (SDL's)", 3, 2, 24, 40, 0, 1, 0},
      {"the last row cut short", 5, 3, 24, 40, 0, 0, 7},
      {"every row cut", 5, 3, 24, 40, 0, 0, 48},
  };
  std::uint32_t seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int rows = c.height < 0 ? -c.height : c.height;
    // 5 pixels of 24 bits take 15 bytes and fill 16, so three rows are 48: the case cutting 48
    // leaves no pixel data at all, the one cutting 7 shortens just the last stored row.
    const unsigned rowBytes = (unsigned(c.width) * c.bits / 8 + 3) / 4 * 4;
    const std::uint32_t offset = 14 + c.infoSize + c.gap;
    Bytes b{'B', 'M'};
    Put32(b, offset + rowBytes * unsigned(rows));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, c.infoSize);
    Put32(b, std::uint32_t(c.width));
    Put32(b, std::uint32_t(c.height));
    Put16(b, 1);
    Put16(b, c.bits);
    Put32(b, c.compression);
    // With this field 38 bytes are written. The zeros below fill the rest of the info header, the
    // longer version 5 header and the gap, up to where the pixels start.
    Put32(b, rowBytes * unsigned(rows));
    while (b.size() < offset) b.push_back(0);
    // `seed` runs on from case to case, so the pixel bytes differ between them, and the fourth
    // byte of 32-bit pixels and the padding are filled too.
    for (unsigned i = 0; i < rowBytes * unsigned(rows); ++i) {
      seed = seed * 1103515245u + 12345u;
      b.push_back(std::uint8_t(seed >> 16));
    }
    b.resize(b.size() - std::size_t(c.cut));

    host::Bitmap expected;
    const bool sdl = fixtures::TakeSdlPixels(
        SDL_LoadBMP_RW(SDL_RWFromConstMem(b.data(), int(b.size())), 1), expected);
    host::Bitmap got;
    // Both have to agree on failure as well, after which there are no pixels to compare.
    ASSERT_EQ(platform::DecodeBmp(b.data(), b.size(), got), sdl);
    if (!sdl) continue;
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_EQ(got.pixels, expected.pixels);
  }
}

TEST(Decode, BrokenHostileAndOversizedPicturesFail) {
  // 78 bytes: 54 of headers and two rows of 12, each 9 bytes of pixels and 3 of padding. Cutting 4
  // bytes therefore takes one byte of a pixel; cutting 3 would take padding alone.
  const Bytes bmp = MakeBmp(3, 2, 24, {1, 2, 3, 4, 5, 6});
  // Header 13 bytes, palette 12, comment 6, image descriptor 10: the cuts at 25 and at 41 fall
  // right after the palette and right after the descriptor.
  const Bytes gif = MakeGif(3, 2, {0, 1, 2, 3, 2, 1}, {0xFF0000, 0x00FF00});
  Bytes badIndex = MakeBmp(3, 2, 8, {0, 1, 2, 3, 200, 1}, {0, 0xFFFFFF});
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"bmp signature only", {'B', 'M'}},
      {"bmp cut in its pixels", Prefix(bmp, bmp.size() - 4)},
      {"bmp cut in its header", Prefix(bmp, 30)},
      {"bmp garbage after the signature", Garbage({'B', 'M'}, 400)},
      {"bmp claiming 65535 x 65535", BmpClaiming(65535, 65535)},
      {"bmp claiming 20000 x 1", BmpClaiming(20000, 1)},
      {"bmp claiming 8192 x 8192", BmpClaiming(8192, 8192)},
      {"bmp claiming -2^31 rows", BmpClaiming(2, INT32_MIN)},
      {"bmp palette index out of range", badIndex},
      {"gif signature only", {'G', 'I', 'F'}},
      {"gif without an image", Prefix(gif, 25)},
      {"gif cut after its image descriptor", Prefix(gif, 13 + 12 + 6 + 10)},
      {"gif garbage after the signature", Garbage({'G', 'I', 'F', '8', '9', 'a'}, 400)},
      {"gif screen claiming 65535 x 65535", MakeGif(3, 2, {0, 1, 2, 3, 2, 1}, {}, 65535, 65535)},
      {"gif frame claiming 65535 x 65535", MakeGif(65535, 65535, {0, 1, 2, 3, 2, 1}, {})},
      {"gif frame claiming 0 x 2", MakeGif(0, 2, {0, 1}, {})},
      {"jpeg signature only", {0xFF, 0xD8}},
      {"jpeg cut before its frame", Prefix(MakeJpeg(16, 16, Blocks(16, 16)), 40)},
      {"jpeg garbage after the signature", Garbage({0xFF, 0xD8}, 400)},
      {"jpeg claiming 65535 x 65535", JpegClaiming(65535, 65535)},
      {"jpeg claiming 5000 x 5000", JpegClaiming(5000, 5000)},
      {"png is not decoded", Garbage({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::Bitmap out;
    EXPECT_FALSE(Decode(c.bytes, out));
  }
  // Refused before any decoder allocated for the claimed size.
  rusage usage{};
  // ru_maxrss is the peak of the whole process so far, in KiB on Linux, so cases run earlier count
  // as well. At 4 bytes a pixel 65535 x 65535 would need about 16 GiB, far past the limit of 1
  // GiB.
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss / 1024, 1024) << "peak memory in MiB";
}

TEST(Decode, SidesUpTo16384PixelsAreAccepted) {
  struct Case {
    int width;
    bool decodes;
  };
  for (const Case c : {Case{16384, true}, Case{16385, false}}) {
    SCOPED_TRACE(c.width);
    host::Bitmap out;
    // One row keeps the picture small, so the side alone decides: 16385 pixels have to fail for
    // their width, not for their memory.
    const Bytes bmp = MakeBmp(c.width, 1, 24, std::vector<std::uint32_t>(c.width, 0x123456));
    EXPECT_EQ(Decode(bmp, out), c.decodes);
    const Bytes gif = MakeGif(c.width, 1, std::vector<std::uint8_t>(c.width, 1), {0, 0x123456});
    // The same bitmap is passed again, so the width checked below is the one the GIF left.
    EXPECT_EQ(Decode(gif, out), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(out.width, c.width);
    }
  }
}

// Every prefix of every valid picture decodes or fails without a crash, and
// a success is always a complete bitmap.
TEST(Decode, EveryTruncationEndsCleanly) {
  for (const ValidCase& c : ValidCases()) {
    SCOPED_TRACE(c.name);
    for (std::size_t n = 0; n < c.bytes.size(); ++n) {
      host::Bitmap out;
      // Either result is accepted, as a picture that lacks just its last bytes may still decode.
      if (Decode(Prefix(c.bytes, n), out)) {
        EXPECT_EQ(out.pixels.size(), std::size_t(out.width) * std::size_t(out.height)) << n;
      }
    }
  }
}

}  // namespace
