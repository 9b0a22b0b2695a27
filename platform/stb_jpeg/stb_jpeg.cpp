// JPEG decoding with stb_image, built here with its JPEG decoder only: the
// backend's DecodeJpeg for the headless backend and the browser's.
//
// The core has read the picture's size from the file's header and checked
// it against its caps before it calls this; the decoder's own header is
// read first too, and a picture of another size is refused before any
// pixels are decoded. The header is Debian's with the checks its later
// versions added for corrupt data (see CMakeLists.txt).
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS    // no shared state between decoding threads
#define STBI_MAX_DIMENSIONS 65535  // a JPEG's sides are 16-bit numbers
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace platform {

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, int width, int height,
                std::uint32_t* out) {
  if (bytes == nullptr || out == nullptr || size < 2 || size > std::size_t(INT_MAX) || width <= 0 ||
      height <= 0) {
    return false;
  }
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels) || w != width || h != height) {
    return false;
  }
  stbi_uc* rgb = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 3);
  if (rgb == nullptr) return false;
  const bool ok = w == width && h == height;
  if (ok) {
    const std::size_t count = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < count; ++i) {
      const stbi_uc* p = rgb + 3 * i;
      out[i] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  }
  stbi_image_free(rgb);
  return ok;
}

}  // namespace platform
