// The picture of the whole device, drawn from a short list of shapes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/font.h"
#include "tools/image.h"
#include "tools/lcd.h"
#include "tools/source_text.h"

namespace assets {

// How one kind of key looks: its top face's gradient, the colour of its
// sides, and its legend.
struct KeyStyle {
  Rgb top, bottom, side, legend;
  int legendScale = 2;
};

// One shape of device.txt, drawn in the order of the list; a later shape
// covers an earlier one.
struct Shape {
  enum class Kind { Box, Ring, Shadow, Text, Key, Grille, Panel };
  Kind kind = Kind::Box;
  SourceLine line;            // where it was written, for messages
  RoundedBox box;             // Box, Ring, Shadow; Key and Grille use its place and size
  int scale = 1;              // Text: pixels a dot
  int align = -1;             // Text: -1 starts at x, 0 centres on x, 1 ends at x
  std::string text;           // Text, Key: the lettering
  Rgb colour;                 // Text, Grille
  std::string style;          // Key: the name of its KeyStyle
  int columns = 0, rows = 0;  // Grille: holes across and down
  double pitch = 0;           // Grille: distance between holes
};

struct Device {
  int width = 0;
  int height = 0;
  Rgb background;
  std::map<std::string, KeyStyle> keyStyles;
  std::vector<Shape> shapes;
};

// Reads device.txt. Every key names a key style set on an earlier line.
Device ParseDevice(const Source& source);

// Draws the device. Text and legends use `font`; the panel is the blank panel
// of `look`, exactly as the game draws it over the device.
Image RenderDevice(const Device& device, const Font& font, const LcdLook& look);

// The key map of the device (res/keys.txt): one line "NAME X Y W H" a key, in
// the order drawn, its rectangle the key's place in the picture's pixels,
// rounded to whole pixels and cut to the picture. NAME is the legend, with the
// arrow glyphs \232 to \235 written UP, DOWN, LEFT and RIGHT. A key whose
// legend cannot be written as one word of plain characters, or that lies
// wholly outside the picture, is a fault of the source.
std::string KeyMapText(const Device& device);

}  // namespace assets
