/*
 * Turns shape lines into a picture and a table of key rectangles. ParseDevice checks words and
 * ranges and gathers the results in a Device, which RenderDevice and KeyMapText then read without
 * changing it, so both outputs rest on the same coordinates. Drawing paints over what the image
 * already holds. Bad input is reported through Fail on the line at fault, and a Shape keeps its
 * line so that KeyMapText can still do this after parsing.
 */
#include "tools/device.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};

// Checks that `line` has `count` words after its shape name (or at least
// `count` when `orMore`).
void ExpectWords(const SourceLine& line, const std::vector<std::string>& words, std::size_t count,
                 const char* usage, bool orMore = false) {
  // The shape name is words[0] and is not counted, so a canvas line has 3. ParseDevice makes this
  // check before it reads the words by index, and the indices there must stay within the count
  // asked for.
  const std::size_t given = words.size() - 1;
  if (given == count || (orMore && given > count)) return;
  line.Fail(std::string("expected: ") + usage);
}

// X Y W H as a box; sizes must be positive.
void ParsePlace(const SourceLine& line, const std::vector<std::string>& words, std::size_t at,
                RoundedBox& box) {
  box.x = ParseReal(line, words[at], -10000, 10000, "x");
  box.y = ParseReal(line, words[at + 1], -10000, 10000, "y");
  box.width = ParseReal(line, words[at + 2], 1, 10000, "the width");
  box.height = ParseReal(line, words[at + 3], 1, 10000, "the height");
}

void DrawKey(Image& image, const Shape& key, const KeyStyle& style, const Font& font) {
  const RoundedBox& place = key.box;
  const double r = std::min(8.0, place.height / 4);
  // The key sits in the body: a soft shadow below it, then its sides, then
  // its top face a little inset and raised toward the top.
  FillRoundedBox(
      image, {place.x + 1, place.y + 3, place.width, place.height, r + 2, Black, Black, 0.55, 6});
  FillRoundedBox(image, {place.x, place.y, place.width, place.height, r,
                         Mix(style.side, White, 0.1), Mix(style.side, Black, 0.35)});
  // Three pixels of the sides stay visible at left and right, two above and seven below. A key of
  // 60 by 40 thus gets a face of 54 by 31 with radius 6.
  const RoundedBox face{place.x + 3,          place.y + 2, place.width - 6, place.height - 9,
                        std::max(1.0, r - 2), style.top,   style.bottom};
  FillRoundedBox(image, face);
  // A thin light edge along the face catches the light.
  RoundedBox edge = face;
  edge.top = Mix(style.top, White, 0.45);
  edge.bottom = style.bottom;
  edge.alpha = 0.6;
  // FillRoundedBox takes the inside away when ring is above 0, so the face keeps its gradient
  // under a band one pixel wide.
  edge.ring = 1;
  FillRoundedBox(image, edge);
  if (key.text.empty()) return;
  const int s = style.legendScale;
  const int width = TextWidth(font, key.text, s);
  // Seven of a glyph's eight rows count for the centring. At scale 2 that is 14 pixels, which puts
  // the lettering 8.5 below the top of a face 31 high, before rounding.
  const int height = 7 * s;
  const int x = int(std::lround(face.x + (face.width - width) / 2));
  const int y = int(std::lround(face.y + (face.height - height) / 2));
  DrawText(image, font, key.text, x, y, s, style.legend);
}

void DrawGrille(Image& image, const Shape& grille) {
  // The width is the diameter, and half of it as the radius makes a circle. x and y are the top
  // left corner of a hole, not its centre; a pitch of 6 with a diameter of 4 leaves 2 pixels
  // between holes.
  const double d = grille.box.width;
  for (int row = 0; row < grille.rows; ++row) {
    for (int column = 0; column < grille.columns; ++column) {
      const double x = grille.box.x + column * grille.pitch;
      const double y = grille.box.y + row * grille.pitch;
      // A hole: its lower rim lit, the hole itself dark.
      FillRoundedBox(image, {x, y + 1, d, d, d / 2, White, White, 0.18});
      // Drawn second and one pixel higher, this covers the light circle but for a thin crescent at
      // its bottom.
      FillRoundedBox(image, {x, y, d, d, d / 2, grille.colour, grille.colour});
    }
  }
}

// The key map's name for a legend: the arrows by their direction, anything
// else as printed. Empty when it is no single word of printable ASCII (or holds
// the key map's comment sign).
std::string CapName(const std::string& legend) {
  if (legend == "\xE8") return "UP";
  if (legend == "\xE9") return "DOWN";
  if (legend == "\xEA") return "LEFT";
  if (legend == "\xEB") return "RIGHT";
  for (const char c : legend) {
    // Both comparisons are needed: a byte above 127 is negative where char is signed and meets the
    // first, and is above '~' where char is unsigned. An empty legend skips the loop and comes
    // back empty, which KeyMapText refuses.
    if (c <= ' ' || c > '~' || c == '#') return {};
  }
  return legend;
}

}  // namespace

