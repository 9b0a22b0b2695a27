// Reads the pocket screen out of the page's canvas, as the real-window tests
// read it out of a screenshot, and tells the browser tests the keys of a
// shortest route.
//
//   canvas_text CANVAS.ppm [X,Y ...]   the four text rows ('?' for a cell that
//                                      shows no glyph), the view area as codes,
//                                      then "dot X,Y = 1|0|-1" for each dot
//   canvas_text --route STAGE          the virtual-key codes of a shortest
//                                      route through the stage, one a line
//
// CANVAS.ppm is the client area (binary PPM, as the test wrote it from
// getImageData). The glyph pictures are read from res/chr in the current
// folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "game/game.h"
#include "picture/picture.h"
#include "tests/support/routes.h"
#include "tests/support/screen_reader.h"

namespace {

using Shown = std::remove_cv_t<std::remove_reference_t<decltype(*screen_reader::Glyph(0))>>;

// A binary PPM (P6, 255) as 0x00RRGGBB pixels.
bool ReadPpm(const char* path, Shown& out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (!in || magic != "P6" || maximum != 255 || width <= 0 || height <= 0 || width > 16384 ||
      height > 16384) {
    return false;
  }
  std::vector<unsigned char> bytes(std::size_t(width) * height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!in) return false;
  out.width = width;
  out.height = height;
  out.pixels.resize(std::size_t(width) * height);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    out.pixels[i] =
        (std::uint32_t(bytes[3 * i]) << 16) | (bytes[3 * i + 1] << 8) | bytes[3 * i + 2];
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--route") == 0) {
    game::FillDataList();
    for (const routes::Key& key : routes::ShortestKeys(std::atoi(argv[2]))) {
      std::printf("%d\n", key.vk);
    }
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CANVAS.ppm [X,Y ...] | --route STAGE\n", argv[0]);
    return 2;
  }
  screen_reader::LoadGlyphPictures();
  Shown shown;
  if (!ReadPpm(argv[1], shown)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  screen_reader::PrintScreen(shown, argv + 2, argc - 2);
  return 0;
}
