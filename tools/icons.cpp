/*
 * Reads square icons written as hex digits and turns them into other forms. ParseIcons takes the
 * colour lines first, then the icons, and gives each image its own copy of the finished palette,
 * so an image can be scaled or written out without its set. IconOfSize picks one, and ScaleIcon
 * and PixelLiterals walk its pixel indices row by row from the top.
 */
#include "tools/icons.h"

#include <cstdio>

namespace assets {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

IconSet ParseIcons(const Source& source) {
  const std::vector<SourceLine>& lines = source.lines;
  IconSet set;
  set.palette.resize(16);
  // Kept apart from the palette, because a colour not yet set could not be told from one set to
  // the default value.
  bool colourSet[16] = {};
  std::size_t i = 0;
  for (; i < lines.size(); ++i) {
    const auto words = SplitWords(lines[i]);
    if (words[0] != "colour") break;
    if (words.size() != 3 || words[1].size() != 1 || HexDigit(words[1][0]) < 0) {
      lines[i].Fail("expected: colour DIGIT #RRGGBB, the digit one of 0-9 a-f");
    }
    const int digit = HexDigit(words[1][0]);
    if (colourSet[digit]) lines[i].Fail("colour " + words[1] + " is set twice");
    colourSet[digit] = true;
    set.palette[digit] = ParseColour(lines[i], words[2]);
  }
  for (int d = 0; d < 16; ++d) {
    if (!colourSet[d]) source.Fail("all 16 colours 0 to f must be set");
  }
  while (i < lines.size()) {
    const SourceLine& header = lines[i];
    const auto words = SplitWords(header);
    if (words.size() != 2 || words[0] != "icon") header.Fail("expected: icon SIZE");
    // The limit of 255 lets EncodeIco store the size in one byte.
    const int size = ParseInt(header, words[1], 1, 255, "the icon's size");
    for (const auto& image : set.images) {
      if (image.width == size) header.Fail("an icon of this size is drawn twice");
    }
    IndexedImage image{size, size, set.palette, {}};
    for (int y = 0; y < size; ++y) {
      if (i + 1 + y >= lines.size()) header.Fail("the icon has fewer rows than its size");
      const SourceLine& row = lines[i + 1 + y];
      if (int(row.text.size()) != size) {
        row.Fail("a row of the " + words[1] + "-pixel icon must be " + words[1] + " digits");
      }
      for (char c : row.text) {
        const int digit = HexDigit(c);
        if (digit < 0) row.Fail("icon pixels are the digits 0-9 a-f of the colours");
        image.indices.push_back(std::uint8_t(digit));
      }
    }
    set.images.push_back(std::move(image));
    i += 1 + size;
  }
  return set;
}

const IndexedImage& IconOfSize(const IconSet& icons, int size) {
  for (const auto& image : icons.images) {
    // A reference into `icons`, valid only while that set lives and its images stay unchanged.
    if (image.width == size) return image;
  }
  throw SourceError("no icon of " + std::to_string(size) + " pixels is drawn");
}

IndexedImage ScaleIcon(const IndexedImage& image, int factor) {
  IndexedImage large{image.width * factor, image.height * factor, image.palette, {}};
  large.indices.reserve(std::size_t(large.width) * large.height);
  for (int y = 0; y < large.height; ++y) {
    for (int x = 0; x < large.width; ++x) {
      // Integer division repeats each pixel: at factor 6, x 0 to 5 read column 0 and x 6 reads
      // column 1.
      large.indices.push_back(image.indices[std::size_t(y / factor) * image.width + x / factor]);
    }
  }
  return large;
}

std::string PixelLiterals(const IndexedImage& image) {
  std::string out;
  char literal[16];
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.palette[image.indices[std::size_t(y) * image.width + x]];
      std::snprintf(literal, sizeof literal, "0x00%02X%02X%02X", c.r, c.g, c.b);
      out += literal;
      // Rows end in a comma except the last, so the list has no trailing comma. A pixel of 255,
      // 128, 0 is written 0x00FF8000.
      out += (x + 1 < image.width) ? ", " : (y + 1 < image.height ? ",\n" : "\n");
    }
  }
  return out;
}

}  // namespace assets