Device ParseDevice(const Source& source) {
  const std::vector<SourceLine>& lines = source.lines;
  Device device;
  bool haveCanvas = false;
  for (const SourceLine& line : lines) {
    const auto words = SplitWords(line);
    const std::string& name = words[0];
    if (!haveCanvas && name != "canvas") line.Fail("the first shape must be the canvas");
    Shape shape;
    shape.line = line;
    if (name == "canvas") {
      ExpectWords(line, words, 3, "canvas WIDTH HEIGHT #COLOUR");
      if (haveCanvas) line.Fail("the canvas is set twice");
      device.width = ParseInt(line, words[1], 1, 4096, "the width");
      device.height = ParseInt(line, words[2], 1, 4096, "the height");
      device.background = ParseColour(line, words[3]);
      haveCanvas = true;
      // The canvas fills the Device itself and is no shape, so it must not reach the push_back at
      // the end of the loop.
      continue;
    } else if (name == "box") {
      ExpectWords(line, words, 7, "box X Y W H RADIUS #TOP #BOTTOM");
      shape.kind = Shape::Kind::Box;
      ParsePlace(line, words, 1, shape.box);
      // A radius too large for the box is accepted, since BoxDistance cuts it to half the shorter
      // side: 10000 on a box of 60 by 20 acts as 10.
      shape.box.radius = ParseReal(line, words[5], 0, 10000, "the radius");
      shape.box.top = ParseColour(line, words[6]);
      shape.box.bottom = ParseColour(line, words[7]);
    } else if (name == "ring") {
      ExpectWords(line, words, 8, "ring X Y W H RADIUS WIDTH #TOP #BOTTOM");
      shape.kind = Shape::Kind::Ring;
      ParsePlace(line, words, 1, shape.box);
      shape.box.radius = ParseReal(line, words[5], 0, 10000, "the radius");
      shape.box.ring = ParseReal(line, words[6], 0.5, 10000, "the ring's width");
      shape.box.top = ParseColour(line, words[7]);
      shape.box.bottom = ParseColour(line, words[8]);
    } else if (name == "shadow") {
      ExpectWords(line, words, 8, "shadow X Y W H RADIUS SOFTNESS OPACITY #COLOUR");
      shape.kind = Shape::Kind::Shadow;
      ParsePlace(line, words, 1, shape.box);
      shape.box.radius = ParseReal(line, words[5], 0, 10000, "the radius");
      shape.box.soft = ParseReal(line, words[6], 0.5, 200, "the softness");
      shape.box.alpha = ParseReal(line, words[7], 0, 1, "the opacity");
      shape.box.top = shape.box.bottom = ParseColour(line, words[8]);
    } else if (name == "text") {
      ExpectWords(line, words, 6, "text left|centre|right X Y SCALE #COLOUR \"TEXT\"");
      shape.kind = Shape::Kind::Text;
      if (words[1] == "left") {
        shape.align = -1;
      } else if (words[1] == "centre") {
        shape.align = 0;
      } else if (words[1] == "right") {
        shape.align = 1;
      } else {
        line.Fail("a text is aligned left, centre or right, not \"" + words[1] + "\"");
      }
      shape.box.x = ParseReal(line, words[2], -10000, 10000, "x");
      shape.box.y = ParseReal(line, words[3], -10000, 10000, "y");
      shape.scale = ParseInt(line, words[4], 1, 32, "the scale");
      shape.colour = ParseColour(line, words[5]);
      shape.text = words[6];
    } else if (name == "keystyle") {
      ExpectWords(line, words, 6, "keystyle NAME #TOP #BOTTOM #SIDE #LEGEND SCALE");
      if (device.keyStyles.count(words[1]) != 0)
        line.Fail("key style \"" + words[1] + "\" is set twice");
      KeyStyle style{ParseColour(line, words[2]), ParseColour(line, words[3]),
                     ParseColour(line, words[4]), ParseColour(line, words[5]),
                     ParseInt(line, words[6], 1, 16, "the legend's scale")};
      device.keyStyles[words[1]] = style;
      continue;
    } else if (name == "key" || name == "keys") {
      if (name == "key") {
        ExpectWords(line, words, 6, "key STYLE X Y W H \"LEGEND\"");
      } else {
        ExpectWords(line, words, 7, "keys STYLE X Y W H STEP \"LEGEND\"...", true);
      }
      // Checking the name here lets RenderDevice look the style up with at() and not handle a
      // missing one.
      if (device.keyStyles.count(words[1]) == 0)
        line.Fail("no key style \"" + words[1] + "\" before this key");
      shape.kind = Shape::Kind::Key;
      shape.style = words[1];
      ParsePlace(line, words, 2, shape.box);
      // The sides and the face's inset take 9 pixels of the height.
      if (shape.box.width < 16 || shape.box.height < 16) line.Fail("a key is at least 16 by 16");
      if (name == "key") {
        shape.text = words[6];
      } else {
        // A row of keys, each STEP pixels right of the one before.
        const double step = ParseReal(line, words[6], 1, 10000, "the step");
        // `shape` serves as the pattern: each copy keeps its style, size and line. With X 20 and
        // STEP 50 the third legend, k = 9, gives a key at x 120. The pattern itself has no text
        // and is not stored, hence the continue.
        for (std::size_t k = 7; k < words.size(); ++k) {
          Shape one = shape;
          one.box.x += step * double(k - 7);
          one.text = words[k];
          device.shapes.push_back(one);
        }
        continue;
      }
    } else if (name == "grille") {
      ExpectWords(line, words, 7, "grille X Y COLUMNS ROWS PITCH DIAMETER #COLOUR");
      shape.kind = Shape::Kind::Grille;
      shape.box.x = ParseReal(line, words[1], -10000, 10000, "x");
      shape.box.y = ParseReal(line, words[2], -10000, 10000, "y");
      shape.columns = ParseInt(line, words[3], 1, 200, "the columns");
      shape.rows = ParseInt(line, words[4], 1, 200, "the rows");
      shape.pitch = ParseReal(line, words[5], 1, 1000, "the pitch");
      shape.box.width = shape.box.height = ParseReal(line, words[6], 1, 1000, "the diameter");
      shape.colour = ParseColour(line, words[7]);
    } else if (name == "panel") {
      ExpectWords(line, words, 2, "panel X Y");
      shape.kind = Shape::Kind::Panel;
      // Whole numbers, because Paste copies pixels without blending; the int casts in RenderDevice
      // then lose nothing.
      shape.box.x = ParseInt(line, words[1], -10000, 10000, "x");
      shape.box.y = ParseInt(line, words[2], -10000, 10000, "y");
      shape.box.width = PanelWidth;
      shape.box.height = PanelHeight;
    } else {
      line.Fail("unknown shape \"" + name + "\"");
    }
    device.shapes.push_back(shape);
  }
  // Only an input with no lines gets here without a canvas, since any other first line has failed
  // in the loop.
  if (!haveCanvas) {
    source.Fail("no canvas is set");
  }
  return device;
}

