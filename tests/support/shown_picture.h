// What a zoomed or fullscreen window shows, taken back to the game's own 1x
// picture, and the device's key caps as the generated key map lists them: for
// the tests of zoom, fullscreen and pointer presses.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/platform.h"

namespace shown_picture {

using Bitmap = host::Bitmap;

// The part (x, y, width, height) of `shown`; empty when it does not lie
// wholly inside.
inline Bitmap Crop(const Bitmap& shown, const platform::Rect& part) {
  Bitmap out;
  if (part.x < 0 || part.y < 0 || part.width <= 0 || part.height <= 0 ||
      part.x + part.width > shown.width || part.y + part.height > shown.height) {
    return out;
  }
  out.width = part.width;
  out.height = part.height;
  out.pixels.resize(std::size_t(part.width) * part.height);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      out.pixels[std::size_t(y) * part.width + x] =
          shown.pixels[std::size_t(part.y + y) * shown.width + part.x + x];
    }
  }
  return out;
}

// The 1x picture behind a picture shown at `zoom`, or an empty bitmap when
// some block of zoom x zoom pixels is not of one colour.
inline Bitmap Unzoomed(const Bitmap& shown, int zoom) {
  Bitmap one;
  if (zoom < 1 || shown.width % zoom || shown.height % zoom) return one;
  one.width = shown.width / zoom;
  one.height = shown.height / zoom;
  one.pixels.resize(std::size_t(one.width) * one.height);
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const std::uint32_t pixel = shown.pixels[std::size_t(y) * shown.width + x];
      std::uint32_t& at = one.pixels[std::size_t(y / zoom) * one.width + x / zoom];
      if (x % zoom == 0 && y % zoom == 0) {
        at = pixel;
      } else if (at != pixel) {
        return {};
      }
    }
  }
  return one;
}

// Pixels of `shown` outside `part` that are not black.
inline int LitOutside(const Bitmap& shown, const platform::Rect& part) {
  int lit = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const bool inside =
          x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height;
      lit += !inside && shown.pixels[std::size_t(y) * shown.width + x] != 0;
    }
  }
  return lit;
}

// A key cap as the key map lists it: its name and its rectangle in the
// device picture.
struct Cap {
  std::string name;
  platform::Rect rect;
  int CentreX() const { return rect.x + rect.width / 2; }
  int CentreY() const { return rect.y + rect.height / 2; }
};

// The caps of the key map at `path`, read plainly (the generated file has no
// faults); empty when there is none.
inline std::vector<Cap> ReadCaps(const std::string& path) {
  std::vector<Cap> caps;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    Cap cap;
    if (words >> cap.name >> cap.rect.x >> cap.rect.y >> cap.rect.width >> cap.rect.height) {
      caps.push_back(cap);
    }
  }
  return caps;
}

// The first cap named `name`; a cap of size 0 when there is none.
inline Cap FindCap(const std::vector<Cap>& caps, const std::string& name) {
  for (const Cap& cap : caps) {
    if (cap.name == name) return cap;
  }
  return {name, {}};
}

}  // namespace shown_picture
