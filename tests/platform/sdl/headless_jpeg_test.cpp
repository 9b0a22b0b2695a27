// The headless backend's JPEG decoder (libjpeg-turbo) against SDL2_image, the
// Linux program's decoder: the tests of whole games see exactly the
// program's pixels. JPEGs of every kind the encoder makes (colour and grey,
// subsampled at odd sizes, progressive, restart markers, CMYK) and the seed
// pictures of the fuzz corpus decode to the same pixels with both. And the
// library's fatal errors and its memory stay inside the decode.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/pixels.h"
#include "platform/platform.h"
#include "tests/support/sdl_pixels.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Colours { Rgb, Grey, Cmyk };

struct Kind {
  const char* name;
  int width, height;
  Colours colours;
  bool progressive;
  int restartRows;
  bool subsampled;  // 4:2:0 chroma; otherwise every component at full size
};

// A JPEG of `k` made by libjpeg's encoder, of a pattern with edges and
// gradients that upsampling and rounding show.
Bytes Encode(const Kind& k) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = JDIMENSION(k.width);
  info.image_height = JDIMENSION(k.height);
  info.input_components = k.colours == Colours::Grey ? 1 : k.colours == Colours::Cmyk ? 4 : 3;
  info.in_color_space = k.colours == Colours::Grey   ? JCS_GRAYSCALE
                        : k.colours == Colours::Cmyk ? JCS_CMYK
                                                     : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 75, TRUE);
  if (k.progressive) jpeg_simple_progression(&info);
  info.restart_in_rows = k.restartRows;
  if (!k.subsampled) {
    for (int c = 0; c < info.num_components; ++c) {
      info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(std::size_t(k.width) * std::size_t(info.input_components));
  for (int y = 0; y < k.height; ++y) {
    for (int x = 0; x < k.width; ++x) {
      for (int c = 0; c < info.input_components; ++c) {
        const int v = ((x * 255) / k.width + c * 85 + ((x / 3 + y / 2) % 2) * 90 + y * 7) % 256;
        row[std::size_t(x) * std::size_t(info.input_components) + std::size_t(c)] = JSAMPLE(v);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(memory, memory + size);
  std::free(memory);
  return out;
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both decoders on `file`: the same size and every pixel the same.
void ExpectSamePixels(const Bytes& file, const std::string& name) {
  platform::Bitmap sdl;
  SDL_RWops* source = SDL_RWFromConstMem(file.data(), int(file.size()));
  SDL_Surface* surface = IMG_LoadJPG_RW(source);  // leaves `source` open
  SDL_RWclose(source);
  ASSERT_TRUE(fixtures::TakeSdlPixels(surface, sdl)) << name << ": " << IMG_GetError();
  std::vector<std::uint32_t> headless(std::size_t(sdl.width) * std::size_t(sdl.height));
  ASSERT_TRUE(
      platform::DecodeJpeg(file.data(), file.size(), sdl.width, sdl.height, headless.data()))
      << name;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < headless.size(); ++i) differing += headless[i] != sdl.pixels[i];
  EXPECT_EQ(differing, 0u) << name << ": " << differing << " of " << headless.size()
                           << " pixels differ";
}

TEST(HeadlessJpeg, DecodesEveryKindAsSdlImageDoes) {
  const Kind kinds[] = {
      {"colour", 40, 24, Colours::Rgb, false, 0, false},
      {"colour 4:2:0, odd size", 37, 23, Colours::Rgb, false, 0, true},
      {"grey", 19, 13, Colours::Grey, false, 0, false},
      {"progressive 4:2:0", 33, 17, Colours::Rgb, true, 0, true},
      {"progressive grey", 16, 16, Colours::Grey, true, 0, false},
      {"restart markers", 24, 40, Colours::Rgb, false, 1, true},
      {"cmyk", 21, 11, Colours::Cmyk, false, 0, false},
      {"one pixel", 1, 1, Colours::Rgb, false, 0, true},
  };
  for (const Kind& k : kinds) ExpectSamePixels(Encode(k), k.name);
}

TEST(HeadlessJpeg, DecodesTheFuzzSeedsAsSdlImageDoes) {
  const std::filesystem::path seeds =
      std::filesystem::path(GLIMTOR_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "picture";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("jpeg_", 0) != 0) continue;
    ExpectSamePixels(ReadFile(entry.path()), name);
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

// A fatal error of the library (it would end the process by default) is a
// failure of the decode, and the next decode works.
TEST(HeadlessJpeg, ALibraryErrorIsAFailedDecode) {
  Bytes noComponents = Encode({"grey", 8, 8, Colours::Grey, false, 0, false});
  for (std::size_t i = 0; i + 9 < noComponents.size(); ++i) {
    if (noComponents[i] == 0xFF && noComponents[i + 1] == 0xC0) noComponents[i + 9] = 0;
  }
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"no frame, only the end", {0xFF, 0xD8, 0xFF, 0xD9}},
      {"a frame of no components", noComponents},
      {"junk after the signature", {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
  };
  std::vector<std::uint32_t> pixels(8 * 8);
  for (const auto& c : cases) {
    EXPECT_FALSE(platform::DecodeJpeg(c.file.data(), c.file.size(), 8, 8, pixels.data())) << c.name;
  }
  const Bytes good = Encode({"grey", 8, 8, Colours::Grey, false, 0, false});
  EXPECT_TRUE(platform::DecodeJpeg(good.data(), good.size(), 8, 8, pixels.data()));
}

// A progressive picture keeps every coefficient until its last scan: one
// claiming 8192 x 8192 pixels of four components would take 512 MiB. The
// decoder refuses it before taking that memory (the core's caps never ask
// for such a size; this is the decoder's own bound).
TEST(HeadlessJpeg, AProgressivePictureBeyondTheMemoryCapFails) {
  Bytes file = Encode({"cmyk", 16, 16, Colours::Cmyk, true, 0, false});
  bool patched = false;
  for (std::size_t i = 0; i + 8 < file.size() && !patched; ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC2) {  // the progressive frame: height, width
      file[i + 5] = 0x20, file[i + 6] = 0x00, file[i + 7] = 0x20, file[i + 8] = 0x00;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  // Pages that are never written cost nothing.
  platform::Pixels pixels(std::size_t(8192) * 8192);
  EXPECT_FALSE(platform::DecodeJpeg(file.data(), file.size(), 8192, 8192, pixels.data()));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (IMG_Init(IMG_INIT_JPG) == 0) {
    std::fprintf(stderr, "SDL2_image has no JPEG decoder: %s\n", IMG_GetError());
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  IMG_Quit();
  return result;
}
