// JPEG pictures in the browser build, until the project's own decoder
// library is linked here: every JPEG fails cleanly and its slot stays empty.
#include "platform/platform.h"

namespace platform {

bool DecodeJpeg(const std::uint8_t*, std::size_t, int, int, std::uint32_t*) {
  return false;
}

}  // namespace platform
