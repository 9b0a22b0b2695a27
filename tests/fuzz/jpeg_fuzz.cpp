// A backend's JPEG decoder behind the core's probe, on any bytes: it fails or
// fills exactly the picture the header gave, with the top byte of every
// pixel 0. Built twice, with the SDL backend's decoder (SDL2_image) and with
// the headless backend's (libjpeg-turbo), faster than the whole load of the
// picture target, whose corpus both share.
#include <cstdint>

#include "picture/picture.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const picture::PictureHeader header = picture::ProbePicture(data, size);
  if (header.kind != picture::PictureKind::Jpeg || !header.decodable) return 0;
  host::Pixels pixels(std::size_t(header.width) * std::size_t(header.height));
  if (platform::DecodeJpeg(data, size, header.width, header.height, pixels.data())) {
    for (const std::uint32_t p : pixels) FUZZ_CHECK((p >> 24) == 0);
  }
  return 0;
}
