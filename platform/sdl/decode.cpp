// Picture decoding with SDL2 and SDL2_image, shared by the SDL and headless
// backends. Needs neither SDL_Init nor a display.
//
// Picture files are outside input. Before any decoder allocates, the size in
// the file's own header is read here and refused above the cap, so a header
// that claims a gigantic picture costs nothing. Every SDL surface is freed on
// every path, and no exception leaves these functions.
#include <SDL.h>
#include <SDL_image.h>  // for the types only: the library is opened when needed

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr std::int64_t kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = 16777216;

bool SizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

unsigned Le16(const std::uint8_t* p) {
  return unsigned(p[0]) | unsigned(p[1]) << 8;
}
unsigned Be16(const std::uint8_t* p) {
  return unsigned(p[0]) << 8 | unsigned(p[1]);
}
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// The size in a BMP's info header: 16-bit fields in the old 12-byte header,
// signed 32-bit ones (negative height: rows from the top) in all later ones.
bool BmpHeaderSizeAllowed(const std::uint8_t* bytes, std::size_t size) {
  if (size < 26) return false;
  const std::uint32_t headerSize = Le32(bytes + 14);
  if (headerSize == 12) return SizeAllowed(Le16(bytes + 18), Le16(bytes + 20));
  if (headerSize < 16) return false;
  const std::int64_t width = std::int32_t(Le32(bytes + 18));
  const std::int64_t height = std::int32_t(Le32(bytes + 22));
  return SizeAllowed(width, height < 0 ? -height : height);
}

// A GIF's logical screen and its first image, which is the frame we decode.
// Extension blocks before the image are skipped.
bool GifHeaderSizeAllowed(const std::uint8_t* bytes, std::size_t size) {
  if (size < 13) return false;
  const unsigned screenWidth = Le16(bytes + 6);
  const unsigned screenHeight = Le16(bytes + 8);
  // Some encoders write a zero screen size; only the frame must be non-empty.
  if (screenWidth > kMaxSide || screenHeight > kMaxSide ||
      std::int64_t(screenWidth) * screenHeight > kMaxPixels) {
    return false;
  }
  const std::uint8_t flags = bytes[10];
  std::size_t pos = 13;
  if (flags & 0x80) pos += std::size_t(3) << ((flags & 7) + 1);
  for (;;) {
    if (pos >= size) return false;
    const std::uint8_t block = bytes[pos++];
    if (block == 0x2C) {  // image descriptor: left, top, width, height, flags
      if (size - pos < 9 || !SizeAllowed(Le16(bytes + pos + 4), Le16(bytes + pos + 6))) {
        return false;
      }
      // The LZW code size follows the image's own colour table: 2 to 8.
      const std::uint8_t imageFlags = bytes[pos + 8];
      std::size_t codeSizeAt = pos + 9;
      if (imageFlags & 0x80) codeSizeAt += std::size_t(3) << ((imageFlags & 7) + 1);
      return codeSizeAt < size && bytes[codeSizeAt] >= 2 && bytes[codeSizeAt] <= 8;
    }
    if (block != 0x21) return false;  // the trailer, or not a GIF block at all
    if (++pos >= size) return false;  // extension label
    for (;;) {                        // data sub-blocks up to an empty one
      if (pos >= size) return false;
      const std::uint8_t length = bytes[pos++];
      if (length == 0) break;
      pos += length;
    }
  }
}

