// The headless backend's JPEG decoder: libjpeg-turbo, the library that
// SDL2_image decodes with, so the tests see the pixels of the Linux program.
//
// A JPEG file is outside input. The library reports a fatal error through
// its error_exit, which would end the process: here it jumps back to the
// decode's start, where jpeg_destroy_decompress frees whatever the library
// took. Nothing of ours with a destructor lives between the jump and its
// target, and the rows are the library's own memory. Its warnings (data it
// decodes past, as SDL2_image does) are not printed, and the memory it may
// take for a progressive picture is capped.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h wants size_t and FILE declared before it

#include <jpeglib.h>

#include "platform/platform.h"

namespace platform::headless {

namespace {

// The coefficients of a progressive picture at the core's size cap (16 Mi
// pixels, four components of 2-byte coefficients) and room to spare: the
// most the library may hold besides the rows.
constexpr long MaxDecoderBytes = 160L << 20;

struct ErrorManager {
  jpeg_error_mgr library;  // first: the library's pointer is to this
  std::jmp_buf failed;
};

[[noreturn]] void Fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->failed, 1);
}

void Quiet(j_common_ptr) {}

// One decoded row of `samples` into 0x00RRGGBB pixels. A CMYK picture (and
// YCCK, which the library turns into CMYK) comes as SDL2_image hands it to
// the Linux program: its four bytes C, M, Y, K read as one pixel of a 32-bit
// surface, of which the program keeps Y as red, M as green and C as blue.
void PackRow(const JSAMPLE* samples, J_COLOR_SPACE space, int width, std::uint32_t* out) {
  for (int x = 0; x < width; ++x) {
    if (space == JCS_CMYK) {
      const JSAMPLE* p = samples + 4 * x;
      out[x] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    } else {
      const JSAMPLE* p = samples + 3 * x;
      out[x] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  }
}

bool Decode(const std::uint8_t* bytes, std::size_t size, int width, int height,
            std::uint32_t* out) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = Fail;
  errors.library.output_message = Quiet;
  if (setjmp(errors.failed) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = MaxDecoderBytes;
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != JDIMENSION(width) ||
      info.image_height != JDIMENSION(height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width != JDIMENSION(width) || info.output_height != JDIMENSION(height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  JSAMPARRAY row =
      (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                info.output_width * JDIMENSION(info.output_components), 1);
  while (info.output_scanline < info.output_height) {
    const JDIMENSION y = info.output_scanline;
    if (jpeg_read_scanlines(&info, row, 1) != 1) break;
    PackRow(row[0], info.out_color_space, width, out + std::size_t(y) * std::size_t(width));
  }
  const bool whole = info.output_scanline == info.output_height;
  if (whole) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return whole;
}

}  // namespace

}  // namespace platform::headless

namespace platform {

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, int width, int height,
                std::uint32_t* out) {
  if (bytes == nullptr || out == nullptr || size < 2 || width <= 0 || height <= 0) return false;
  return headless::Decode(bytes, size, width, height, out);
}

}  // namespace platform
