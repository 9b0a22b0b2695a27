// The header probe that every decoder trusts: kind and size from the first
// bytes, the caps applied before anything is allocated; and the core's BMP
// decoder on broken and hostile files (the SDL backend's tests hold its
// valid pictures against SDL's reading of them).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "picture/picture.h"
#include "platform/platform.h"
#include "tests/support/fixtures.h"

namespace {

using fixtures::Bytes;
using picture::PictureKind;

void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}

Bytes BmpClaiming(std::int32_t w, std::int32_t h) {
  Bytes b = fixtures::SolidBmp(2, 2, 0x123456);
  Set32(b, 18, std::uint32_t(w));
  Set32(b, 22, std::uint32_t(h));
  return b;
}

// The old 12-byte core header, 24 bits, w x h, zero pixels.
Bytes CoreBmp(int w, int h) {
  const std::uint32_t stride = (std::uint32_t(w) * 3 + 3) / 4 * 4;
  Bytes b = {'B', 'M'};
  fixtures::Put32(b, 26 + stride * std::uint32_t(h));
  fixtures::Put32(b, 0);
  fixtures::Put32(b, 26);
  fixtures::Put32(b, 12);
  fixtures::Put16(b, std::uint32_t(w));
  fixtures::Put16(b, std::uint32_t(h));
  fixtures::Put16(b, 1);
  fixtures::Put16(b, 24);
  b.resize(b.size() + stride * std::uint32_t(h), 0);
  return b;
}

// The tiny GIF with a comment extension before its image.
Bytes GifWithComment() {
  Bytes b = fixtures::TinyGif();
  b.insert(b.begin() + 19, {0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x00});
  return b;
}

// The tiny JPEG with its frame header after an application segment and fill
// bytes.
Bytes JpegWithSegmentsFirst() {
  Bytes b = fixtures::TinyJpeg();
  b.insert(b.begin() + 2, {0xFF, 0xE1, 0x00, 0x04, 'x', 'y', 0xFF, 0xFF});
  return b;
}

// A progressive JPEG header followed by `scans` empty scans.
Bytes JpegOfScans(int scans) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00,
             0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00};
  for (int i = 0; i < scans; ++i) {
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34});
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

Bytes Cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

