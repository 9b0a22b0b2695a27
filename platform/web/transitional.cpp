// Transitional, while the core does not decode BMP and GIF itself yet: plain
// 24- and 32-bit BMPs (every picture of the game's own) from the file's
// bytes; everything else fails cleanly and leaves its slot empty.
#include <cstdint>
#include <new>

#include "platform/platform.h"

namespace platform {

namespace {

// Assembles header fields byte by byte, so they need no alignment and do not depend on the host's
// byte order. DecodeBmp checks every field read this way before it touches a pixel, then builds
// the picture in a local bitmap.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

}  // namespace

bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, host::Bitmap& out) {
  if (bytes == nullptr || size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const std::uint32_t dataOffset = Le32(bytes + 10);
  const std::uint32_t infoSize = Le32(bytes + 14);
  const std::int64_t width = std::int32_t(Le32(bytes + 18));
  // A negative height marks rows stored top to bottom; 64 bits let even the smallest 32-bit value
  // be negated below.
  const std::int64_t height = std::int32_t(Le32(bytes + 22));
  const unsigned planes = bytes[26] | bytes[27] << 8;
  const unsigned bits = bytes[28] | bytes[29] << 8;
  if (infoSize < 40 || planes != 1 || (bits != 24 && bits != 32) || Le32(bytes + 30) != 0) {
    return false;
  }
  const std::int64_t rows = height < 0 ? -height : height;
  if (width <= 0 || rows <= 0 || width > 16384 || rows > 16384) return false;
  const std::size_t pixelBytes = bits / 8;
  // File rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, so the
  // stride is 16.
  const std::size_t stride = (std::size_t(width) * pixelBytes + 3) / 4 * 4;
  // Compared in 64 bits so a huge infoSize cannot wrap; dividing the remaining bytes by the stride
  // avoids overflow in rows * stride.
  if (dataOffset < 14 + std::uint64_t(infoSize) || dataOffset > size ||
      (size - dataOffset) / stride < std::size_t(rows)) {
    return false;
  }
  try {
    host::Bitmap bitmap;
    bitmap.width = int(width);
    bitmap.height = int(rows);
    bitmap.pixels.resize(std::size_t(width) * std::size_t(rows));
    for (std::size_t y = 0; y < std::size_t(rows); ++y) {
      // With 3 rows stored bottom-up, y = 0 reads file row 2.
      const std::size_t fileRow = height < 0 ? y : std::size_t(rows) - 1 - y;
      const std::uint8_t* from = bytes + dataOffset + fileRow * stride;
      std::uint32_t* to = bitmap.pixels.data() + y * std::size_t(width);
      for (std::size_t x = 0; x < std::size_t(width); ++x, from += pixelBytes) {
        to[x] = std::uint32_t(from[2]) << 16 | std::uint32_t(from[1]) << 8 | from[0];
      }
    }
    // `out` changes only here, so a failed decode leaves it untouched.
    out = std::move(bitmap);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool DecodePicture(const std::uint8_t*, std::size_t, host::Bitmap&) {
  return false;
}

}  // namespace platform
