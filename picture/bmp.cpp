// The BMP decoder. It reads the bitmaps that Windows programs write: the old
// core header and the info header with its later versions (v4, v5, and the
// ones between), 1, 2, 4 and 8 bits a pixel through a colour table, 16, 24
// and 32 bits of colour (16 and 32 also with bit fields), run-length coded
// 4- and 8-bit pictures, rows from the bottom or from the top. A picture
// file is outside input: every length, offset and colour index is checked,
// and anything that is not one of these bitmaps fails.
#include <algorithm>
#include <cstdint>

#include "picture/picture.h"
#include "platform/bytes.h"

namespace picture {

using platform::Le16;
using platform::Le32;

namespace {

enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// One colour channel of a 16- or 32-bit pixel: a run of set bits, scaled to
// 0..255 in proportion (the largest value gives 255).
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t largest = 0;  // mask >> shift

  // False for a mask whose bits are not one run.
  bool Set(std::uint32_t m) {
    mask = m;
    shift = 0;
    largest = 0;
    if (m == 0) return true;
    while (!(m & 1u)) {
      m >>= 1;
      ++shift;
    }
    largest = m;
    return (m & (m + 1)) == 0;
  }
  std::uint32_t Value(std::uint32_t pixel) const {
    if (largest == 0) return 0;
    return std::uint32_t(std::uint64_t((pixel & mask) >> shift) * 255 / largest);
  }
};

struct Layout {
  int width = 0;
  int height = 0;  // rows
  bool topDown = false;
  unsigned bits = 0;
  std::uint32_t compression = Rgb;
  std::uint32_t palette[256] = {};
  std::size_t colours = 0;  // entries of `palette`; 0 without a table
  Channel red, green, blue;
  std::size_t dataAt = 0;
};

// The headers: false when they cannot be read whole or describe no bitmap
// this decoder reads.
bool ReadLayout(const std::uint8_t* b, std::size_t size, Layout& l) {
  if (size < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const std::uint32_t dataOffset = Le32(b + 10);
  const std::uint32_t infoSize = Le32(b + 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t colourCount = 0;
  std::size_t entryBytes = 4;
  if (infoSize == 12) {  // the core header: 16-bit sizes, a table of 3-byte entries
    width = Le16(b + 18);
    height = Le16(b + 20);
    l.bits = Le16(b + 24);
    entryBytes = 3;
  } else if (infoSize >= 40 && infoSize <= size - 14) {
    width = std::int32_t(Le32(b + 18));
    height = std::int32_t(Le32(b + 22));
    l.bits = Le16(b + 28);
    l.compression = Le32(b + 30);
    colourCount = Le32(b + 46);
  } else {
    return false;
  }
  l.topDown = height < 0;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide) return false;
  l.width = int(width);
  l.height = int(height);

  switch (l.compression) {
    case Rgb:
      if (l.bits != 1 && l.bits != 2 && l.bits != 4 && l.bits != 8 && l.bits != 16 &&
          l.bits != 24 && l.bits != 32) {
        return false;
      }
      break;
    case Rle8:
    case Rle4:
      // Run-length coded bitmaps are bottom-up only.
      if (l.bits != (l.compression == Rle8 ? 8u : 4u) || l.topDown) return false;
      break;
    case BitFields:
      // The three masks follow the 40 bytes of the info header, inside the
      // later versions of it or just after the first. The 64-byte header of
      // OS/2 gives this code another meaning.
      if ((l.bits != 16 && l.bits != 32) || infoSize == 64 || size < 14 + 40 + 12) return false;
      if (!l.red.Set(Le32(b + 54)) || !l.green.Set(Le32(b + 58)) || !l.blue.Set(Le32(b + 62))) {
        return false;
      }
      break;
    default:
      return false;
  }
  if (l.compression == Rgb && l.bits == 16) {  // 5 bits each of red, green and blue
    l.red.Set(0x7C00);
    l.green.Set(0x03E0);
    l.blue.Set(0x001F);
  }

  if (l.bits <= 8) {
    // A table is as long as the header says, but never longer than the bits
    // can index.
    const std::uint32_t most = 1u << l.bits;
    l.colours = colourCount == 0 || colourCount > most ? most : colourCount;
    const std::size_t tableAt = 14 + std::size_t(infoSize);
    if ((size - tableAt) / entryBytes < l.colours) return false;
    for (std::size_t i = 0; i < l.colours; ++i) {
      const std::uint8_t* e = b + tableAt + i * entryBytes;
      l.palette[i] = std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
    }
  }

  if (dataOffset < 14 + std::uint64_t(infoSize) || dataOffset > size) return false;
  l.dataAt = dataOffset;
  return true;
}

// Uncompressed rows, each padded to a multiple of 4 bytes; all of them must
// be in the file.
bool DecodeRows(const std::uint8_t* b, std::size_t size, const Layout& l, std::uint32_t* out) {
  const std::uint64_t stride = (std::uint64_t(l.width) * l.bits + 31) / 32 * 4;
  if ((size - l.dataAt) / stride < std::uint64_t(l.height)) return false;
  const std::size_t w = std::size_t(l.width);
  for (std::size_t y = 0; y < std::size_t(l.height); ++y) {
    const std::uint8_t* from = b + l.dataAt + y * stride;
    const std::size_t row = l.topDown ? y : std::size_t(l.height) - 1 - y;
    std::uint32_t* to = out + row * w;
    switch (l.bits) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const unsigned perByte = 8 / l.bits;
        const unsigned mask = (1u << l.bits) - 1;
        for (std::size_t x = 0; x < w; ++x) {
          const unsigned shift = 8 - l.bits * (unsigned(x % perByte) + 1);
          const unsigned index = (from[x / perByte] >> shift) & mask;
          if (index >= l.colours) return false;
          to[x] = l.palette[index];
        }
        break;
      }
      case 16:
        for (std::size_t x = 0; x < w; ++x) {
          const std::uint32_t p = Le16(from + 2 * x);
          to[x] = l.red.Value(p) << 16 | l.green.Value(p) << 8 | l.blue.Value(p);
        }
        break;
      case 24:
        for (std::size_t x = 0; x < w; ++x, from += 3) {
          to[x] = std::uint32_t(from[2]) << 16 | std::uint32_t(from[1]) << 8 | from[0];
        }
        break;
      case 32:
        if (l.compression == BitFields) {
          for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t p = Le32(from + 4 * x);
            to[x] = l.red.Value(p) << 16 | l.green.Value(p) << 8 | l.blue.Value(p);
          }
        } else {
          for (std::size_t x = 0; x < w; ++x, from += 4) {
            to[x] = std::uint32_t(from[2]) << 16 | std::uint32_t(from[1]) << 8 | from[0];
          }
        }
        break;
    }
  }
  return true;
}