Image RenderDevice(const Device& device, const Font& font, const LcdLook& look) {
  Image image(device.width, device.height, device.background);
  const Image panel = MakePanel(look);
  for (const Shape& shape : device.shapes) {
    switch (shape.kind) {
      case Shape::Kind::Box:
      case Shape::Kind::Ring:
      case Shape::Kind::Shadow:
        // One call serves three kinds, as ring, soft and alpha in the box already hold what sets
        // them apart.
        FillRoundedBox(image, shape.box);
        break;
      case Shape::Kind::Text: {
        const int width = TextWidth(font, shape.text, shape.scale);
        // The text moves left by align + 1 halves of its width. With x 100 and a width of 46 it
        // starts at 100, 77 or 54 for left, centre and right.
        const int x = int(std::lround(shape.box.x - (shape.align + 1) * width / 2.0));
        DrawText(image, font, shape.text, x, int(std::lround(shape.box.y)), shape.scale,
                 shape.colour);
        break;
      }
      case Shape::Kind::Key:
        DrawKey(image, shape, device.keyStyles.at(shape.style), font);
        break;
      case Shape::Kind::Grille:
        DrawGrille(image, shape);
        break;
      case Shape::Kind::Panel:
        Paste(image, panel, int(shape.box.x), int(shape.box.y));
        break;
    }
  }
  return image;
}

std::string KeyMapText(const Device& device) {
  std::string text =
      "# The device's keys: NAME X Y W H, the key's rectangle in the device picture.\n"
      "# Made with the picture from the same shapes; a picture of another device\n"
      "# comes with a key map of its own.\n";
  for (const Shape& shape : device.shapes) {
    if (shape.kind != Shape::Kind::Key) continue;
    const std::string name = CapName(shape.text);
    if (name.empty()) {
      shape.line.Fail("the key map cannot name a key whose legend is \"" + shape.text + "\"");
    }
    // The edges are rounded, not the size, so two keys that share an edge still meet. With x 10.4
    // and width 20.2 the edges become 10 and 31 and the width 21, where rounding the width alone
    // would give 20.
    const long left = std::max(0L, std::lround(shape.box.x));
    const long top = std::max(0L, std::lround(shape.box.y));
    const long right = std::min(long(device.width), std::lround(shape.box.x + shape.box.width));
    const long bottom = std::min(long(device.height), std::lround(shape.box.y + shape.box.height));
    // After the cuts above, a key wholly off the canvas has equal or crossed edges: on a canvas
    // 400 wide, x 500 gives left 500 and right 400, which would be written as a negative width.
    if (right <= left || bottom <= top) shape.line.Fail("the key lies outside the canvas");
    text += name + " " + std::to_string(left) + " " + std::to_string(top) + " " +
            std::to_string(right - left) + " " + std::to_string(bottom - top) + "\n";
  }
  return text;
}

}  // namespace assets