bool IsJpegFrameMarker(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The size in a JPEG's frame header (any SOFn marker), which comes before the
// first scan.
bool JpegHeaderSizeAllowed(const std::uint8_t* bytes, std::size_t size) {
  std::size_t pos = 2;
  for (;;) {
    if (pos >= size || bytes[pos] != 0xFF) return false;
    while (pos < size && bytes[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= size) return false;
    const std::uint8_t marker = bytes[pos++];
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return false;  // end or scan with no frame
    if (size - pos < 2) return false;
    const unsigned length = Be16(bytes + pos);
    if (length < 2) return false;
    if (IsJpegFrameMarker(marker)) {
      if (length < 7 || size - pos < 7) return false;
      return SizeAllowed(Be16(bytes + pos + 5), Be16(bytes + pos + 3));
    }
    pos += length;
  }
}

// Converts a surface of a format without a palette straight into the
// bitmap's pixels: no converted surface in between, which for the device
// picture is a second copy of its megabytes.
bool ConvertInto(SDL_Surface* surface, Bitmap& out) {
  if (SDL_ISPIXELFORMAT_INDEXED(surface->format->format) || SDL_MUSTLOCK(surface)) return false;
  try {
    Bitmap bitmap;
    bitmap.width = surface->w;
    bitmap.height = surface->h;
    bitmap.pixels.resize(std::size_t(surface->w) * std::size_t(surface->h));
    if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                          surface->pitch, SDL_PIXELFORMAT_XRGB8888, bitmap.pixels.data(),
                          surface->w * 4) != 0) {
      return false;
    }
    for (std::uint32_t& pixel : bitmap.pixels) pixel &= 0x00FFFFFFu;
    out = std::move(bitmap);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Copies a decoded surface into `out` as 0x00RRGGBB pixels. Frees `surface`.
bool TakeSurface(SDL_Surface* surface, Bitmap& out) {
  if (surface == nullptr) return false;
  bool ok = false;
  if (SizeAllowed(surface->w, surface->h) && ConvertInto(surface, out)) {
    ok = true;
  } else if (SizeAllowed(surface->w, surface->h)) {
    if (SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_XRGB8888, 0)) {
      if (SDL_LockSurface(rgb) == 0) {
        try {
          Bitmap bitmap;
          bitmap.width = rgb->w;
          bitmap.height = rgb->h;
          bitmap.pixels.resize(std::size_t(rgb->w) * std::size_t(rgb->h));
          const auto* base = static_cast<const std::uint8_t*>(rgb->pixels);
          for (int y = 0; y < rgb->h; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(base + std::size_t(y) * rgb->pitch);
            std::uint32_t* dst = bitmap.pixels.data() + std::size_t(y) * std::size_t(rgb->w);
            for (int x = 0; x < rgb->w; ++x) dst[x] = row[x] & 0x00FFFFFFu;
          }
          out = std::move(bitmap);
          ok = true;
        } catch (const std::bad_alloc&) {
          ok = false;
        }
        SDL_UnlockSurface(rgb);
      }
      SDL_FreeSurface(rgb);
    }
  }
  SDL_FreeSurface(surface);
  return ok;
}

// A GIF's first image, decoded here: SDL_image's GIF decoder writes past
// its buffers on some broken files (an LZW code size below 2, an interlaced
// picture of a few rows), and a picture file is outside input. Colours come
// from the image's own table, else the global one; an index past the table
// is black. Data that ends early leaves the rest of the picture at index 0.
bool DecodeGif(const std::uint8_t* bytes, std::size_t size, Bitmap& out) {
  if (size < 13) return false;
  std::size_t pos = 13;
  std::vector<std::uint32_t> palette;
  auto readTable = [&](std::uint8_t flags) {
    const std::size_t count = std::size_t(2) << (flags & 7);
    if (size - pos < 3 * count) return false;
    palette.resize(count);
    for (std::size_t i = 0; i < count; ++i, pos += 3) {
      palette[i] =
          std::uint32_t(bytes[pos]) << 16 | std::uint32_t(bytes[pos + 1]) << 8 | bytes[pos + 2];
    }
    return true;
  };
  if ((bytes[10] & 0x80) && !readTable(bytes[10])) return false;
  for (;;) {  // extensions up to the first image
    if (pos >= size) return false;
    const std::uint8_t block = bytes[pos++];
    if (block == 0x2C) break;
    if (block != 0x21 || ++pos >= size) return false;
    for (;;) {
      if (pos >= size) return false;
      const std::size_t length = bytes[pos++];
      if (length == 0) break;
      if (size - pos < length) return false;
      pos += length;
    }
  }
  if (size - pos < 9) return false;
  const int width = int(Le16(bytes + pos + 4));
  const int height = int(Le16(bytes + pos + 6));
  const std::uint8_t flags = bytes[pos + 8];
  pos += 9;
  if (!SizeAllowed(width, height)) return false;
  if ((flags & 0x80) && !readTable(flags)) return false;
  if (pos >= size) return false;
  const int minimum = bytes[pos++];
  if (minimum < 2 || minimum > 8) return false;

  try {
    std::vector<std::uint8_t> data;  // the LZW codes, out of their sub-blocks
    while (pos < size) {
      const std::size_t claimed = bytes[pos++];
      const std::size_t length = std::min<std::size_t>(claimed, size - pos);
      if (length == 0) break;
      data.insert(data.end(), bytes + pos, bytes + pos + length);
      pos += length;
    }

    const std::size_t total = std::size_t(width) * std::size_t(height);
    std::vector<std::uint8_t> indexes(total, 0);
    std::uint16_t prefix[4096];
    std::uint8_t suffix[4096];
    std::uint8_t stack[4097];
    const int clear = 1 << minimum;
    int codeSize = minimum + 1;
    int next = clear + 2;
    int previous = -1;
    std::uint8_t first = 0;
    std::size_t written = 0;
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::size_t at = 0;
    while (written < total) {
      while (bitCount < codeSize && at < data.size()) {
        bits |= std::uint32_t(data[at++]) << bitCount;
        bitCount += 8;
      }
      if (bitCount < codeSize) break;  // the data ends
      const int code = int(bits & ((1u << codeSize) - 1));
      bits >>= codeSize;
      bitCount -= codeSize;
      if (code == clear) {
        codeSize = minimum + 1;
        next = clear + 2;
        previous = -1;
        continue;
      }
      if (code == clear + 1) break;  // the end code
      std::size_t depth = 0;
      int walk = code;
      if (previous < 0) {
        if (code > clear) break;  // a string before any was made
      } else if (code > next || (code == next && next >= 4096)) {
        break;  // a code not made yet: broken data
      } else if (code == next) {
        stack[depth++] = first;  // the previous string and its first byte
        walk = previous;
      }
      while (walk >= clear && depth < 4096) {
        stack[depth++] = suffix[walk];
        walk = prefix[walk];
      }
      if (walk >= clear) break;  // a loop in broken data
      stack[depth++] = std::uint8_t(walk);
      first = std::uint8_t(walk);
      while (depth > 0 && written < total) indexes[written++] = stack[--depth];
      if (previous >= 0 && next < 4096) {
        prefix[next] = std::uint16_t(previous);
        suffix[next] = first;
        ++next;
        if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
      }
      previous = code;
    }
    if (written == 0) return false;

    // Rows in the order the data holds them: interlaced pictures in four
    // passes (every 8th row from 0, every 8th from 4, every 4th from 2,
    // every 2nd from 1).
    std::vector<int> rows;
    rows.reserve(std::size_t(height));
    if (flags & 0x40) {
      for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < height; y += step) rows.push_back(y);
      }
    } else {
      for (int y = 0; y < height; ++y) rows.push_back(y);
    }
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.assign(total, 0);
    for (std::size_t i = 0; i < total; ++i) {
      const std::size_t y = std::size_t(rows[i / std::size_t(width)]);
      const std::uint8_t index = indexes[i];
      bitmap.pixels[y * std::size_t(width) + i % std::size_t(width)] =
          index < palette.size() ? palette[index] : 0;
    }
    out = std::move(bitmap);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

SDL_RWops* OpenBytes(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0 || size > std::size_t(INT32_MAX)) return nullptr;
  return SDL_RWFromConstMem(bytes, int(size));
}

