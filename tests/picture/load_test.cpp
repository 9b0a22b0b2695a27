// Loading picture files into a slot: the kind told by the first bytes, and
// what each outcome leaves in the slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "picture/picture.h"
#include "tests/support/fixtures.h"

namespace {

using fixtures::Bytes;
using picture::PictureKind;

// The table fixes how much of each signature is needed. BMP matches on two bytes, GIF needs three,
// JPEG matches whatever its third byte is, and PNG needs all eight, so seven of them give None.
// The case 42 4D 47 49 46 holds a GIF signature after the BMP one and must still come out as Bmp,
// because matching starts at the first byte.
TEST(DetectKind, FirstMatchingSignatureDecides) {
  const struct {
    Bytes first;
    PictureKind kind;
  } cases[] = {
      {{}, PictureKind::None},
      {{0x42}, PictureKind::None},
      {{0x42, 0x4D}, PictureKind::Bmp},
      {{0x42, 0x4D, 0x47, 0x49, 0x46}, PictureKind::Bmp},
      {{0x47, 0x49, 0x46}, PictureKind::Gif},
      {{0x47, 0x49}, PictureKind::None},
      {{0xFF, 0xD8, 0x00}, PictureKind::Jpeg},
      {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, PictureKind::Png},
      {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}, PictureKind::None},
      {{'h', 'e', 'l', 'l', 'o'}, PictureKind::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picture::DetectKind(c.first.data(), c.first.size()), c.kind) << c.first.size();
  }
}

// A valid BMP header that claims a size the game refuses to decode.
Bytes BmpClaiming(std::int32_t w, std::int32_t h) {
  // The file stays a real 2 x 2 picture with its own few pixels. Just the two size fields change,
  // so a refusal has to come from the claimed size or from the pixels being too few for it.
  Bytes b = fixtures::SolidBmp(2, 2, 0x123456);
  for (int i = 0; i < 4; ++i) {
    // Both fields are little-endian. The cast to unsigned keeps a negative size's bit pattern: -5
    // is written as FB FF FF FF, and 100000 as A0 86 01 00.
    b[18 + i] = std::uint8_t(std::uint32_t(w) >> (8 * i));
    b[22 + i] = std::uint8_t(std::uint32_t(h) >> (8 * i));
  }
  return b;
}

// Overwrites the logical screen size at bytes 6 to 9, low byte first. The image descriptor further
// on keeps its own size; GifOfSize changes that as well.
Bytes GifClaiming(std::uint16_t w, std::uint16_t h) {
  Bytes b = fixtures::TinyGif();
  b[6] = std::uint8_t(w);
  b[7] = std::uint8_t(w >> 8);
  b[8] = std::uint8_t(h);
  b[9] = std::uint8_t(h >> 8);
  return b;
}

Bytes JpegClaiming(std::uint16_t w, std::uint16_t h) {
  return fixtures::WithJpegSize(fixtures::TinyJpeg(), w, h);
}

