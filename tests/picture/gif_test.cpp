// The GIF decoder: valid pictures come out pixel for pixel (the SDL
// backend's tests also hold them against SDL_image), the size is the first
// image's, and broken data fails cleanly or decodes within the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "picture/picture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, int v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}

// LZW codes of `indexes` as GIF packs them, starting with a clear code and
// clearing again whenever the table is full.
Bytes Lzw(const std::vector<std::uint8_t>& indexes, int minimum) {
  const int clear = 1 << minimum;
  int size = minimum + 1;
  int next = clear + 2;
  std::map<std::pair<int, int>, int> table;
  Bytes packed;
  std::uint32_t bits = 0;
  int count = 0;
  auto emit = [&](int code) {
    bits |= std::uint32_t(code) << count;
    count += size;
    while (count >= 8) {
      packed.push_back(std::uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  emit(clear);
  int string = indexes[0];
  for (std::size_t i = 1; i < indexes.size(); ++i) {
    const int c = indexes[i];
    const auto found = table.find({string, c});
    if (found != table.end()) {
      string = found->second;
      continue;
    }
    emit(string);
    if (next < 4096) {
      table[{string, c}] = next++;
      if (next > (1 << size) && size < 12) ++size;
    } else {
      emit(clear);
      table.clear();
      next = clear + 2;
      size = minimum + 1;
    }
    string = c;
  }
  emit(string);
  emit(clear + 1);
  if (count > 0) packed.push_back(std::uint8_t(bits));
  Bytes blocks = {std::uint8_t(minimum)};
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
    blocks.push_back(std::uint8_t(n));
    blocks.insert(blocks.end(), packed.begin() + long(at), packed.begin() + long(at + n));
  }
  blocks.push_back(0);
  return blocks;
}

std::uint32_t Colour(int i) {
  return std::uint32_t(i * 37 % 256) << 16 | std::uint32_t((255 - i * 11) & 255) << 8 |
         std::uint32_t(i * 91 % 256);
}

struct Gif {
  int width = 1, height = 1;
  int colourBits = 2;  // a table of 2^colourBits colours
  bool local = false, interlaced = false;
  std::vector<std::uint8_t> indexes;        // in the order the file holds them
  int screenWidth = -1, screenHeight = -1;  // the logical screen; -1: the image's size
};

Bytes Make(const Gif& g) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, g.screenWidth < 0 ? g.width : g.screenWidth);
  Put16(b, g.screenHeight < 0 ? g.height : g.screenHeight);
  const std::uint8_t tableFlags = std::uint8_t(0x80 | (g.colourBits - 1));
  b.insert(b.end(), {std::uint8_t(g.local ? 0 : tableFlags), 0, 0});
  Bytes table;
  for (int i = 0; i < 1 << g.colourBits; ++i) {
    const std::uint32_t c = Colour(i);
    table.insert(table.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  }
  if (!g.local) b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});  // a graphic control block
  b.push_back(0x2C);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, g.width);
  Put16(b, g.height);
  b.push_back(std::uint8_t((g.interlaced ? 0x40 : 0) | (g.local ? tableFlags : 0)));
  if (g.local) b.insert(b.end(), table.begin(), table.end());
  const Bytes data = Lzw(g.indexes, std::max(2, g.colourBits));
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0x3B);
  return b;
}

// The pixels `g` stands for: rows in file order (interlaced in four passes:
// every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
host::Pixels Expected(const Gif& g) {
  std::vector<int> rows;
  if (g.interlaced) {
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = start; y < g.height; y += step) rows.push_back(y);
    }
  } else {
    for (int y = 0; y < g.height; ++y) rows.push_back(y);
  }
  host::Pixels pixels(g.indexes.size());
  for (std::size_t i = 0; i < g.indexes.size(); ++i) {
    pixels[std::size_t(rows[i / std::size_t(g.width)]) * std::size_t(g.width) +
           i % std::size_t(g.width)] = Colour(g.indexes[i]);
  }
  return pixels;
}

// The file decoded as the game decodes it; empty when it is not.
host::Bitmap Decode(const Bytes& file) {
  const std::unique_ptr<host::Bitmap> decoded = picture::DecodePicture(file.data(), file.size());
  return decoded ? *decoded : host::Bitmap{};
}

