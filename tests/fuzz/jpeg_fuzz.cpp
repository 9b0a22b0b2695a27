// A backend's JPEG decoder behind the core's probe, on any bytes: it fails or
// fills the picture the header gave, and touches no memory outside it (the
// sanitizers of the fuzz build watch). Built twice, with the SDL backend's
// decoder (SDL2_image) and with stb_image's (the headless and browser
// backends'), faster than the whole load of the picture target, whose corpus
// both share.
#include <cstdint>

#include "picture/picture.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const picture::PictureHeader header = picture::ProbePicture(data, size);
  if (header.kind != picture::PictureKind::Jpeg || !header.decodable) return 0;
  host::Pixels pixels(std::size_t(header.width) * std::size_t(header.height));
  platform::DecodeJpeg(data, size, header.width, header.height, pixels.data());
  return 0;
}
