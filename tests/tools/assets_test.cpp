// The picture, sound and icon files of res/, read back as the game reads
// them: every glyph must be an exact 8 by 8 arrangement of the two dot
// pictures, because the game's tests read the screen back dot by dot.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sdl_pixels.h"

namespace {

// Checks the asset files under res/ by decoding them with SDL and, for headers, by reading their
// raw bytes. Bitmaps and PNGs pass through FromSurface into a Picture, and a failed load shows up
// there as a 0 by 0 Picture, which the size assertions catch. The glyph tests go through
// ReadGlyph, which reduces a picture to 8 by 8 dots by comparing it with the pictures of codes 0
// and 1. Sounds become samples from -1 to 1, from which length, loudness and pitch are measured.
// Paths are relative, so the current folder must be the one that holds res/.
const std::uint32_t SmallIconPixels[256] = {
#include "small_icon.inc"
};

// At checks no bounds, so a test must assert the size before it reads pixels. With width 4, At(2,
// 1) reads index 1 * 4 + 2 = 6.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows from the top
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Takes ownership: TakeSdlPixels frees `loaded`, so a caller must not use or free it afterwards. A
// null surface, which is what SDL's loaders return on failure, gives the empty Picture.
Picture FromSurface(SDL_Surface* loaded) {
  Picture picture;
  platform::Bitmap decoded;
  if (!fixtures::TakeSdlPixels(loaded, decoded)) return picture;
  picture.width = decoded.width;
  picture.height = decoded.height;
  picture.pixels.assign(decoded.pixels.begin(), decoded.pixels.end());
  return picture;
}

Picture LoadBmp(const std::string& path) {
  return FromSurface(SDL_LoadBMP(path.c_str()));
}

// Binary mode keeps the byte count equal to the file size, which the header checks depend on. A
// file that cannot be opened reads as empty, so callers assert a minimum size before they index.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Needs at + 3 inside `b`. The top byte is cast to unsigned before its shift, since a byte of 128
// or more shifted by 24 does not fit a signed int. Bytes 28 00 00 00 (hex) give 40.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint16_t(b[at] | (b[at + 1] << 8));
}

// The code is padded to three digits, so 7 gives res/chr/c007.g_.
std::string GlyphPath(int code) {
  char name[32];
  std::snprintf(name, sizeof name, "res/chr/c%03d.g_", code);
  return name;
}

using Dots = std::array<std::array<bool, 8>, 8>;  // [y][x], true where lit

// Compares exactly 4 by 4 pixels, without a bounds check: the block must lie inside `picture`, and
// `dot` must be at least that large.
bool SameBlock(const Picture& picture, int left, int top, const Picture& dot) {
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (picture.At(left + x, top + y) != dot.At(x, y)) return false;
    }
  }
  return true;
}

// Reads the dots of a glyph file. Fails the test when the file is not 32 by
// 32 or holds a 4 by 4 block that is neither dot picture.
std::optional<Dots> ReadGlyph(int code) {
  // Static, so the two dot pictures are decoded on the first call and reused for the other glyphs.
  static const Picture unlit = LoadBmp(GlyphPath(0));
  static const Picture lit = LoadBmp(GlyphPath(1));
  const Picture glyph = LoadBmp(GlyphPath(code));
  // Must come before the block comparisons, which read up to pixel (31, 31). It also catches a
  // file that did not load, whose size is 0 by 0.
  if (glyph.width != 32 || glyph.height != 32) {
    ADD_FAILURE() << "glyph " << code << " is " << glyph.width << " by " << glyph.height;
    return std::nullopt;
  }
  // All dots start unlit, so the loop writes only the lit ones.
  Dots dots{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Dot (x, y) covers the 4 by 4 pixels from (4x, 4y): dot (7, 7) covers 28 to 31 both ways.
      if (SameBlock(glyph, 4 * x, 4 * y, lit)) {
        dots[y][x] = true;
      } else if (!SameBlock(glyph, 4 * x, 4 * y, unlit)) {
        ADD_FAILURE() << "glyph " << code << ": dot (" << x << ", " << y
                      << ") is neither the lit nor the unlit dot picture";
        return std::nullopt;
      }
    }
  }
  return dots;
}