TEST(ProbePicture, KindAndSizeFromTheHeader) {
  const struct {
    const char* name;
    Bytes bytes;
    PictureKind kind;
    bool decodable;
    std::int32_t width, height;
  } cases[] = {
      {"nothing", {}, PictureKind::None, false, 0, 0},
      {"bmp", fixtures::SolidBmp(5, 3, 0), PictureKind::Bmp, true, 5, 3},
      {"bmp, rows from the top", BmpClaiming(2, -2), PictureKind::Bmp, true, 2, 2},
      {"bmp, core header", CoreBmp(7, 4), PictureKind::Bmp, true, 7, 4},
      {"bmp, header of 16 bytes",
       [] {
         Bytes b = fixtures::SolidBmp(2, 2, 0);
         Set32(b, 14, 16);
         return b;
       }(),
       PictureKind::Bmp, false, 0, 0},
      {"bmp cut in its header", Cut(fixtures::SolidBmp(2, 2, 0), 25), PictureKind::Bmp, false, 0,
       0},
      {"bmp 16384 x 1024", BmpClaiming(16384, 1024), PictureKind::Bmp, true, 16384, 1024},
      {"bmp 16384 x 1025", BmpClaiming(16384, 1025), PictureKind::Bmp, false, 0, 0},
      {"bmp 16385 x 1", BmpClaiming(16385, 1), PictureKind::Bmp, false, 0, 0},
      {"bmp -2^31 rows", BmpClaiming(2, INT32_MIN), PictureKind::Bmp, false, 0, 0},
      {"bmp 0 wide", BmpClaiming(0, 2), PictureKind::Bmp, false, 0, 0},
      {"bmp of negative width", BmpClaiming(-2, 2), PictureKind::Bmp, false, 0, 0},
      {"gif", fixtures::TinyGif(), PictureKind::Gif, true, 2, 2},
      {"gif, an extension before the image", GifWithComment(), PictureKind::Gif, true, 2, 2},
      {"gif without an image", Cut(fixtures::TinyGif(), 27), PictureKind::Gif, false, 0, 0},
      {"gif cut in its image descriptor", Cut(fixtures::TinyGif(), 33), PictureKind::Gif, false, 0,
       0},
      {"jpeg", fixtures::TinyJpeg(), PictureKind::Jpeg, true, 8, 8},
      {"jpeg, a segment and fill bytes first", JpegWithSegmentsFirst(), PictureKind::Jpeg, true, 8,
       8},
      {"jpeg 16384 x 1024", fixtures::WithJpegSize(fixtures::TinyJpeg(), 16384, 1024),
       PictureKind::Jpeg, true, 16384, 1024},
      {"jpeg 65535 x 65535", fixtures::WithJpegSize(fixtures::TinyJpeg(), 65535, 65535),
       PictureKind::Jpeg, false, 0, 0},
      {"jpeg 0 high (its height comes later)", fixtures::WithJpegSize(fixtures::TinyJpeg(), 8, 0),
       PictureKind::Jpeg, false, 0, 0},
      {"jpeg, a scan before any frame",
       {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0},
       PictureKind::Jpeg,
       false,
       0,
       0},
      {"jpeg of 100 scans", JpegOfScans(100), PictureKind::Jpeg, true, 16, 16},
      {"jpeg of 101 scans", JpegOfScans(101), PictureKind::Jpeg, false, 0, 0},
      {"png", fixtures::PngHeader(640, 480), PictureKind::Png, false, 640, 480},
      {"png cut in its size", Cut(fixtures::PngHeader(0x01020304, 7), 19), PictureKind::Png, false,
       0x01020300, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const picture::PictureHeader h = picture::ProbePicture(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(h.decodable, c.decodable);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
  }
}

// Broken and hostile BMPs fail, or (when the pixels are only partly there)
// stay within the picture; the memory they claim is never allocated, since
// the probe refuses them first.
TEST(BmpDecoder, BrokenAndHostileFilesFail) {
  const Bytes good = fixtures::SolidBmp(3, 2, 0x123456);
  auto edited = [&](std::size_t at, std::uint32_t value, bool wide = true) {
    Bytes b = good;
    if (wide) {
      Set32(b, at, value);
    } else {
      Set16(b, at, value);
    }
    return b;
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"signature only", {'B', 'M'}},
      {"pixels cut", Cut(good, good.size() - 1)},
      {"pixel offset past the end", edited(10, 0x7FFFFFF0)},
      {"pixel offset inside the header", edited(10, 20)},
      {"info header longer than the file", edited(14, 0x10000)},
      {"no bits a pixel", edited(28, 0, false)},
      {"48 bits a pixel", edited(28, 48, false)},
      {"compression 4 (JPEG inside)", edited(30, 4)},
      {"compression 5 (PNG inside)", edited(30, 5)},
      {"bit fields with 24 bits", edited(30, 3)},
      {"run-length with 24 bits", edited(30, 1)},
      {"claiming 65535 x 65535", BmpClaiming(65535, 65535)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picture::DecodePicture(c.bytes.data(), c.bytes.size()), nullptr);
  }
  // The decoder checks the size it is handed too.
  host::Pixels pixels(6);
  EXPECT_TRUE(picture::DecodeBmp(good.data(), good.size(), 3, 2, pixels.data()));
  EXPECT_FALSE(picture::DecodeBmp(good.data(), good.size(), 2, 3, pixels.data()));
  EXPECT_FALSE(picture::DecodeBmp(good.data(), good.size(), 6, 1, pixels.data()));
}

// Run-length data that moves past the picture, runs past the end of its
// rows and repeats itself ends within the picture.
TEST(BmpDecoder, RunLengthDataStaysWithinThePicture) {
  Bytes b = {'B', 'M'};
  fixtures::Put32(b, 0);
  fixtures::Put32(b, 0);
  fixtures::Put32(b, 14 + 40 + 8);
  for (const std::uint32_t v : {40u, 3u, 2u}) fixtures::Put32(b, v);
  fixtures::Put16(b, 1);
  fixtures::Put16(b, 8);
  fixtures::Put32(b, 1);  // 8-bit run-length
  for (int i = 0; i < 3; ++i) fixtures::Put32(b, 0);
  fixtures::Put32(b, 2);  // two colours
  fixtures::Put32(b, 0);
  fixtures::Put32(b, 0x00AAAAAA);
  fixtures::Put32(b, 0x00555555);
  b.insert(b.end(), {255, 1, 0,   0,                      // a run past the end of row 0
                     0,   2, 255, 0,   2, 1,              // a move right past the picture, a run
                     0,   2, 0,   255, 0, 3, 1, 1, 1, 0,  // a move far up, a literal
                     0,   1});
  const std::unique_ptr<host::Bitmap> got = picture::DecodePicture(b.data(), b.size());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->pixels,
            (host::Pixels{0xAAAAAA, 0xAAAAAA, 0xAAAAAA, 0x555555, 0x555555, 0x555555}));
}

// The backend's JPEG decoder (here the headless one's, libjpeg-turbo) fills the
// size the probe found and nothing else.
TEST(DecodeJpeg, DecodesAtTheProbedSizeOnly) {
  const Bytes jpeg = fixtures::GreyJpeg(20, 12);
  host::Pixels pixels(20 * 12);
  ASSERT_TRUE(platform::DecodeJpeg(jpeg.data(), jpeg.size(), 20, 12, pixels.data()));
  EXPECT_EQ(pixels, host::Pixels(20 * 12, 0x808080));
  for (const auto& [w, h] : {std::pair{12, 20}, {20, 11}, {19, 12}}) {
    EXPECT_FALSE(platform::DecodeJpeg(jpeg.data(), jpeg.size(), w, h, pixels.data())) << w << h;
  }
  EXPECT_FALSE(platform::DecodeJpeg(jpeg.data(), 2, 20, 12, pixels.data()));
}

// Every prefix of valid pictures decodes or fails without a fault, and a
// success is always the whole picture.
TEST(ProbePicture, EveryTruncationEndsCleanly) {
  for (const Bytes& file : {fixtures::SolidBmp(5, 3, 0x102030), CoreBmp(3, 3), fixtures::TinyGif(),
                            GifWithComment(), fixtures::TinyJpeg()}) {
    for (std::size_t n = 0; n < file.size(); ++n) {
      const std::unique_ptr<host::Bitmap> got = picture::DecodePicture(file.data(), n);
      if (got) {
        EXPECT_EQ(got->pixels.size(), std::size_t(got->width) * std::size_t(got->height)) << n;
      }
    }
  }
}

}  // namespace