// The BMP that nearly every picture is (24 or 32 bits a pixel, no
// compression, all its rows in the file), converted straight from the file's
// bytes: no surface of SDL's in between, which for the device picture is
// megabytes more to allocate and copy. False, with `out` untouched, for
// every other BMP: SDL decodes those.
bool DecodePlainBmp(const std::uint8_t* bytes, std::size_t size, Bitmap& out) {
  if (size < 54) return false;
  const std::uint32_t dataOffset = Le32(bytes + 10);
  const std::uint32_t infoSize = Le32(bytes + 14);
  const std::int64_t width = std::int32_t(Le32(bytes + 18));
  const std::int64_t height = std::int32_t(Le32(bytes + 22));  // negative: rows from the top
  const unsigned bits = Le16(bytes + 28);
  if (infoSize < 40 || Le16(bytes + 26) != 1 || (bits != 24 && bits != 32) ||
      Le32(bytes + 30) != 0) {
    return false;
  }
  const std::int64_t rows = height < 0 ? -height : height;
  if (!SizeAllowed(width, rows)) return false;
  const std::size_t pixelBytes = bits / 8;
  const std::size_t stride = (std::size_t(width) * pixelBytes + 3) / 4 * 4;
  if (dataOffset < 14 + std::uint64_t(infoSize) || dataOffset > size ||
      (size - dataOffset) / stride < std::size_t(rows)) {
    return false;
  }
  try {
    Bitmap bitmap;
    bitmap.width = int(width);
    bitmap.height = int(rows);
    bitmap.pixels.resize(std::size_t(width) * std::size_t(rows));
    for (std::size_t y = 0; y < std::size_t(rows); ++y) {
      const std::size_t fileRow = height < 0 ? y : std::size_t(rows) - 1 - y;
      const std::uint8_t* from = bytes + dataOffset + fileRow * stride;
      std::uint32_t* to = bitmap.pixels.data() + y * std::size_t(width);
      for (std::size_t x = 0; x < std::size_t(width); ++x, from += pixelBytes) {
        to[x] = std::uint32_t(from[2]) << 16 | std::uint32_t(from[1]) << 8 | from[0];
      }
    }
    out = std::move(bitmap);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, Bitmap& out) {
  if (bytes == nullptr || size < 2 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  if (!BmpHeaderSizeAllowed(bytes, size)) return false;
  if (DecodePlainBmp(bytes, size, out)) return true;
  SDL_RWops* src = OpenBytes(bytes, size);
  if (src == nullptr) return false;
  return TakeSurface(SDL_LoadBMP_RW(src, 1), out);
}

namespace {

using LoadJpeg = decltype(&IMG_LoadJPG_RW);

// SDL2_image's JPEG decoder, opened on first use: the game's own pictures
// are BMP files, so a game that never meets a JPEG never loads the library
// and the nine libraries it brings along. Null when it cannot be had (a
// JPEG then decodes to nothing, as a broken one would).
LoadJpeg JpegLoader() {
  static LoadJpeg load = nullptr;
  static std::once_flag opened;
  // Opening and IMG_Init keep unlocked state; decoding may run on several
  // threads.
  std::call_once(opened, [] {
    void* library = SDL_LoadObject("libSDL2_image-2.0.so.0");
    if (library == nullptr) return;
    const auto init = reinterpret_cast<decltype(&IMG_Init)>(SDL_LoadFunction(library, "IMG_Init"));
    const auto loadJpeg = reinterpret_cast<LoadJpeg>(SDL_LoadFunction(library, "IMG_LoadJPG_RW"));
    if (init == nullptr || loadJpeg == nullptr) return;
    init(IMG_INIT_JPG);
    load = loadJpeg;
  });
  return load;
}

}  // namespace

bool DecodePicture(const std::uint8_t* bytes, std::size_t size, Bitmap& out) {
  if (bytes == nullptr || size < 3) return false;
  const bool jpeg = bytes[0] == 0xFF && bytes[1] == 0xD8;
  const bool gif = bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F';
  if (jpeg ? !JpegHeaderSizeAllowed(bytes, size) : !gif || !GifHeaderSizeAllowed(bytes, size)) {
    return false;
  }
  if (gif) return DecodeGif(bytes, size, out);  // the first frame at its own size
  SDL_RWops* src = OpenBytes(bytes, size);
  if (src == nullptr) return false;
  const LoadJpeg load = JpegLoader();
  SDL_Surface* surface = load ? load(src) : nullptr;
  SDL_RWclose(src);
  return TakeSurface(surface, out);
}

}  // namespace platform
