// Dots and lines of dots on the 160 x 32 dot matrix: each dot is the lit or
// the unlit dot picture (glyphs 1 and 0) drawn at its place.
#include <cmath>

#include "picture/picture.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace screen {

void PlotDot(double x, double y, std::uint8_t lit) {
  // The bounds apply to the unrounded values: 159.5 is outside.
  if (!(x >= 0 && x <= 159 && y >= 0 && y <= 31)) return;
  picture::PictureTable[lit].DrawAt(ScreenLeft + DotPitch * int(std::floor(x)),
                                    ScreenTop + DotPitch * int(std::floor(y)), 0);
  platform::SleepMs(0);
}

namespace {

// The running coordinates move by repeated addition, never recomputed from
// the start: the game's rule for a line, which decides the dots it lights.
// The end point is drawn once more after the loop.
void Line(double x1, double y1, double x2, double y2, std::uint8_t lit) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  if (dx == 0 && dy == 0) {
    PlotDot(x1, y2, lit);
    return;
  }
  // Along the major axis the line steps one dot at a time; the other
  // coordinate moves by its share of a step. Exact diagonals go along y.
  const bool xMajor = std::fabs(dx) > std::fabs(dy);
  const double major = xMajor ? dx : dy;
  const double majorStep = major > 0 ? 1 : -1;
  const double minorStep = (xMajor ? dy : dx) / std::fabs(major);
  double x = x1;
  double y = y1;
  double& along = xMajor ? x : y;
  double& across = xMajor ? y : x;
  const double end = xMajor ? x2 : y2;
  while (majorStep > 0 ? along <= end : along >= end) {
    PlotDot(x, y, lit);
    across += minorStep;
    along += majorStep;
  }
  PlotDot(x2, y2, lit);
}

}  // namespace

void DrawLine(double x1, double y1, double x2, double y2) {
  Line(x1, y1, x2, y2, 1);
}
void EraseLine(double x1, double y1, double x2, double y2) {
  Line(x1, y1, x2, y2, 0);
}

}  // namespace screen
