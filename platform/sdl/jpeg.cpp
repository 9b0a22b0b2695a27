// JPEG decoding with SDL2_image. Needs neither SDL_Init nor a display.
//
// The core has read the picture's size from the file's header and checked
// it against its caps before it calls this, so the library never allocates
// for a size the game refuses; a picture that decodes to another size than
// the header said is refused here. Every SDL surface is freed on every path.
#include <SDL.h>
#include <SDL_image.h>  // for the types only: the library is opened when needed

#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/pixels.h"
#include "platform/platform.h"

#ifndef GLIMTOR_SDL2_IMAGE_FILE
#error "GLIMTOR_SDL2_IMAGE_FILE names the SDL2_image library to open (set by CMake)"
#endif

namespace platform::sdl {

namespace {

using LoadJpeg = decltype(&IMG_LoadJPG_RW);

// SDL2_image's JPEG decoder, opened on first use: the game's own pictures
// are BMP files, so a game that never meets a JPEG never loads the library
// and the libraries it brings along. Null when it cannot be had (a JPEG then
// decodes to nothing, as a broken one would).
LoadJpeg JpegLoader() {
  static LoadJpeg load = nullptr;
  static std::once_flag opened;
  // Opening and IMG_Init keep unlocked state; decoding may run on several
  // threads.
  std::call_once(opened, [] {
    void* library = SDL_LoadObject(GLIMTOR_SDL2_IMAGE_FILE);
    if (library == nullptr) return;
    const auto init = reinterpret_cast<decltype(&IMG_Init)>(SDL_LoadFunction(library, "IMG_Init"));
    const auto loadJpeg = reinterpret_cast<LoadJpeg>(SDL_LoadFunction(library, "IMG_LoadJPG_RW"));
    if (init == nullptr || loadJpeg == nullptr) return;
    init(IMG_INIT_JPG);
    load = loadJpeg;
  });
  return load;
}

// Copies `surface` into `out` as XRGB8888 pixels, straight from its own
// format where SDL can convert that, else through a converted surface.
bool CopyPixels(SDL_Surface* surface, int width, int height, std::uint32_t* out) {
  if (!SDL_ISPIXELFORMAT_INDEXED(surface->format->format) && !SDL_MUSTLOCK(surface)) {
    if (SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_XRGB8888, out, width * 4) == 0) {
      return true;
    }
  }
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_XRGB8888, 0);
  if (rgb == nullptr) return false;
  bool ok = false;
  if (SDL_LockSurface(rgb) == 0) {
    const auto* base = static_cast<const std::uint8_t*>(rgb->pixels);
    for (int y = 0; y < height; ++y) {
      std::memcpy(out + std::size_t(y) * std::size_t(width), base + std::size_t(y) * rgb->pitch,
                  std::size_t(width) * 4);
    }
    SDL_UnlockSurface(rgb);
    ok = true;
  }
  SDL_FreeSurface(rgb);
  return ok;
}

}  // namespace

}  // namespace platform::sdl

namespace platform {

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, int width, int height,
                std::uint32_t* out) {
  if (bytes == nullptr || out == nullptr || size < 2 || size > std::size_t(INT32_MAX) ||
      width <= 0 || height <= 0) {
    return false;
  }
  const sdl::LoadJpeg load = sdl::JpegLoader();
  if (load == nullptr) return false;
  SDL_RWops* src = SDL_RWFromConstMem(bytes, int(size));
  if (src == nullptr) return false;
  SDL_Surface* surface = load(src);
  SDL_RWclose(src);
  if (surface == nullptr) return false;
  const bool ok =
      surface->w == width && surface->h == height && sdl::CopyPixels(surface, width, height, out);
  SDL_FreeSurface(surface);
  if (ok) ClearTopBytes(out, std::size_t(width) * std::size_t(height));
  return ok;
}

}  // namespace platform