TEST(GifDecoder, ValidPicturesComeOutPixelForPixel) {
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
      {"interlaced, 2 rows", 4, 2, 2, false, true, false},
      {"interlaced, 17 rows", 5, 17, 4, false, true, false},
      {"local table", 6, 4, 3, true, false, false},
      {"256 colours of noise: codes up to 12 bits and clears", 200, 120, 8, false, false, false},
      {"long runs: strings that repeat their first byte", 300, 40, 2, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gif g{c.width, c.height, c.colourBits, c.local, c.interlaced, {}};
    for (int i = 0; i < c.width * c.height; ++i) {
      g.indexes.push_back(std::uint8_t(c.runs ? (i / 97) % 4 : random() % (1u << c.colourBits)));
    }
    const host::Bitmap got = Decode(Make(g));
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.height, c.height);
    EXPECT_EQ(got.pixels, Expected(g));
  }
}

// A GIF decodes to its first image at the image's own size. The logical
// screen around it does not count, unless it claims more than the caps
// allow; a screen of 0 x 0, which some encoders write, is no reason to refuse.
TEST(GifDecoder, ThePictureIsTheFirstImageAtItsOwnSize) {
  const struct {
    const char* name;
    int width, height, screenWidth, screenHeight;
    bool decodes;
  } cases[] = {
      {"screen of the image's size", 3, 2, -1, -1, true},
      {"screen of 0 x 0", 3, 2, 0, 0, true},
      {"screen of 0 x 0, one pixel", 1, 1, 0, 0, true},
      {"screen larger than the image", 3, 2, 40, 30, true},
      {"screen smaller than the image", 3, 2, 1, 1, true},
      {"screen of 16384 x 1024, the cap", 3, 2, 16384, 1024, true},
      {"screen of 65535 x 65535", 3, 2, 65535, 65535, false},
      {"screen of 16385 x 1", 3, 2, 16385, 1, false},
      {"image of 0 x 2", 0, 2, 3, 2, false},
      {"image of 2 x 0", 2, 0, 3, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gif g{c.width, c.height, 2, false, false, {}, c.screenWidth, c.screenHeight};
    for (int i = 0; i < std::max(1, c.width * c.height); ++i)
      g.indexes.push_back(std::uint8_t(i % 4));
    const Bytes file = Make(g);
    const picture::PictureHeader header = picture::ProbePicture(file.data(), file.size());
    EXPECT_EQ(header.kind, picture::PictureKind::Gif);
    EXPECT_EQ(header.decodable, c.decodes);
    const host::Bitmap got = Decode(file);
    if (!c.decodes) {
      EXPECT_EQ(got.width, 0);
      continue;
    }
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.height, c.height);
    EXPECT_EQ(got.pixels, Expected(g));
  }
}

TEST(GifDecoder, IndexesPastTheTableAreBlack) {
  Gif g{2, 1, 1, false, false, {1, 3}};  // a table of 2 colours, codes of 2 bits
  EXPECT_EQ(Decode(Make(g)).pixels, (host::Pixels{0x25F45B, 0}));
}

TEST(GifDecoder, BrokenDataFailsOrStaysWithinThePicture) {
  Gif g{9, 4, 2, false, true, {}};
  for (int i = 0; i < 36; ++i) g.indexes.push_back(std::uint8_t(i % 4));
  const Bytes good = Make(g);
  const std::size_t codeSizeAt = 13 + 12 + 8 + 10;
  ASSERT_EQ(good[codeSizeAt], 2);
  const struct {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    int decodes;  // 1 yes, 0 no, -1 either
  } cases[] = {
      {"code size 0", codeSizeAt, 0, 0},
      {"code size 1", codeSizeAt, 1, 0},
      {"code size 9", codeSizeAt, 9, 0},
      {"a code never made", codeSizeAt + 2, 0xCC, -1},
      {"sub-block longer than the file", codeSizeAt + 1, 0xFF, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = good;
    file[c.at] = c.value;
    const host::Bitmap got = Decode(file);
    const bool decoded = got.width != 0;
    if (c.decodes >= 0) {
      EXPECT_EQ(decoded, c.decodes == 1);
    }
    if (decoded) {
      EXPECT_EQ(got.width, 9);
      EXPECT_EQ(got.pixels.size(), 36u);
    }
  }
}

}  // namespace
