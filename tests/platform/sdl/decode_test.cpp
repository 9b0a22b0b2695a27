// The core's decoders against SDL's, which serve as the reference: every
// kind of BMP comes out of the core as SDL_LoadBMP reads it, valid GIFs as
// SDL_image reads them; and the SDL backend's JPEG decoder keeps to the size
// the core probed.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "picture/picture.h"
#include "platform/platform.h"
#include "tests/support/fixtures.h"
#include "tests/support/gif_lzw.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fixtures::Lzw;
using fixtures::Put16;
using fixtures::Put32;

// `surface` as 0x00RRGGBB pixels, read through 24-bit RGB: SDL's straight
// conversions to 32 bits scale 6-bit green by 254/63 instead of 255/63, its
// general one scales every channel in proportion. Frees `surface`.
bool SdlPixels(SDL_Surface* surface, host::Bitmap& out) {
  if (surface == nullptr) return false;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(surface);
  if (rgb == nullptr) return false;
  out.width = rgb->w;
  out.height = rgb->h;
  out.pixels.clear();
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(rgb->pixels) + std::size_t(y) * rgb->pitch;
    for (int x = 0; x < rgb->w; ++x, row += 3) {
      out.pixels.push_back(std::uint32_t(row[0]) << 16 | std::uint32_t(row[1]) << 8 | row[2]);
    }
  }
  SDL_FreeSurface(rgb);
  return true;
}

bool SdlBmp(const Bytes& b, host::Bitmap& out) {
  return SdlPixels(SDL_LoadBMP_RW(SDL_RWFromConstMem(b.data(), int(b.size())), 1), out);
}

// ---- BMP

enum : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

struct BmpCase {
  const char* name;
  unsigned infoSize;
  int width, height;  // a negative height: rows from the top
  unsigned bits;
  std::uint32_t compression = Rgb;
  unsigned colours = 0;                   // colours in the table; 0: 2^bits, and 0 in the header
  std::vector<std::uint32_t> masks = {};  // red, green, blue (and alpha)
  Bytes rle = {};                         // run-length coded data instead of rows
  unsigned gap = 0;                       // bytes between the table and the pixels
  int cut = 0;                            // bytes cut off the end
  int sdl = 1;  // 1: the core decodes as SDL does; else what the core does
};

// A BMP as `c` describes it, with random colours and random pixels (colour
// indexes within the table).
Bytes MakeBmp(const BmpCase& c, std::mt19937& random) {
  const int rows = c.height < 0 ? -c.height : c.height;
  const unsigned stride = (unsigned(c.width) * c.bits + 31) / 32 * 4;
  const unsigned entries = c.bits <= 8 ? (c.colours ? c.colours : 1u << c.bits) : 0;
  const unsigned entryBytes = c.infoSize == 12 ? 3 : 4;
  const unsigned masksAfter = c.infoSize == 40 ? unsigned(c.masks.size()) * 4 : 0;
  const std::uint32_t offset = 14 + c.infoSize + masksAfter + entries * entryBytes + c.gap;
  const std::uint32_t dataSize = c.rle.empty() ? stride * unsigned(rows) : unsigned(c.rle.size());
  Bytes b{'B', 'M'};
  Put32(b, offset + dataSize);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, c.infoSize);
  if (c.infoSize == 12) {
    Put16(b, unsigned(c.width));
    Put16(b, unsigned(rows));
    Put16(b, 1);
    Put16(b, c.bits);
  } else {
    Put32(b, std::uint32_t(c.width));
    Put32(b, std::uint32_t(c.height));
    Put16(b, 1);
    Put16(b, c.bits);
    Put32(b, c.compression);
    Put32(b, dataSize);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, c.colours);
    Put32(b, 0);
    for (std::uint32_t m : c.masks) Put32(b, m);  // inside a later header, or after the first
    while (b.size() < 14 + c.infoSize + masksAfter) b.push_back(0);
  }
  for (unsigned i = 0; i < entries; ++i) {
    const std::uint32_t colour = random() & 0xFFFFFF;
    for (unsigned k = 0; k < entryBytes; ++k) b.push_back(std::uint8_t(colour >> (8 * k)));
  }
  b.resize(b.size() + c.gap, 0xEE);
  if (!c.rle.empty()) {
    b.insert(b.end(), c.rle.begin(), c.rle.end());
  } else {
    for (int y = 0; y < rows; ++y) {
      for (unsigned at = 0; at < stride; ++at) {
        if (c.bits > 8) {
          b.push_back(std::uint8_t(random()));
          continue;
        }
        std::uint8_t byte = 0;
        for (unsigned bit = 0; bit < 8; bit += c.bits) {
          byte = std::uint8_t(byte << c.bits | (random() % std::min(entries, 1u << c.bits)));
        }
        b.push_back(byte);
      }
    }
  }
  b.resize(b.size() - std::size_t(c.cut));
  return b;
}