// Run-length coded rows, from the bottom: runs of one index (or, with 4 bits,
// of two alternating ones), literal runs padded to a 2-byte boundary, and
// escapes for the end of a row, a move right and up, and the end of the
// picture, which must come. Pixels the runs skip keep the table's first
// colour; pixels past the end of a row or above the top row are dropped.
bool DecodeRunLength(const std::uint8_t* b, std::size_t size, const Layout& l, std::uint32_t* out) {
  const bool four = l.compression == Rle4;
  const std::int64_t w = l.width;
  const std::int64_t h = l.height;
  for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) out[i] = l.palette[0];
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](unsigned index) {
    if (index >= l.colours) return false;
    if (x < w && y < h)
      out[std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)] = l.palette[index];
    ++x;
    return true;
  };
  std::size_t at = l.dataAt;
  for (;;) {
    if (size - at < 2) return false;  // the data ends before the end of the picture
    const unsigned count = b[at];
    const unsigned value = b[at + 1];
    at += 2;
    if (count > 0) {  // a run: only what lands in the picture is written
      const unsigned even = four ? value >> 4 : value;
      const unsigned odd = four ? value & 15 : value;
      if (even >= l.colours || (count > 1 && odd >= l.colours)) return false;
      if (y < h) {
        const std::int64_t end = std::min<std::int64_t>(w, x + count);
        std::uint32_t* row = out + std::size_t(h - 1 - y) * std::size_t(w);
        for (std::int64_t i = x; i < end; ++i) {
          row[i] = l.palette[(i - x) % 2 == 0 ? even : odd];
        }
      }
      x += count;
      continue;
    }
    switch (value) {
      case 0:  // the end of a row
        x = 0;
        ++y;
        break;
      case 1:  // the end of the picture
        return true;
      case 2:  // a move right and up
        if (size - at < 2) return false;
        x += b[at];
        y += b[at + 1];
        at += 2;
        break;
      default: {  // `value` indexes as they are
        const std::size_t length = four ? (value + 1) / 2 : value;
        const std::size_t padded = (length + 1) / 2 * 2;
        if (size - at < padded) return false;
        for (unsigned i = 0; i < value; ++i) {
          const unsigned byte = b[at + (four ? i / 2 : i)];
          const unsigned index = four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte;
          if (!put(index)) return false;
        }
        at += padded;
        break;
      }
    }
  }
}

}  // namespace

bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, int width, int height,
               std::uint32_t* out) {
  if (bytes == nullptr || out == nullptr) return false;
  Layout layout;
  if (!ReadLayout(bytes, size, layout) || layout.width != width || layout.height != height) {
    return false;
  }
  if (layout.compression == Rle8 || layout.compression == Rle4) {
    return DecodeRunLength(bytes, size, layout, out);
  }
  return DecodeRows(bytes, size, layout, out);
}

}  // namespace picture
