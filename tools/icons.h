// The program's icons: 16-colour pictures drawn as grids of palette digits.
#pragma once

#include <string>
#include <vector>

#include "tools/image.h"
#include "tools/source_text.h"

namespace assets {

struct IconSet {
  std::vector<Rgb> palette;          // 16 colours, digit 0 to f
  std::vector<IndexedImage> images;  // in the order written, each square
};

// Reads icons.txt: sixteen "colour DIGIT #RRGGBB" lines for the digits 0 to f,
// then for each icon an "icon SIZE" line and SIZE rows of SIZE hex digits.
IconSet ParseIcons(const Source& source);

// The icon of that size; throws when the set has none.
const IndexedImage& IconOfSize(const IconSet& icons, int size);

// `image` enlarged `factor` times, each pixel a square of that side: the
// large icons of the page's app are the 32-pixel icon so enlarged.
IndexedImage ScaleIcon(const IndexedImage& image, int factor);

// The pixels as C++ literals 0x00RRGGBB, separated by commas, rows from the
// top, for an array initialiser.
std::string PixelLiterals(const IndexedImage& image);

}  // namespace assets