// Run-length coded 8-bit data for a picture of 6 x 4: runs, literal runs of
// odd and even length, a move, rows that end early, the end of the picture.
const Bytes Rle8Rows = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0,   // row 0: a run, an odd literal
                        0, 2, 2, 0, 2, 3, 0, 0,         // row 1: a move right, a run
                        0, 4, 1, 2, 3, 0, 2, 2, 0, 0,   // row 2: an even literal, a run
                        1, 3, 0, 2, 1, 0, 1, 1, 0, 1};  // row 3: a run, a move, a run; the end
// The same for 4 bits: runs alternate the two indexes of their byte.
const Bytes Rle4Rows = {5, 0x12, 0,    0,                    // row 0: five of 1, 2, 1, 2, 1
                        0, 3,    0x34, 0x50, 0, 0,           // row 1: a literal of three
                        0, 2,    1,    1,    4, 0x77, 0, 0,  // a move right and up to row 3, a run
                        0, 4,    0x12, 0x34, 0, 1};  // a literal above the top, dropped; the end

std::vector<BmpCase> BmpCases() {
  Bytes rleBadIndex = Rle8Rows;
  rleBadIndex[1] = 200;  // a table of 4 colours
  Bytes rleNoEnd(Rle8Rows.begin(), Rle8Rows.end() - 2);
  Bytes rleRunPastTheRow = {9, 1, 0, 0, 0, 1};
  return {
      {"24 bits, rows of 4n bytes", 40, 4, 3, 24},
      {"24 bits, padded rows", 40, 5, 2, 24},
      {"24 bits, one pixel", 40, 1, 1, 24},
      {"24 bits, top-down", 40, 3, -4, 24},
      {"32 bits", 40, 3, 3, 32},
      {"32 bits, top-down", 40, 2, -2, 32},
      {"16 bits: 5 each of red, green, blue", 40, 3, 2, 16},
      {"16 bits, top-down", 40, 5, -3, 16},
      {"8 bits, full table", 40, 7, 3, 8},
      {"8 bits, a table of 5", 40, 7, 3, 8, Rgb, 5},
      {"8 bits, top-down", 40, 3, -2, 8, Rgb, 20},
      {"4 bits", 40, 9, 3, 4},
      {"4 bits, a table of 3", 40, 5, 2, 4, Rgb, 3},
      {"4 bits, a table of more colours than 4 bits index", 40, 4, 2, 4, Rgb, 17},
      {"2 bits", 40, 7, 2, 2},
      {"1 bit", 40, 19, 3, 1},
      {"1 bit, top-down", 40, 33, -2, 1},
      {"core header, 24 bits", 12, 5, 3, 24},
      {"core header, 8 bits", 12, 6, 2, 8},
      {"core header, 1 bit", 12, 10, 2, 1},
      {"v2 header", 52, 3, 2, 24},
      {"v3 header", 56, 3, 2, 32},
      {"v4 header", 108, 3, 2, 24},
      {"v5 header", 124, 3, 2, 24},
      {"v5 header, 8 bits", 124, 4, 2, 8, Rgb, 16},
      {"bytes between the table and the rows", 40, 3, 2, 24, Rgb, 0, {}, {}, 16},
      {"bit fields, 16 bits 5-6-5", 40, 4, 3, 16, BitFields, 0, {0xF800, 0x07E0, 0x001F}},
      {"bit fields, 16 bits 5-5-5", 40, 4, 3, 16, BitFields, 0, {0x7C00, 0x03E0, 0x001F}},
      {"bit fields, 32 bits", 40, 3, 3, 32, BitFields, 0, {0xFF0000, 0xFF00, 0xFF}},
      {"bit fields, 32 bits blue first", 40, 3, 2, 32, BitFields, 0, {0xFF, 0xFF00, 0xFF0000}},
      {"bit fields in a v4 header, with alpha",
       108,
       3,
       2,
       32,
       BitFields,
       0,
       {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
      {"bit fields in a v5 header, top-down",
       124,
       3,
       -2,
       16,
       BitFields,
       0,
       {0xF800, 0x07E0, 0x001F}},
      {"run-length, 8 bits", 40, 6, 4, 8, Rle8, 4, {}, Rle8Rows},
      {"run-length, 4 bits", 40, 6, 4, 4, Rle4, 8, {}, Rle4Rows},
      {"run-length, a run past the end of its row", 40, 4, 2, 8, Rle8, 2, {}, rleRunPastTheRow},
      // Broken files: both refuse them.
      {"the last row cut short", 40, 5, 3, 24, Rgb, 0, {}, {}, 0, 7},
      {"every row cut", 40, 5, 3, 24, Rgb, 0, {}, {}, 0, 48},
      {"8 bits, the table cut", 40, 2, 1, 8, Rgb, 0, {}, {}, 0, 1000},
      {"4 bits, the last byte cut", 40, 8, 2, 4, Rgb, 0, {}, {}, 0, 1},
      {"run-length, no end of the picture", 40, 6, 4, 8, Rle8, 4, {}, rleNoEnd},
      {"3 bits a pixel", 40, 4, 2, 3},
      {"run-length with 24 bits", 40, 3, 2, 24, Rle8},
      // Where the core and SDL part: the core refuses what Windows does not
      // write, checks the indexes of run-length coded data too, and reads
      // bit fields of any width.
      {"run-length, top-down", 40, 6, -4, 8, Rle8, 4, {}, Rle8Rows, 0, 0, 0},
      {"run-length, an index past the table", 40, 6, 4, 8, Rle8, 4, {}, rleBadIndex, 0, 0, 0},
      {"bit fields, 32 bits of 10-bit channels (SDL cannot)",
       40,
       2,
       2,
       32,
       BitFields,
       0,
       {0x3FF00000, 0x000FFC00, 0x000003FF},
       {},
       0,
       0,
       2},
      {"bit fields, 16 bits 4-4-4 (SDL cannot)",
       40,
       3,
       3,
       16,
       BitFields,
       0,
       {0x0F00, 0x00F0, 0x000F},
       {},
       0,
       0,
       2},
      {"bit fields whose bits are not one run",
       40,
       3,
       3,
       16,
       BitFields,
       0,
       {0xF00F, 0x00F0, 0x0F00},
       {},
       0,
       0,
       0},
  };
}

TEST(BmpDecoder, EveryKindOfBmpComesOutAsSdlReadsIt) {
  std::mt19937 random(7);
  for (const BmpCase& c : BmpCases()) {
    SCOPED_TRACE(c.name);
    const Bytes b = MakeBmp(c, random);
    host::Bitmap sdl;
    const bool sdlRead = SdlBmp(b, sdl);
    const std::unique_ptr<host::Bitmap> core = picture::DecodePicture(b.data(), b.size());
    if (c.sdl != 1) {
      EXPECT_EQ(core != nullptr, c.sdl == 2);
      continue;
    }
    ASSERT_EQ(core != nullptr, sdlRead) << SDL_GetError();
    if (!sdlRead) continue;
    EXPECT_EQ(core->width, sdl.width);
    EXPECT_EQ(core->height, sdl.height);
    EXPECT_EQ(std::vector<std::uint32_t>(core->pixels.begin(), core->pixels.end()),
              std::vector<std::uint32_t>(sdl.pixels.begin(), sdl.pixels.end()));
  }
}

// ---- GIF

Bytes MakeGif(int width, int height, int colourBits, bool local, bool interlaced,
              const std::vector<std::uint8_t>& indexes, std::mt19937& random) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, unsigned(width));
  Put16(b, unsigned(height));
  const std::uint8_t tableFlags = std::uint8_t(0x80 | (colourBits - 1));
  b.insert(b.end(), {std::uint8_t(local ? 0 : tableFlags), 0, 0});
  Bytes table;
  for (int i = 0; i < 3 << colourBits; ++i) table.push_back(std::uint8_t(random()));
  if (!local) b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});  // a graphic control block
  b.push_back(0x2C);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, unsigned(width));
  Put16(b, unsigned(height));
  b.push_back(std::uint8_t((interlaced ? 0x40 : 0) | (local ? tableFlags : 0)));
  if (local) b.insert(b.end(), table.begin(), table.end());
  const Bytes data = Lzw(indexes, std::max(2, colourBits));
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0x3B);
  return b;
}