// A bool adds 0 or 1, so the result runs from 0 to 64.
int LitCount(const Dots& dots) {
  int n = 0;
  for (const auto& row : dots) {
    for (bool d : row) n += d;
  }
  return n;
}

// A weighted sum of red, green and blue. The weights add up to 1, so black gives 0 and white 255.
double Brightness(std::uint32_t rgb) {
  return 0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
}

TEST(PictureFiles, AreUncompressedBottomUp24BitBitmaps) {
  std::vector<std::string> paths = {"res/chr/c256.g_", "res/chr/MORVEX.g_"};
  for (int code = 0; code < 256; ++code) paths.push_back(GlyphPath(code));
  for (const std::string& path : paths) {
    const auto b = ReadBytes(path);
    // 54 bytes are the 14-byte file header and the 40-byte information header. Asserting them
    // keeps the reads below in bounds, the furthest of which ends at byte 33.
    ASSERT_GE(b.size(), 54u) << path;
    EXPECT_EQ(b[0], 'B') << path;
    EXPECT_EQ(b[1], 'M') << path;
    EXPECT_EQ(Le32(b, 2), b.size()) << path << ": file size in the header";
    EXPECT_EQ(Le32(b, 14), 40u) << path;
    // The height is a signed field, and a negative one marks a bitmap stored top-down, hence the
    // cast before the comparison.
    EXPECT_GT(std::int32_t(Le32(b, 22)), 0) << path << ": rows must run bottom-up";
    EXPECT_EQ(Le16(b, 28), 24) << path;
    EXPECT_EQ(Le32(b, 30), 0u) << path << ": must be uncompressed";
  }
}

TEST(DotPictures, AreFourPixelDotsWithTheLitOneDark) {
  const Picture unlit = LoadBmp(GlyphPath(0));
  const Picture lit = LoadBmp(GlyphPath(1));
  ASSERT_EQ(unlit.width, 4);
  ASSERT_EQ(unlit.height, 4);
  ASSERT_EQ(lit.width, 4);
  ASSERT_EQ(lit.height, 4);
  // Compares the top-left pixels, which belong to the dot and not to its gap. An unlit brightness
  // of 180 would need a lit one below 90.
  EXPECT_LT(Brightness(lit.At(0, 0)), Brightness(unlit.At(0, 0)) / 2);
  // The last row and column are the gap to the next dot, the same in both.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lit.At(3, i), unlit.At(3, i));
    EXPECT_EQ(lit.At(i, 3), unlit.At(i, 3));
  }
  EXPECT_NE(lit.At(3, 3), lit.At(0, 0)) << "neighbouring lit dots must stand apart";
}

TEST(Glyphs, EveryGlyphIsMadeOnlyOfTheTwoDotPictures) {
  // Starts at 2 because codes 0 and 1 are the 4 by 4 dot pictures, which ReadGlyph would reject
  // for their size. The result can be dropped, as ReadGlyph records the failure itself.
  for (int code = 2; code < 256; ++code) ReadGlyph(code);
}

TEST(Glyphs, PrintableAsciiIsCompleteAndNoTwoAlike) {
  const auto space = ReadGlyph(32);
  ASSERT_TRUE(space);
  EXPECT_EQ(LitCount(*space), 0) << "the space must be blank";
  // Keyed by the dots themselves: std::array compares element by element, so two glyphs share a
  // key exactly when all 64 dots agree. The space is left out, since it is blank and these glyphs
  // must not be.
  std::map<Dots, int> seen;
  for (int code = 33; code <= 126; ++code) {
    const auto dots = ReadGlyph(code);
    ASSERT_TRUE(dots);
    EXPECT_GT(LitCount(*dots), 0) << "glyph " << code << " is blank";
    // On a duplicate, emplace leaves the map as it was and `where` points at the earlier entry, so
    // the message can name both codes.
    const auto [where, fresh] = seen.emplace(*dots, code);
    EXPECT_TRUE(fresh) << "glyphs " << where->second << " and " << code << " look alike";
  }
}

TEST(Glyphs, EveryCodeAbovePrintableAsciiShowsASign) {
  // Only blank glyphs fail here; two codes in this range may look alike.
  for (int code = 127; code < 256; ++code) {
    const auto dots = ReadGlyph(code);
    ASSERT_TRUE(dots);
    EXPECT_GT(LitCount(*dots), 0) << "glyph " << code << " is blank";
  }
}

