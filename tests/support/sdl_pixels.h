// The pixels of a picture as SDL decoded it: what the tests compare our own
// decoders and the generated files with.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/pixels.h"
#include "platform/platform.h"

namespace fixtures {

// `surface` as 0x00RRGGBB pixels, rows from the top. Frees `surface`; false
// when there is none or it cannot be converted.
inline bool TakeSdlPixels(SDL_Surface* surface, platform::Bitmap& out) {
  if (surface == nullptr) return false;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_XRGB8888, 0);
  SDL_FreeSurface(surface);
  if (rgb == nullptr) return false;
  out.width = rgb->w;
  out.height = rgb->h;
  out.pixels.clear();
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(rgb->pixels) + std::size_t(y) * std::size_t(rgb->pitch));
    for (int x = 0; x < rgb->w; ++x) out.pixels.push_back(row[x] & 0xFFFFFF);
  }
  SDL_FreeSurface(rgb);
  return true;
}

}  // namespace fixtures
