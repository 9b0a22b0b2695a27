// The file writers, read back with the same library the game's SDL backend
// uses, on pictures whose rows need padding; and the generator itself, which
// must stop the build without leaving outputs behind when a source is wrong.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/beeps.h"
#include "tools/image.h"

namespace {

using namespace assets;

// A picture whose every pixel differs, so a shifted row shows.
Image Pattern(int width, int height) {
  // The third argument is the starting fill, and the loops below then set each pixel.
  Image image(width, height, {});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red tells the column and green the row; neither is 0 at the sizes used here, so padding
      // bytes read as pixels would show. Pixel (2, 1) is (81, 52, 25).
      image.At(x, y) = {std::uint8_t(40 * x + 1), std::uint8_t(50 * y + 2),
                        std::uint8_t(7 * x + 11 * y)};
    }
  }
  return image;
}

Rgb PixelOf(SDL_Surface* surface, int x, int y) {
  // Starts at zero because a pixel may fill fewer than the four bytes.
  Uint32 value = 0;
  // Rows are stepped by pitch, not by width times pixel size, since SDL may pad the rows of a
  // surface.
  const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                  x * surface->format->BytesPerPixel;
  std::memcpy(&value, p, surface->format->BytesPerPixel);
  Rgb c;
  // Resolves a palette index as well as direct colour through the surface's format, so one helper
  // serves both the BMP and the PNG test.
  SDL_GetRGB(value, surface->format, &c.r, &c.g, &c.b);
  return c;
}

void ExpectSame(SDL_Surface* surface, const Image& image) {
  // A failed ASSERT returns from this helper only, which keeps a null surface from being read
  // below; the calling test goes on.
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  ASSERT_EQ(surface->w, image.width);
  ASSERT_EQ(surface->h, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      EXPECT_EQ(PixelOf(surface, x, y), image.At(x, y)) << "pixel " << x << ", " << y;
    }
  }
  // The helper takes over the surface, so callers pass a freshly loaded one and do not free it.
  SDL_FreeSurface(surface);
}

TEST(BmpWriter, RowsOfEveryWidthReadBackInPlace) {
  // 3 bytes a pixel: widths 1 to 4 need 1, 2, 3 and 0 bytes of padding.
  for (int width = 1; width <= 4; ++width) {
    SCOPED_TRACE(width);
    // Three rows, so that wrong padding after one row shifts the ones stored after it.
    const Image image = Pattern(width, 3);
    const auto bytes = EncodeBmp(image);
    // SDL reads straight from the vector's memory, so `bytes` must outlive the load; the 1 makes
    // SDL close the stream itself.
    ExpectSame(SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1), image);
  }
}

TEST(PngWriter, PaletteRowsOfOddWidthReadBackInPlace) {
  // Two 4-bit pixels share a byte: an odd width leaves half a byte over.
  IndexedImage image{3, 2, {{10, 20, 30}, {200, 100, 0}, {0, 0, 255}}, {0, 1, 2, 2, 1, 0}};
  const auto bytes = EncodePng(image);
  Image expected(3, 2, {});
  // Index i is the same pixel in both pictures, counted row by row: i = 3 is (0, 1), whose index 2
  // gives blue.
  for (int i = 0; i < 6; ++i) expected.pixels[i] = image.palette[image.indices[i]];
  ExpectSame(IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1), expected);
}