// Works on its own copy. The size must be below the length of the data, since a larger one would
// pad with zeros instead of cutting.
Bytes Truncated(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// The expected return value of LoadFromFile together with what slot.file must then report. Kind
// and size are listed for failures too, because a failed load still updates them once the file has
// been opened.
struct Outcome {
  const char* name;
  Bytes content;
  int result;
  PictureKind kind;
  std::int32_t width, height;
};

// Each file is loaded into a slot that already holds a 3 x 3 picture whose
// capture has finished.
TEST(LoadFromFile, OutcomeOfEachKindOfFile) {
  // A file can fail and still have its kind recognised. Its size then reads 0 x 0 even if the
  // header was sound, as with the 50 x 40 BMP cut to 300 bytes. PNG differs: it is not decoded,
  // yet its 640 x 480 is reported. The 16384 x 16384 BMP has sides within the limit and is refused
  // for its area.
  const Outcome cases[] = {
      {"bmp", fixtures::SolidBmp(5, 4, 0x00AABBCC), 1, PictureKind::Bmp, 5, 4},
      {"gif", fixtures::TinyGif(), 1, PictureKind::Gif, 2, 2},
      {"jpeg", fixtures::TinyJpeg(), 1, PictureKind::Jpeg, 8, 8},
      {"png", fixtures::PngHeader(640, 480), 0, PictureKind::Png, 640, 480},
      {"empty", {}, 0, PictureKind::None, 0, 0},
      {"one byte", {0x42}, 0, PictureKind::None, 0, 0},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, 0, PictureKind::None, 0, 0},
      {"bmp signature only", {0x42, 0x4D, 1, 2, 3, 4, 5, 6, 7, 8}, 0, PictureKind::Bmp, 0, 0},
      {"bmp truncated in its header", Truncated(fixtures::SolidBmp(5, 4, 1), 30), 0,
       PictureKind::Bmp, 0, 0},
      {"bmp truncated in its pixels", Truncated(fixtures::SolidBmp(50, 40, 1), 300), 0,
       PictureKind::Bmp, 0, 0},
      {"bmp claiming 100000 x 100000", BmpClaiming(100000, 100000), 0, PictureKind::Bmp, 0, 0},
      {"bmp claiming 16384 x 16384", BmpClaiming(16384, 16384), 0, PictureKind::Bmp, 0, 0},
      {"bmp claiming a negative width", BmpClaiming(-5, 4), 0, PictureKind::Bmp, 0, 0},
      {"gif claiming 65535 x 65535", GifClaiming(65535, 65535), 0, PictureKind::Gif, 0, 0},
      {"gif truncated", Truncated(fixtures::TinyGif(), 20), 0, PictureKind::Gif, 0, 0},
      {"gif signature and junk",
       {'G', 'I', 'F', 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
       0,
       PictureKind::Gif,
       0,
       0},
      {"jpeg claiming 65535 x 65535", JpegClaiming(65535, 65535), 0, PictureKind::Jpeg, 0, 0},
      {"jpeg truncated", Truncated(fixtures::TinyJpeg(), 100), 0, PictureKind::Jpeg, 0, 0},
      {"jpeg signature and junk",
       {0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       0,
       PictureKind::Jpeg,
       0,
       0},
  };
  fixtures::TempDir dir;
  fixtures::WriteFile("before.g_", fixtures::SolidBmp(3, 3, 0x00102030));
  for (const Outcome& c : cases) {
    SCOPED_TRACE(c.name);
    // A new slot for each case, so nothing left by one outcome can satisfy the checks of the next.
    picture::Picture slot;
    ASSERT_EQ(slot.LoadFromFile("before.g_"), 1);
    while (!slot.CaptureDone()) std::this_thread::yield();
    // The first capture has ended by now. Without that wait, the checks on a failed load could see
    // a capture still running or a pixel count not yet final.
    fixtures::WriteFile("case.g_", c.content);

    EXPECT_EQ(slot.LoadFromFile("case.g_"), c.result);
    EXPECT_EQ(slot.file.kind, c.kind);
    EXPECT_EQ(slot.file.width, c.width);
    EXPECT_EQ(slot.file.height, c.height);
    if (c.result == 1) {
      // Fatal, unlike the checks above, because the next lines dereference the bitmap.
      ASSERT_NE(slot.bitmap, nullptr);
      EXPECT_EQ(slot.bitmap->width, c.width);
      EXPECT_EQ(slot.bitmap->height, c.height);
      while (!slot.CaptureDone()) std::this_thread::yield();
      // Read after the wait, since the capture fills these pixels separately from the load. For
      // the 5 x 4 BMP this is 20.
      EXPECT_EQ(slot.pixels.size(), std::size_t(c.width) * c.height);
    } else {
      // The picture drawn before is gone; its capture is left as it was.
      EXPECT_EQ(slot.bitmap, nullptr);
      EXPECT_TRUE(slot.CaptureDone());
      // The 3 x 3 pixels of before.g_.
      EXPECT_EQ(slot.pixels.size(), 9u);
    }
  }
}

// A 1-bit BMP of w x h, all of its table's first colour: small files of
// large pictures.
Bytes OneBitBmp(int w, int h) {
  // Rows are padded to whole groups of 32 bits, which is 4 bytes. A width of 1 gives 4 bytes,
  // 16384 gives 2048 and 16385 gives 2052. At 16384 x 1024 the file is about 2 MiB for 16 Mi
  // pixels.
  const std::uint32_t stride = (std::uint32_t(w) + 31) / 32 * 4;
  Bytes b = {'B', 'M'};
  // 62 is the 14-byte file header, the 40-byte info header and the 8-byte colour table. It also
  // serves below as the offset of the pixels.
  fixtures::Put32(b, 62 + stride * std::uint32_t(h));
  fixtures::Put32(b, 0);
  fixtures::Put32(b, 62);
  for (const std::uint32_t v : {40u, std::uint32_t(w), std::uint32_t(h)}) fixtures::Put32(b, v);
  // The planes, then the bits a pixel; both happen to be 1.
  fixtures::Put16(b, 1);
  fixtures::Put16(b, 1);
  // Compression, image size, two resolutions and two colour counts. A zero count of colours used
  // means the full table for the depth, here two.
  for (int i = 0; i < 6; ++i) fixtures::Put32(b, 0);
  fixtures::Put32(b, 0x00123456);  // the table: two colours
  fixtures::Put32(b, 0x00FFFFFF);
  // Each zero bit picks entry 0 of the table.
  b.resize(b.size() + std::size_t(stride) * std::size_t(h), 0);
  return b;
}

// The tiny GIF with both its screen and its image made w x h; its data
// fills the first pixels and the rest keep its first colour.
Bytes GifOfSize(std::uint16_t w, std::uint16_t h) {
  Bytes b = GifClaiming(w, h);
  // The width and height in the image descriptor. Setting the screen alone would leave the image
  // at 2 x 2.
  b[32] = std::uint8_t(w);
  b[33] = std::uint8_t(w >> 8);
  b[34] = std::uint8_t(h);
  b[35] = std::uint8_t(h >> 8);
  return b;
}

// A BMP of one pixel whose pixel lies at the end of a file of `size` bytes
// (the rest is a gap of zeros, which takes no room on disk).
void WriteBmpOfFileSize(const std::string& path, std::int64_t size) {
  Bytes b = fixtures::SolidBmp(1, 1, 0x00FFFFFF);
  // Keeps the headers and drops the pixel row, which is to lie at the end of the enlarged file.
  b.resize(54);
  // A 24-bit row of one pixel is 3 bytes padded to 4, so the pixel offset at byte 10 becomes size
  // - 4. For 80 MiB that is 83886080 - 4 = 83886076, and the row ends exactly with the file.
  for (int i = 0; i < 4; ++i) b[10 + i] = std::uint8_t(std::uint64_t(size - 4) >> (8 * i));
  fixtures::WriteFile(path, b);
  std::filesystem::resize_file(path, std::uintmax_t(size));
}

// A picture just inside each cap loads; one just past it does not. The
// largest takes 64 MiB of pixels (and as much again for its capture).
TEST(LoadFromFile, PicturesJustInsideTheCapsLoad) {
  using picture::MaxPictureFileBytes;
  // Each cap is tested apart from the others. 4097 x 4096 is 16781312 pixels, 4096 over the
  // 16777216 allowed, with both sides far below 16384, so the area alone refuses it. Contents are
  // given as functions so that each file is built when its case runs and not all at once.
  const struct {
    const char* name;
    std::function<void(const std::string&)> write;
    int result;
    std::int32_t width, height;
  } cases[] = {
      {"bmp 16384 wide", [](auto& p) { fixtures::WriteFile(p, OneBitBmp(16384, 1)); }, 1, 16384, 1},
      {"bmp 16385 wide", [](auto& p) { fixtures::WriteFile(p, OneBitBmp(16385, 1)); }, 0, 0, 0},
      {"bmp 16384 high", [](auto& p) { fixtures::WriteFile(p, OneBitBmp(1, 16384)); }, 1, 1, 16384},
      {"bmp 16385 high", [](auto& p) { fixtures::WriteFile(p, OneBitBmp(1, 16385)); }, 0, 0, 0},
      {"bmp of 16 Mi pixels", [](auto& p) { fixtures::WriteFile(p, OneBitBmp(16384, 1024)); }, 1,
       16384, 1024},
      {"bmp of 16 Mi pixels and 4096 more",
       [](auto& p) { fixtures::WriteFile(p, OneBitBmp(4097, 4096)); }, 0, 0, 0},
      {"gif 16384 wide", [](auto& p) { fixtures::WriteFile(p, GifOfSize(16384, 1)); }, 1, 16384, 1},
      {"gif 16385 wide", [](auto& p) { fixtures::WriteFile(p, GifOfSize(16385, 1)); }, 0, 0, 0},
      {"jpeg 16384 wide", [](auto& p) { fixtures::WriteFile(p, fixtures::GreyJpeg(16384, 8)); }, 1,
       16384, 8},
      {"jpeg 16385 wide", [](auto& p) { fixtures::WriteFile(p, fixtures::GreyJpeg(16385, 8)); }, 0,
       0, 0},
      {"file of 80 MiB", [](auto& p) { WriteBmpOfFileSize(p, MaxPictureFileBytes); }, 1, 1, 1},
      {"file of 80 MiB and a byte", [](auto& p) { WriteBmpOfFileSize(p, MaxPictureFileBytes + 1); },
       0, 0, 0},
  };
  fixtures::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.write("case.g_");
    picture::Picture slot;
    EXPECT_EQ(slot.LoadFromFile("case.g_"), c.result);
    EXPECT_EQ(slot.file.width, c.width);
    EXPECT_EQ(slot.file.height, c.height);
    if (c.result == 1) {
      ASSERT_NE(slot.bitmap, nullptr);
      // Checks the drawn bitmap, not the capture, so there is no need to wait for the capture
      // here.
      EXPECT_EQ(slot.bitmap->pixels.size(), std::size_t(c.width) * std::size_t(c.height));
    }
    // Keeps the large files from outliving their case.
    std::filesystem::remove("case.g_");
  }
}

// Unlike a file that opens but holds bad data, which clears the bitmap, a failed open must change
// nothing. The folder case shows that finding the name on disk is not enough to count as opened.
TEST(LoadFromFile, FileThatCannotBeOpenedLeavesTheSlotAsItWas) {
  fixtures::TempDir dir;
  fixtures::WriteFile("before.g_", fixtures::SolidBmp(3, 3, 0x00102030));
  std::filesystem::create_directory("a folder.g_");
  for (const char* name : {"missing.g_", "a folder.g_", "res\\chr\\missing.g_"}) {
    SCOPED_TRACE(name);
    picture::Picture slot;
    ASSERT_EQ(slot.LoadFromFile("before.g_"), 1);
    const host::Bitmap* before = slot.bitmap;
    EXPECT_EQ(slot.LoadFromFile(name), 0);
    // Compares addresses: the same bitmap object must still be there, not an equal one drawn
    // again.
    EXPECT_EQ(slot.bitmap, before);
    EXPECT_EQ(slot.file.kind, PictureKind::Bmp);
    EXPECT_EQ(slot.file.width, 3);
  }
}

TEST(LoadFromFile, GamePathsUseBackslashes) {
  fixtures::TempDir dir;
  // Written with forward slashes and loaded with backslashes, so the load succeeds only if the
  // separators are translated.
  fixtures::WriteFile("res/chr/c065.g_", fixtures::SolidBmp(32, 32, 0x00FFFFFF));
  picture::Picture slot;
  EXPECT_EQ(slot.LoadFromFile("res\\chr\\c065.g_"), 1);
}

TEST(LoadFromFile, DecodedPixelsKeepTheirColours) {
  fixtures::TempDir dir;
  // The two colours have their FF byte at opposite ends, so swapped colour channels would show up,
  // as would pixels in the wrong order.
  fixtures::WriteFile("two.g_", fixtures::Bmp(2, 1, {0x00FF0000, 0x000000FF}));
  fixtures::WriteFile("gif.g_", fixtures::TinyGif());
  picture::Picture bmp, gif;
  ASSERT_EQ(bmp.LoadFromFile("two.g_"), 1);
  EXPECT_EQ(bmp.bitmap->pixels, (host::Pixels{0x00FF0000, 0x000000FF}));
  ASSERT_EQ(gif.LoadFromFile("gif.g_"), 1);
  EXPECT_EQ(gif.bitmap->pixels, (host::Pixels{0x00FF0000, 0x000000FF, 0x000000FF, 0x00FF0000}));
  // JPEG codes blocks of 8 x 8, and 9 x 3 fits neither way. The result must be cut to 9 * 3 = 27
  // pixels, without the padding of the blocks.
  fixtures::WriteFile("jpeg.g_", fixtures::GreyJpeg(9, 3));
  picture::Picture jpeg;
  ASSERT_EQ(jpeg.LoadFromFile("jpeg.g_"), 1);
  EXPECT_EQ(jpeg.bitmap->pixels, host::Pixels(27, 0x00808080));
}

TEST(LoadFromFile, SecondLoadDrawsAndCapturesTheSecondPicture) {
  fixtures::TempDir dir;
  fixtures::WriteFile("first.g_", fixtures::SolidBmp(3, 3, 0x00FF0000));
  fixtures::WriteFile("second.g_", fixtures::SolidBmp(2, 5, 0x0000FF00));
  picture::Picture slot;
  ASSERT_EQ(slot.LoadFromFile("first.g_"), 1);
  // Starts without waiting for the first capture, which may still be running. Its result must not
  // end up in the slot in place of the second's.
  ASSERT_EQ(slot.LoadFromFile("second.g_"), 1);
  EXPECT_EQ(slot.bitmap->width, 2);
  while (!slot.CaptureDone()) std::this_thread::yield();
  // The sizes differ on purpose: 2 * 5 = 10 pixels against 9 for the first picture, so a stale
  // capture fails by count as well as by colour.
  EXPECT_EQ(slot.pixels, host::Pixels(10, 0x0000FF00));
}

}  // namespace