TEST(ViewPieces, WallAheadIsSolidAndSideWallATextureOfItsOwn) {
  const auto ahead = ReadGlyph(254);
  const auto side = ReadGlyph(135);
  ASSERT_TRUE(ahead && side);
  EXPECT_EQ(LitCount(*ahead), 64);
  // Clearly unlike both the wall ahead and the open floor.
  EXPECT_GE(LitCount(*side), 16);
  // Of 64 dots, at least 8 must stay unlit, which sets this texture apart from the solid wall with
  // all 64 lit.
  EXPECT_LE(LitCount(*side), 56);
}

TEST(ViewPieces, EdgesAreTheSideWallAboveTheDiagonalAndMirrorImages) {
  const auto side = ReadGlyph(135);
  const auto left = ReadGlyph(231);
  const auto right = ReadGlyph(230);
  ASSERT_TRUE(side && left && right);
  // x + y is 7 along the diagonal, from (7, 0) to (0, 7). Dots on it may be lit or unlit in glyph
  // 231; the mirror check still holds 230 to the same choice.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // 231's diagonal runs from the top-right to the bottom-left corner.
      if (x + y < 7) {
        EXPECT_EQ((*left)[y][x], (*side)[y][x]) << "231 above the diagonal at " << x << ", " << y;
      } else if (x + y > 7) {
        EXPECT_FALSE((*left)[y][x]) << "231 below the diagonal at " << x << ", " << y;
      }
      EXPECT_EQ((*right)[y][x], (*left)[y][7 - x]) << "230 must mirror 231 at " << x << ", " << y;
    }
  }
}

TEST(Panel, IsTheBorderRoundAMatrixOfUnlitDots) {
  const Picture panel = LoadBmp("res/chr/c256.g_");
  const Picture unlit = LoadBmp(GlyphPath(0));
  // The matrix is 160 by 32 dots of 4 pixels with a border of 8: 8 + 640 + 8 = 656 and 8 + 128 + 8
  // = 144.
  ASSERT_EQ(panel.width, 656);
  ASSERT_EQ(panel.height, 144);
  // Mismatches are counted and reported once, as a wrong panel could otherwise print up to 5120
  // failures.
  int wrong = 0;
  for (int row = 0; row < 32; ++row) {
    for (int column = 0; column < 160; ++column) {
      wrong += !SameBlock(panel, 8 + 4 * column, 8 + 4 * row, unlit);
    }
  }
  EXPECT_EQ(wrong, 0) << "dots of the blank panel that are not the unlit dot";
}

// The large window's outer size (host::PresetOuterSize(1)): its client area
// is never larger, whatever the frame, or without one.
constexpr int LargeOuterWidth = 1290;
constexpr int LargeOuterHeight = 589;

TEST(DevicePicture, FillsTheLargeWindowAndHoldsThePanelWhereTheGameDrawsIt) {
  const Picture device = LoadBmp("res/chr/MORVEX.g_");
  const Picture panel = LoadBmp("res/chr/c256.g_");
  ASSERT_GE(device.width, LargeOuterWidth);
  ASSERT_GE(device.height, LargeOuterHeight);
  // The panel's top-left corner belongs at (115, 78), so a 656 by 144 panel reaches to 771 by 222.
  // The comparison below needs that area inside the device picture.
  ASSERT_GE(device.width, 115 + panel.width);
  ASSERT_GE(device.height, 78 + panel.height);
  // The body reaches the client area's right and bottom edges under a thin
  // frame (1288 x 568): the middle of its last column and last row there is
  // the body, not the dark background round the device.
  const std::uint32_t background = device.At(0, 0);
  // The last column of a client area 1288 wide is 1287, just as the last row of one 568 high is
  // 567.
  EXPECT_NE(device.At(1287, LargeOuterHeight / 2), background);
  EXPECT_NE(device.At(LargeOuterWidth / 2, 567), background);
  int differ = 0;
  for (int y = 0; y < panel.height; ++y) {
    for (int x = 0; x < panel.width; ++x) differ += device.At(115 + x, 78 + y) != panel.At(x, y);
  }
  EXPECT_EQ(differ, 0) << "pixels of the device's panel place unlike the panel picture";
}