TEST(WavWriter, BeepPlaysForItsLengthAndEndsInSilence) {
  const BeepTone beep{"beep0", 1000, 75, 2, 10, 0.5, 3};
  const auto samples = SynthesiseBeep(beep, 22050);
  ASSERT_EQ(samples.size(), 1654u);  // 75 ms at 22050 Hz, rounded
  // The attack's gain is 0 at sample 0, and the release's gain is 0 at the last sample.
  EXPECT_EQ(samples.front(), 0);
  EXPECT_EQ(samples.back(), 0);
  int peak = 0;
  for (auto s : samples) peak = std::max(peak, std::abs(int(s)));
  // Samples are scaled by their own peak, so the loudest lands next to 16383.5; the tolerance
  // covers rounding.
  EXPECT_NEAR(peak, 0.5 * 32767, 2);

  const auto bytes = EncodeWav(samples, 22050);
  SDL_AudioSpec format;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1, &format, &buffer,
                           &length),
            nullptr)
      << SDL_GetError();
  EXPECT_EQ(format.freq, 22050);
  EXPECT_EQ(format.channels, 1);
  EXPECT_EQ(format.format, AUDIO_S16LSB);
  ASSERT_EQ(length, samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // WAV data is low byte first, and the cast brings the sign back: FF FF is 65535, which becomes
    // -1. ASSERT stops at the first wrong sample instead of reporting each one after it.
    ASSERT_EQ(std::int16_t(buffer[2 * i] | (buffer[2 * i + 1] << 8)), samples[i]) << "sample " << i;
  }
  SDL_FreeWAV(buffer);
}

// Gives each test an empty folder of its own and removes it afterwards. The process id and the
// test's name are both in the folder's name, so tests running at the same time do not share files.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("glimtor_tools_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left under the same name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next step reads it. Binary mode keeps line ends as given.
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::filesystem::path dir;
};

TEST_F(Scratch, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
  // Nothing in the test makes "sub", so the writer has to create it.
  const std::string path = (dir / "sub" / "out.bin").string();
  WriteFileAtomically(path, {1, 2, 3});
  // The second content is shorter on purpose: a size of 2 shows that nothing of the first three
  // bytes remains.
  WriteFileAtomically(path, {4, 5});
  EXPECT_EQ(std::filesystem::file_size(path), 2u);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "sub")) {
    (void)entry;
    ++files;
  }
  // A temporary file left beside the result would make this 2.
  EXPECT_EQ(files, 1);
  // "plain" is a file, so it cannot serve as the folder of the next path and the write must fail.
  Write("plain", "x");
  EXPECT_THROW(WriteFileAtomically((dir / "plain" / "out.bin").string(), {1}), SourceError);
}

// Runs the generator; returns its exit code and puts what it printed into `output`.
int RunGenerator(const std::string& arguments, const std::filesystem::path& output) {
  // The shell does the redirecting: each run overwrites the log, and error output joins it.
  const std::string command =
      std::string(GENERATE_ASSETS_PATH) + " " + arguments + " >" + output.string() + " 2>&1";
  const int status = std::system(command.c_str());
  // The exit code means something only after a normal exit; a generator killed by a signal gives
  // -1, which matches none of the expected codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Scratch, BadSourceStopsTheGeneratorWithItsLineAndWritesNothing) {
  // Only the third line is wrong: its volume of 5 is above the limit of 1.
  Write("beeps.txt",
        "rate 44100\n"
        "beep0 frequency=2000 length=70 attack=2 release=10 volume=0.5 harmonics=3\n"
        "beep1 frequency=1000 length=90 attack=2 release=10 volume=5 harmonics=3\n");
  const auto log = dir / "log.txt";
  const auto out = dir / "sound";
  EXPECT_EQ(RunGenerator("beeps " + (dir / "beeps.txt").string() + " " + out.string(), log), 1);
  EXPECT_NE(ReadText(log).find("beeps.txt:3: volume must lie"), std::string::npos) << ReadText(log);
  // The line of beep0 is good, so its file would be here if sounds were written before the whole
  // source had been checked.
  EXPECT_FALSE(std::filesystem::exists(out / "beep0.wav"));

  EXPECT_EQ(RunGenerator("glyphs " + (dir / "missing.txt").string() + " x " + out.string(), log),
            1);
  EXPECT_NE(ReadText(log).find("missing.txt: cannot be read"), std::string::npos) << ReadText(log);
  // Exit code 2 sets a wrong command line apart from a bad source, which gives 1.
  EXPECT_EQ(RunGenerator("nonsense", log), 2) << "a wrong command line prints the usage";
}

}  // namespace
