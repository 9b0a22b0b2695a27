// Reads the pocket screen back from the window's pixels, as a player would
// read it: each character cell as the code of the glyph picture it shows,
// each dot as lit or unlit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace screen_reader {

// The glyph pictures as the program loaded them (valid once the program has
// passed start-up).
inline const host::Bitmap* Glyph(int code) {
  return picture::PictureTable ? picture::PictureTable[code].bitmap : nullptr;
}

inline bool BlockEquals(const host::Bitmap& shown, int left, int top, const host::Bitmap& glyph) {
  if (left < 0 || top < 0 || left + glyph.width > shown.width ||
      top + glyph.height > shown.height) {
    return false;
  }
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      if (shown.pixels[std::size_t(top + y) * shown.width + left + x] !=
          glyph.pixels[std::size_t(y) * glyph.width + x]) {
        return false;
      }
    }
  }
  return true;
}

// The code of the glyph that cell (column, row) shows, or -1 when it shows
// none. Printable ASCII is tried first, so the blank reads as 32.
inline int ReadCell(const host::Bitmap& shown, int column, int row) {
  const int left = screen::ScreenLeft + screen::CellPitch * column;
  const int top = screen::ScreenTop + screen::CellPitch * row;
  for (int pass = 0; pass < 2; ++pass) {
    for (int code = 32; code < 256; ++code) {
      if ((code < 127) != (pass == 0)) continue;
      const host::Bitmap* g = Glyph(code);
      if (g != nullptr && BlockEquals(shown, left, top, *g)) return code;
    }
  }
  return -1;
}

// Row `row` as text: each cell's code, '?' for a cell that shows no glyph.
inline std::string ReadRow(const host::Bitmap& shown, int row, int from = 0, int to = 19) {
  std::string text;
  for (int c = from; c <= to; ++c) {
    const int code = ReadCell(shown, c, row);
    text += code < 0 ? '?' : char(code);
  }
  return text;
}

// Cells from..to of row `row` as codes (-1 where no glyph shows).
inline std::vector<int> ReadCodes(const host::Bitmap& shown, int row, int from, int to) {
  std::vector<int> codes;
  for (int c = from; c <= to; ++c) codes.push_back(ReadCell(shown, c, row));
  return codes;
}

// 1 when dot (x, y) shows the lit dot picture, 0 for the unlit one, -1 else.
inline int ReadDot(const host::Bitmap& shown, int x, int y) {
  const int left = screen::ScreenLeft + screen::DotPitch * x;
  const int top = screen::ScreenTop + screen::DotPitch * y;
  for (int lit = 1; lit >= 0; --lit) {
    const host::Bitmap* g = Glyph(lit);
    if (g != nullptr && BlockEquals(shown, left, top, *g)) return lit;
  }
  return -1;
}

// For the tools that read a screenshot: the glyph slots 0 to 255 loaded from
// res/chr in the current folder, without a window.
inline void LoadGlyphPictures() {
  picture::ConstructPictureTable();
  for (int code = 0; code < 256; ++code) {
    char name[] = "res\\chr\\c000.g_";
    name[9] = char('0' + code / 100);
    name[10] = char('0' + code / 10 % 10);
    name[11] = char('0' + code % 10);
    picture::PictureTable[code].LoadFromFile(name);
  }
}

// Prints what `shown` shows, as the screenshot tools report it: the four
// text rows ('?' for a cell with no glyph), the view area as codes, then
// "dot X,Y = 1|0|-1" for each "X,Y" of `dots`.
inline void PrintScreen(const host::Bitmap& shown, char** dots, int dotCount) {
  for (int row = 0; row < 4; ++row) std::printf("row%d: %s\n", row, ReadRow(shown, row).c_str());
  for (int row = 0; row < 4; ++row) {
    std::printf("view%d:", row);
    for (const int code : ReadCodes(shown, row, 0, 7)) std::printf(" %d", code);
    std::printf("\n");
  }
  for (int i = 0; i < dotCount; ++i) {
    int x = 0, y = 0;
    if (std::sscanf(dots[i], "%d,%d", &x, &y) == 2) {
      std::printf("dot %d,%d = %d\n", x, y, ReadDot(shown, x, y));
    }
  }
}

}  // namespace screen_reader
