// Writes the JPEG seeds of the picture fuzz target into corpus/picture/:
// baseline colour and grey, progressive, restart markers, and subsampled
// colour. Not part of the build; made by hand when the seeds change:
//   c++ -std=c++20 tests/fuzz/jpeg_seeds.cpp -ljpeg -o /tmp/jpeg_seeds
//   /tmp/jpeg_seeds tests/fuzz/corpus/picture
#include <jpeglib.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Write(const std::string& path, int width, int height, bool grey, bool progressive,
           int restartRows, bool subsampled) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 50, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  info.restart_in_rows = restartRows;
  if (!grey && !subsampled) {
    for (int c = 0; c < 3; ++c)
      info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(std::size_t(width) * std::size_t(info.input_components));
  for (int y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = JSAMPLE((i * 37 + std::size_t(y) * 91) % 256);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  Write(folder + "/jpeg_baseline_colour.g_", 9, 7, false, false, 0, false);
  Write(folder + "/jpeg_grey.g_", 8, 8, true, false, 0, false);
  Write(folder + "/jpeg_progressive.g_", 17, 9, false, true, 0, true);
  Write(folder + "/jpeg_restart_markers.g_", 16, 24, false, false, 1, true);
  Write(folder + "/jpeg_subsampled.g_", 18, 18, false, false, 0, true);
  return 0;
}
