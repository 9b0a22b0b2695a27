// The dot-matrix font: one 8 by 8 grid of dots for each character code.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/image.h"
#include "tools/lcd.h"
#include "tools/source_text.h"

namespace assets {

inline constexpr int GlyphDots = 8;  // a glyph is GlyphDots by GlyphDots dots
inline constexpr int GlyphPixels = GlyphDots * DotPitch;

// dots[y][x] is true where the dot is lit; y = 0 is the top row.
struct Glyph {
  std::array<std::array<bool, GlyphDots>, GlyphDots> dots{};
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// Glyphs by character code. Codes 0 and 1 are the dot pictures and never hold
// a glyph; codes 2 to 31 may be left out and are then blank; every code from
// 32 to 255 is drawn.
struct Font {
  std::array<std::optional<Glyph>, 256> glyphs;

  // The glyph of `code`, blank when it has none.
  Glyph Get(unsigned char code) const { return glyphs[code].value_or(Glyph{}); }
};

// Reads font.txt. Each glyph is a line with its code in decimal, then eight
// lines of eight characters, '#' for a lit dot and '.' for an unlit one.
Font ParseFont(const Source& source);

// The glyph as its picture: 8 by 8 copies of the dot pictures of `look`.
Image MakeGlyphPicture(const Glyph& glyph, const LcdLook& look);

// Printed lettering in the font, for the device's body: every lit dot becomes
// a square of `scale` pixels. The lettering is proportional: each glyph takes
// the columns between its leftmost and rightmost lit dot, one blank column
// follows it, and a blank glyph (such as the space) takes half a cell.
int TextWidth(const Font& font, const std::string& text, int scale);
void DrawText(Image& image, const Font& font, const std::string& text, int x, int y, int scale,
              Rgb colour);

}  // namespace assets
