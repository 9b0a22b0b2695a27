// Picture decoding with SDL2 and SDL2_image, shared by the SDL and headless
// backends. Needs neither SDL_Init nor a display.
//
// Picture files are outside input. Before any decoder allocates, the size in
// the file's own header is read here and refused above the cap, so a header
// that claims a gigantic picture costs nothing. Every SDL surface is freed on
// every path, and no exception leaves these functions.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <mutex>
#include <new>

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
    if (block == 0x2C) {  // image descriptor: left, top, width, height
      if (size - pos < 8) return false;
      return SizeAllowed(Le16(bytes + pos + 4), Le16(bytes + pos + 6));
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

// Copies a decoded surface into `out` as 0x00RRGGBB pixels. Frees `surface`.
bool TakeSurface(SDL_Surface* surface, Bitmap& out) {
  if (surface == nullptr) return false;
  bool ok = false;
  if (SizeAllowed(surface->w, surface->h)) {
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

SDL_RWops* OpenBytes(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0 || size > std::size_t(INT32_MAX)) return nullptr;
  return SDL_RWFromConstMem(bytes, int(size));
}

}  // namespace

bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, Bitmap& out) {
  if (bytes == nullptr || size < 2 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  if (!BmpHeaderSizeAllowed(bytes, size)) return false;
  SDL_RWops* src = OpenBytes(bytes, size);
  if (src == nullptr) return false;
  return TakeSurface(SDL_LoadBMP_RW(src, 1), out);
}

bool DecodePicture(const std::uint8_t* bytes, std::size_t size, Bitmap& out) {
  if (bytes == nullptr || size < 3) return false;
  const bool jpeg = bytes[0] == 0xFF && bytes[1] == 0xD8;
  const bool gif = bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F';
  if (jpeg ? !JpegHeaderSizeAllowed(bytes, size) : !gif || !GifHeaderSizeAllowed(bytes, size)) {
    return false;
  }
  SDL_RWops* src = OpenBytes(bytes, size);
  if (src == nullptr) return false;
  SDL_Surface* surface = nullptr;
  if (jpeg) {
    // IMG_Init keeps unlocked state; decoding may run on several threads.
    static std::once_flag jpegReady;
    std::call_once(jpegReady, [] { IMG_Init(IMG_INIT_JPG); });
    surface = IMG_LoadJPG_RW(src);
  } else {
    // The GIF loader returns the first frame at that frame's size.
    surface = IMG_LoadGIF_RW(src);
  }
  SDL_RWclose(src);
  return TakeSurface(surface, out);
}

}  // namespace platform