TEST(GifDecoder, ValidPicturesComeOutAsSdlImageReadsThem) {
  std::mt19937 random(5);
  const struct {
    const char* name;
    int width, height, colourBits;
    bool local, interlaced, runs;
  } cases[] = {
      {"one pixel", 1, 1, 1, false, false, false},
      {"two colours", 7, 3, 1, false, false, false},
      {"interlaced, 5 rows", 3, 5, 2, false, true, false},
      {"interlaced, 1 row", 4, 1, 2, false, true, false},
      {"interlaced, 17 rows", 5, 17, 4, false, true, false},
      {"local table", 6, 4, 3, true, false, false},
      {"256 colours of noise: codes up to 12 bits and clears", 200, 120, 8, false, false, false},
      {"long runs: strings that repeat their first byte", 300, 40, 2, false, false, true},
  };
  // (SDL_image loses the second row of a two-row interlaced picture: it
  // writes it past the picture instead.)
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> indexes;
    for (int i = 0; i < c.width * c.height; ++i) {
      indexes.push_back(std::uint8_t(c.runs ? (i / 97) % 4 : random() % (1u << c.colourBits)));
    }
    const Bytes file =
        MakeGif(c.width, c.height, c.colourBits, c.local, c.interlaced, indexes, random);
    const std::unique_ptr<host::Bitmap> core = picture::DecodePicture(file.data(), file.size());
    host::Bitmap sdl;
    SDL_RWops* src = SDL_RWFromConstMem(file.data(), int(file.size()));
    SDL_Surface* surface = IMG_LoadGIF_RW(src);
    SDL_RWclose(src);
    ASSERT_TRUE(SdlPixels(surface, sdl));
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->width, sdl.width);
    EXPECT_EQ(core->height, sdl.height);
    EXPECT_EQ(std::vector<std::uint32_t>(core->pixels.begin(), core->pixels.end()),
              std::vector<std::uint32_t>(sdl.pixels.begin(), sdl.pixels.end()));
  }
}