// `samples` is filled only for signed 16-bit little-endian data; for another format it stays empty
// while `format` still tells what was found.
struct Sound {
  SDL_AudioSpec format{};
  std::vector<double> samples;  // -1 to 1
};

std::optional<Sound> LoadWav(const std::string& path) {
  Sound sound;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(path.c_str(), &sound.format, &buffer, &length) == nullptr) return std::nullopt;
  if (sound.format.format == AUDIO_S16LSB) {
    // Writing i + 1 < length skips an odd trailing byte, and does not wrap when the length is 0,
    // as length - 1 would.
    for (Uint32 i = 0; i + 1 < length; i += 2) {
      // The cast to 16 bits restores the sign: bytes 00 80 (hex) make 32768, which becomes -32768
      // and so -1.0.
      sound.samples.push_back(std::int16_t(buffer[i] | (buffer[i + 1] << 8)) / 32768.0);
    }
  }
  // SDL allocated the buffer, so SDL must free it, and only after the samples are copied out.
  SDL_FreeWAV(buffer);
  return sound;
}

// The pitch, from the rising crossings of zero; the odd harmonics of a
// square-ish wave do not add crossings.
double Pitch(const Sound& sound) {
  int rising = 0;
  int first = -1, last = -1;
  for (std::size_t i = 1; i < sound.samples.size(); ++i) {
    // Below zero before and at or above zero after, so a run such as -0.1, 0, 0.1 counts as one
    // crossing.
    if (sound.samples[i - 1] < 0 && sound.samples[i] >= 0) {
      if (first < 0) first = int(i);
      last = int(i);
      ++rising;
    }
  }
  // One crossing spans no whole period; returning here also avoids dividing by zero, as `first`
  // and `last` would be equal.
  if (rising < 2) return 0;
  // n crossings enclose n - 1 periods. Crossings at samples 10, 21 and 32 at 22050 Hz give 2 *
  // 22050 / 22, about 2005 Hz.
  return (rising - 1) * double(sound.format.freq) / (last - first);
}

TEST(Beeps, AreShortMonoSoundsThatStartAndEndQuietly) {
  for (const char* path : {"res/sound/beep0.wav", "res/sound/beep1.wav"}) {
    SCOPED_TRACE(path);
    const auto sound = LoadWav(path);
    ASSERT_TRUE(sound) << SDL_GetError();
    EXPECT_EQ(sound->format.channels, 1);
    // An assertion, because the checks below read samples, which LoadWav decodes for this format
    // only.
    ASSERT_EQ(sound->format.format, AUDIO_S16LSB);
    // One sample is one moment only in a mono sound: 1764 samples at 22050 Hz last 80 ms.
    const double ms = 1000.0 * sound->samples.size() / sound->format.freq;
    EXPECT_GE(ms, 60);
    EXPECT_LE(ms, 100);
    double peak = 0;
    for (double s : sound->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.2) << "too quiet to hear";
    EXPECT_LT(peak, 0.95) << "clipped";
    // No click: the first and last samples lie near silence.
    EXPECT_LT(std::abs(sound->samples.front()), 0.02);
    EXPECT_LT(std::abs(sound->samples.back()), 0.02);
  }
}

TEST(Beeps, KeyBeepIsHighAndBumpIsLower) {
  const auto key = LoadWav("res/sound/beep0.wav");
  const auto bump = LoadWav("res/sound/beep1.wav");
  ASSERT_TRUE(key && bump);
  const double high = Pitch(*key), low = Pitch(*bump);
  EXPECT_GT(high, 1000);
  EXPECT_LT(high, 5000);
  EXPECT_GT(high, low * 1.2);
}

Picture LoadPng(const std::string& path) {
  return FromSurface(IMG_Load(path.c_str()));
}

TEST(Icons, PngsHaveTheirSizeAndSixteenColoursAtMost) {
  for (int size : {16, 32, 192, 512}) {
    const std::string path = "res/icons/morvex-glimtor-" + std::to_string(size) + ".png";
    const Picture icon = LoadPng(path);
    ASSERT_EQ(icon.width, size) << path;
    ASSERT_EQ(icon.height, size) << path;
    // The number of keys is the number of distinct colours. Alpha is already gone, so pixels that
    // differ only in transparency count as one colour.
    std::map<std::uint32_t, int> colours;
    for (std::uint32_t p : icon.pixels) ++colours[p];
    EXPECT_LE(colours.size(), 16u) << path;
  }
}

