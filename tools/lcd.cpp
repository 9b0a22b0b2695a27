/*
 * Checks the settings of the panel's look and draws pictures from them. ParseLcdLook fills an
 * LcdLook or throws at the first fault; MakeDot and MakePanel then draw from it, relying on the
 * dot size range that parsing enforces. MakePanel stamps MakeDot's unlit picture over the matrix.
 */
#include "tools/lcd.h"

#include <algorithm>
#include <map>

namespace assets {

LcdLook ParseLcdLook(const Source& source) {
  const std::vector<SourceLine>& lines = source.lines;
  LcdLook look;
  // The pointers lead into the local look, so a colour is stored by name without a branch for
  // each. A new colour needs an entry here and in the required names below.
  std::map<std::string, Rgb*> colours = {{"ground", &look.ground}, {"unlit", &look.unlit},
                                         {"lit", &look.lit},       {"rim", &look.rim},
                                         {"glint", &look.glint},   {"shade", &look.shade}};
  std::map<std::string, bool> seen;
  for (const SourceLine& line : lines) {
    const auto words = SplitWords(line);
    if (words.size() != 2) line.Fail("expected a name and one value");
    const std::string& name = words[0];
    if (seen[name]) line.Fail("\"" + name + "\" is set twice");
    seen[name] = true;
    if (name == "dot") {
      // The upper bound keeps MakeDot inside its picture; at 4 the dots touch with no gap.
      look.dotSize = ParseInt(line, words[1], 1, DotPitch, "the dot size");
    } else if (auto found = colours.find(name); found != colours.end()) {
      *found->second = ParseColour(line, words[1]);
    } else {
      line.Fail("unknown setting \"" + name + "\"");
    }
  }
  // Without this check a forgotten colour would stay black and a forgotten dot size would stay 3.
  for (const char* name : {"ground", "unlit", "lit", "dot", "rim", "glint", "shade"}) {
    if (!seen[name]) {
      source.Fail(std::string("\"") + name + "\" is not set");
    }
  }
  if (look.lit == look.unlit) source.Fail("lit and unlit dots must differ");
  return look;
}

Image MakeDot(const LcdLook& look, bool lit) {
  Image dot(DotPitch, DotPitch, look.ground);
  for (int y = 0; y < look.dotSize; ++y) {
    for (int x = 0; x < look.dotSize; ++x) dot.At(x, y) = lit ? look.lit : look.unlit;
  }
  return dot;
}

Image MakePanel(const LcdLook& look) {
  Image panel(PanelWidth, PanelHeight, look.ground);
  // The glass edge: a dark rim, a glint just inside it, then the bezel's
  // shadow fading out over the rest of the border on the top and left sides.
  for (int y = 0; y < PanelHeight; ++y) {
    for (int x = 0; x < PanelWidth; ++x) {
      const int fromEdge = std::min({x, y, PanelWidth - 1 - x, PanelHeight - 1 - y});
      if (fromEdge >= PanelBorder) continue;
      Rgb colour = look.ground;
      if (fromEdge == 0) {
        colour = look.rim;
      } else if (fromEdge == 1) {
        colour = look.glint;
      } else {
        // Light comes from the top left, so the shadow lies along those sides.
        const int fromShadowSide = std::min(x, y);
        // Pixel (300, 140) is 3 from the bottom edge but 140 from the shadow sides, so it stays
        // ground.
        if (fromShadowSide < PanelBorder) {
          // Distance 2 gives t = 0, full shade; distance 5 gives 3 / 6, half way to the ground.
          const double t = double(fromShadowSide - 2) / (PanelBorder - 2);
          colour = Mix(look.shade, look.ground, std::clamp(t, 0.0, 1.0));
        }
      }
      panel.At(x, y) = colour;
    }
  }
  const Image unlit = MakeDot(look, false);
  for (int row = 0; row < MatrixRows; ++row) {
    for (int column = 0; column < MatrixColumns; ++column) {
      Paste(panel, unlit, PanelBorder + column * DotPitch, PanelBorder + row * DotPitch);
    }
  }
  return panel;
}

}  // namespace assets