// ---- JPEG, with the SDL backend's decoder

// A JPEG saved by SDL2_image from a picture of four colour blocks: the left
// half red over green, the right half blue over white.
Bytes MakeJpeg(int width, int height) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
  if (s == nullptr) return {};
  for (int y = 0; y < height; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      row[x] = right ? (bottom ? 0xFFFFFF : 0x0000FF) : (bottom ? 0x00FF00 : 0xFF0000);
    }
  }
  Bytes out;
  std::vector<char> buffer(1 << 20);
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), int(buffer.size()));
  if (IMG_SaveJPG_RW(s, rw, 0, 95) == 0) {
    const Sint64 size = SDL_RWtell(rw);
    out.assign(buffer.begin(), buffer.begin() + size);
  }
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return out;
}

int Channel(std::uint32_t p, int shift) {
  return int(p >> shift & 0xFF);
}

TEST(SdlJpeg, DecodesAtTheProbedSizeOnly) {
  const Bytes jpeg = MakeJpeg(48, 32);
  ASSERT_FALSE(jpeg.empty());
  const picture::PictureHeader header = picture::ProbePicture(jpeg.data(), jpeg.size());
  ASSERT_TRUE(header.decodable);
  ASSERT_EQ(header.width, 48);
  ASSERT_EQ(header.height, 32);
  host::Pixels pixels(48 * 32, 0xFF000000u);
  ASSERT_TRUE(platform::DecodeJpeg(jpeg.data(), jpeg.size(), 48, 32, pixels.data()));
  // Block centres, away from the edges that chroma subsampling blurs.
  const struct {
    int x, y;
    std::uint32_t colour;
  } points[] = {{10, 8, 0xFF0000}, {36, 8, 0x0000FF}, {10, 24, 0x00FF00}, {36, 24, 0xFFFFFF}};
  for (const auto& p : points) {
    const std::uint32_t got = pixels[std::size_t(p.y) * 48 + std::size_t(p.x)];
    EXPECT_EQ(got >> 24, 0u);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(Channel(got, shift), Channel(p.colour, shift), 40);
  }

  // Another size than the picture's fails, whatever the caller allocated.
  host::Pixels other(48 * 48);
  for (const auto& [w, h] : {std::pair{48, 48}, {32, 48}, {47, 32}}) {
    EXPECT_FALSE(platform::DecodeJpeg(jpeg.data(), jpeg.size(), w, h, other.data())) << w << h;
  }
  // Broken data fails, and every cut ends cleanly.
  EXPECT_FALSE(platform::DecodeJpeg(jpeg.data(), 2, 48, 32, pixels.data()));
  for (std::size_t n = 0; n < jpeg.size(); n += 7) {
    platform::DecodeJpeg(jpeg.data(), n, 48, 32, pixels.data());
  }
}

}  // namespace
