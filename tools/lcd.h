// The look of the liquid-crystal panel: one dot, unlit and lit, and the blank
// panel with its glass edge around the dot matrix.
#pragma once

#include "tools/image.h"
#include "tools/source_text.h"

namespace assets {

// Side of a dot picture and of a dot's place on the panel, in pixels.
inline constexpr int DotPitch = 4;
// The panel: a border round 160 by 32 dots.
inline constexpr int PanelBorder = 8;
inline constexpr int MatrixColumns = 160;
inline constexpr int MatrixRows = 32;
inline constexpr int PanelWidth = 2 * PanelBorder + MatrixColumns * DotPitch;  // 656
inline constexpr int PanelHeight = 2 * PanelBorder + MatrixRows * DotPitch;    // 144

struct LcdLook {
  Rgb ground;       // the panel between the dots
  Rgb unlit;        // an unlit dot: a shade off the ground, so the matrix shows faintly
  Rgb lit;          // a lit dot
  int dotSize = 3;  // side of the square dot inside its 4-pixel place; the rest is the gap
  Rgb rim;          // outermost line of the glass, where it meets the bezel
  Rgb glint;        // the light caught by the glass's cut edge, just inside the rim
  Rgb shade;        // shadow that the bezel casts on the top and left of the glass
};

// Reads lcd.txt: one "name value" line for each field of LcdLook.
LcdLook ParseLcdLook(const Source& source);

// A dot picture of DotPitch by DotPitch pixels: the dot in the top-left
// corner, the gap along its right and bottom side.
Image MakeDot(const LcdLook& look, bool lit);

// The blank panel: PanelWidth by PanelHeight, the border round a matrix of
// unlit dots that starts PanelBorder pixels in.
Image MakePanel(const LcdLook& look);

}  // namespace assets
