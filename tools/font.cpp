/*
 * Reads a dot font and letters text with it. ParseFont fills a Font, from which MakeGlyphPicture
 * draws one full cell, while TextWidth and DrawText set proportional text. Both of these take
 * their steps from Advance, so a width measured by the one matches what the other draws; centred
 * and right-aligned text depends on that.
 */
#include "tools/font.h"

#include <algorithm>

namespace assets {

namespace {

// First and last column holding a lit dot; false for a blank glyph.
bool LitColumns(const Glyph& glyph, int& first, int& last) {
  // Start values outside the grid: a blank glyph leaves last at -1, and the caller must then not
  // use first and last.
  first = GlyphDots;
  last = -1;
  for (int y = 0; y < GlyphDots; ++y) {
    for (int x = 0; x < GlyphDots; ++x) {
      if (glyph.dots[y][x]) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return last >= 0;
}

int Advance(const Glyph& glyph) {
  int first = 0, last = 0;
  if (!LitColumns(glyph, first, last)) return GlyphDots / 2;
  // The lit columns and one blank: dots in columns 1 to 5 advance by 6.
  return last - first + 2;
}

}  // namespace

Font ParseFont(const Source& source) {
  const std::vector<SourceLine>& lines = source.lines;
  Font font;
  std::size_t i = 0;
  while (i < lines.size()) {
    const SourceLine& header = lines[i];
    const auto words = SplitWords(header);
    if (words.size() != 1 || words[0].find_first_not_of("0123456789") != std::string::npos) {
      header.Fail("expected the code of a glyph, a number from 2 to 255");
    }
    const int code = ParseInt(header, words[0], 0, 255, "a glyph's code");
    if (code < 2) header.Fail("codes 0 and 1 are the dots themselves, made from lcd.txt");
    if (font.glyphs[code]) header.Fail("glyph " + std::to_string(code) + " is drawn twice");
    Glyph glyph;
    for (int y = 0; y < GlyphDots; ++y) {
      if (i + 1 + y >= lines.size()) {
        header.Fail("glyph " + std::to_string(code) + " has fewer than 8 rows");
      }
      const SourceLine& row = lines[i + 1 + y];
      if (row.text.size() != GlyphDots || row.text.find_first_not_of("#.") != std::string::npos) {
        row.Fail("a row of glyph " + std::to_string(code) +
                 " must be 8 characters of '#' (lit) and '.' (unlit)");
      }
      for (int x = 0; x < GlyphDots; ++x) glyph.dots[y][x] = row.text[x] == '#';
    }
    font.glyphs[code] = glyph;
    i += 1 + GlyphDots;
  }
  for (int code = 32; code < 256; ++code) {
    if (!font.glyphs[code]) {
      source.Fail("glyph " + std::to_string(code) + " is missing");
    }
  }
  return font;
}

Image MakeGlyphPicture(const Glyph& glyph, const LcdLook& look) {
  const Image dots[2] = {MakeDot(look, false), MakeDot(look, true)};
  Image picture(GlyphPixels, GlyphPixels, look.ground);
  for (int y = 0; y < GlyphDots; ++y) {
    for (int x = 0; x < GlyphDots; ++x) {
      Paste(picture, dots[glyph.dots[y][x] ? 1 : 0], x * DotPitch, y * DotPitch);
    }
  }
  return picture;
}

int TextWidth(const Font& font, const std::string& text, int scale) {
  int dots = 0;
  // unsigned char keeps bytes from 128 up as codes 128 to 255 instead of negative numbers.
  for (unsigned char c : text) dots += Advance(font.Get(c));
  // Two glyphs lit in columns 1 to 5 give 6 + 6 - 1 = 11 dots, or 22 pixels at scale 2.
  return dots > 0 ? (dots - 1) * scale : 0;  // no blank column after the last glyph
}

void DrawText(Image& image, const Font& font, const std::string& text, int x, int y, int scale,
              Rgb colour) {
  for (unsigned char c : text) {
    const Glyph glyph = font.Get(c);
    int first = 0, last = 0;
    if (LitColumns(glyph, first, last)) {
      for (int gy = 0; gy < GlyphDots; ++gy) {
        for (int gx = first; gx <= last; ++gx) {
          if (!glyph.dots[gy][gx]) continue;
          for (int py = 0; py < scale; ++py) {
            for (int px = 0; px < scale; ++px) {
              // Taking off `first` puts the leftmost lit column at x itself. Blend skips pixels
              // outside the image, so text may run over its edge.
              Blend(image, x + (gx - first) * scale + px, y + gy * scale + py, colour, 1);
            }
          }
        }
      }
    }
    // Outside the if, so that a blank glyph still moves x.
    x += Advance(glyph) * scale;
  }
}

}  // namespace assets