// The page's app icons are the 32-pixel icon, each pixel a square.
TEST(Icons, AppIconsAreTheIconEnlarged) {
  const Picture icon = LoadPng("res/icons/morvex-glimtor-32.png");
  ASSERT_EQ(icon.pixels.size(), 1024u);
  for (int size : {192, 512}) {
    const Picture large = LoadPng("res/icons/morvex-glimtor-" + std::to_string(size) + ".png");
    ASSERT_EQ(large.width, size);
    // 6 for the 192-pixel icon and 16 for the 512-pixel one. Integer division then finds the
    // source pixel: column 191 of the smaller comes from 191 / 6 = 31.
    const int factor = size / 32;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // An assertion stops at the first wrong pixel; the larger icon alone has 262144 of them.
        ASSERT_EQ(large.pixels[std::size_t(y) * size + x],
                  icon.pixels[(y / factor) * 32 + x / factor])
            << size << " px icon at " << x << ", " << y;
      }
    }
  }
}

TEST(Icons, SmallIconLiteralsAreTheSmallIconsPixels) {
  const Picture icon = LoadPng("res/icons/morvex-glimtor-16.png");
  ASSERT_EQ(icon.pixels.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(SmallIconPixels[i], icon.pixels[i]) << "pixel " << i % 16 << ", " << i / 16;
  }
}

// `sizes` must follow the order of the images in the file, since entry i is checked against
// sizes[i].
struct IcoCase {
  const char* path;
  std::vector<int> sizes;
};

TEST(Icons, IcoFilesHoldSixteenColourImagesOfTheGivenSizes) {
  const IcoCase cases[] = {{"res/icons/morvex-glimtor.ico", {32, 16}},
                           {"res/icons/morvex-glimtor-32.ico", {32}},
                           {"res/icons/morvex-glimtor-16.ico", {16}}};
  for (const IcoCase& c : cases) {
    SCOPED_TRACE(c.path);
    const auto b = ReadBytes(c.path);
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(Le16(b, 0), 0);
    EXPECT_EQ(Le16(b, 2), 1) << "an icon, not a cursor";
    ASSERT_EQ(Le16(b, 4), c.sizes.size());
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      // Directory entries of 16 bytes follow the 6-byte header, so the second starts at byte 22.
      const std::size_t entry = 6 + 16 * i;
      ASSERT_GE(b.size(), entry + 16);
      const int size = c.sizes[i];
      EXPECT_EQ(b[entry], size);
      EXPECT_EQ(b[entry + 1], size);
      EXPECT_EQ(b[entry + 2], 16) << "colours";
      EXPECT_EQ(Le16(b, entry + 6), 4) << "bits a pixel";
      const std::uint32_t bytes = Le32(b, entry + 8), offset = Le32(b, entry + 12);
      // One operand is widened first, so that where size_t has 64 bits a large offset and length
      // cannot wrap round and pass.
      ASSERT_LE(std::size_t(offset) + bytes, b.size());
      // The image: its header, 16 palette entries, 4-bit colour rows and
      // 1-bit mask rows, each row a multiple of 4 bytes.
      const std::uint32_t colourRow = (size * 4 + 31) / 32 * 4, maskRow = (size + 31) / 32 * 4;
      // Size 32 has rows of 16 and 4 bytes: 104 + 20 * 32 = 744. Size 16 has rows of 8 and 4, the
      // mask padded from 2 bytes: 104 + 12 * 16 = 296.
      EXPECT_EQ(bytes, 40 + 64 + (colourRow + maskRow) * size);
      EXPECT_EQ(Le32(b, offset), 40u);
      EXPECT_EQ(std::int32_t(Le32(b, offset + 4)), size);
      // The height in an icon image's header counts the colour rows and the mask rows together,
      // hence twice the size.
      EXPECT_EQ(std::int32_t(Le32(b, offset + 8)), 2 * size);
      EXPECT_EQ(Le16(b, offset + 14), 4);
    }
  }
}

}  // namespace
