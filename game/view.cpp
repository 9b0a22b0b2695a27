// The first-person view: composing the picture of the corridor around the
// player from the view pieces, and showing it with the player marker and the
// map dot.
#include "game/game.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace game {

namespace {

using numtext::LeftText;
using numtext::MidText;
using numtext::RightText;
using numtext::TruncateToInt;

constexpr int ViewWidth = 8;  // character columns 0-7
constexpr int SideWidth = 3;  // columns of one side picture
constexpr int ViewRows = 4;
constexpr int SlideFrames = 8;
constexpr int SlideFrameMs = 40;

// The maze cell at column x of row y as a one-character text: the empty text
// left of or past the end of the row, and for a row outside the maze.
Text Cell(double x, double y) {
  const int row = TruncateToInt(y);
  if (row < 0 || row >= 14) return Text();
  return MidText(Game.MazeRows[row], TruncateToInt(x) + 1, 1);
}

// The index of the first side pattern equal to `side`; 0 when none is.
double PatternIndex(const Text& side) {
  for (int p = 0; p < 8; ++p) {
    if (numtext::TextEquals(MidText(ViewPieces.SidePatterns, 3 * p + 1, 3), side)) return p;
  }
  return 0;
}

// `line` filled up with blanks, or cut, to exactly `width` characters.
Text PadOrCut(const Text& line, int width) {
  return LeftText(line + Text(static_cast<std::size_t>(width), ' '), width);
}

// The right-aligned last three characters of a right-side line.
Text LastThree(const Text& line) {
  return RightText("   " + line, SideWidth);
}

// Splits a left-side picture at its line breaks into four lines of three
// characters; missing lines are blank.
void LeftLines(const Text& picture, Text lines[ViewRows]) {
  for (int j = 0; j < ViewRows; ++j) lines[j].clear();
  int j = 0;
  for (char c : picture) {
    if (j >= ViewRows) break;  // a fifth line has no row to go to
    if (numtext::CharCode(Text(1, c)) == 13) {
      lines[j] = PadOrCut(lines[j], SideWidth);
      ++j;
    } else {
      lines[j] += c;
    }
  }
  for (; j < ViewRows; ++j) lines[j] = PadOrCut(lines[j], SideWidth);
}

// Splits a right-side picture at its line breaks into four right-aligned
// lines of three characters. Every line after the first is taken as seven
// characters, of which the last three are drawn: this drops the four blanks
// that RightBreak puts at the start of it.
void RightLinesOf(const Text& picture, Text lines[ViewRows]) {
  for (int j = 0; j < ViewRows; ++j) lines[j].clear();
  int j = 0;
  for (char c : picture) {
    if (j >= ViewRows) break;
    if (numtext::CharCode(Text(1, c)) == 13) {
      if (j > 0) lines[j] = PadOrCut(lines[j], 7);
      lines[j] = LastThree(lines[j]);
      ++j;
    } else {
      lines[j] += c;
    }
  }
  for (; j < ViewRows; ++j) lines[j] = LastThree(PadOrCut(lines[j], 7));
}

}  // namespace

// Samples the cells beside and ahead of the player along `axis` (the axis the
// player faces along, S giving the way), classifies both sides against the
// side patterns, finds the distance D to the nearest wall ahead and composes
// the four ViewLines. Draws nothing. Called by the stage loop before ShowView.
void ComposeView(Axis axis) {
  GameState& g = Game;
  const double x = g.X;
  const double y = g.Y;
  const double s = g.S;
  if (axis == Axis::Y) {
    g.CA = Cell(x - s, y) + Cell(x - s, y + s) + Cell(x - s, y + 2 * s);
    g.CB = Cell(x + s, y) + Cell(x + s, y + s) + Cell(x + s, y + 2 * s);
    g.C1 = Cell(x, y) + Cell(x, y + s) + Cell(x, y + 2 * s);
    const double far = y + 3 * s;
    g.C1 += (far >= 0 && far <= 13) ? Cell(x, far) : Text(" ");
  } else {
    g.CA = Cell(x, y + s) + Cell(x + s, y + s) + Cell(x + 2 * s, y + s);
    g.CB = Cell(x, y - s) + Cell(x + s, y - s) + Cell(x + 2 * s, y - s);
    g.C1 = Cell(x, y) + Cell(x + s, y) + Cell(x + 2 * s, y);
    const double far = x + 3 * s;
    g.C1 += (far >= 0 && far <= 13) ? Cell(far, y) : Text(" ");
  }

  g.A1 = PatternIndex(g.CA);
  g.B1 = PatternIndex(g.CB);

  // The first cell from the player's own on that is not open floor; a missing
  // character counts as wall.
  g.D = 4;
  for (int i = 0; i < 4; ++i) {
    if (MidText(g.C1, i + 1, 1) != " ") {
      g.D = i;
      break;
    }
  }

  Text left[ViewRows];
  LeftLines(ViewPieces.LeftPictures[TruncateToInt(g.A1)], left);
  RightLinesOf(ViewPieces.RightPictures[TruncateToInt(g.B1)], g.RightLines);

  g.ViewLines[0] = left[0] + ViewPieces.LeftEdgeChar + ViewPieces.RightEdgeChar + g.RightLines[0];
  for (int j = 1; j < ViewRows; ++j) g.ViewLines[j] = left[j] + "  " + g.RightLines[j];

  // The wall ahead hangs from the top row; the farther it is, the narrower
  // and shorter.
  const int d = TruncateToInt(g.D);
  if (d < 4) {
    g.FrontWallPiece = LeftText(ViewPieces.FrontWallRun, ViewWidth - 2 * d);
    for (int j = 3 - d; j >= 0; --j) {
      g.ViewLines[j] =
          LeftText(g.ViewLines[j], d) + g.FrontWallPiece + RightText(g.ViewLines[j], d);
    }
  }
}

// Prints ViewLines in columns 0-7 of rows 0-3, first sliding them in sideways
// when the last accepted key was a turn, then draws the player marker and
// moves the map dot to the player's cell. Called by the stage loop after
// ComposeView.
void ShowView() {
  GameState& g = Game;
  const int key = TruncateToInt(g.K2);
  if (key == 4 || key == 6) {
    // Turning left, the new picture comes in from the left; turning right,
    // from the right. The last frame of a left turn already shows it whole.
    for (int frame = 0; frame < SlideFrames; ++frame) {
      const int i = key == 4 ? 7 - frame : frame;
      for (int j = 0; j < ViewRows; ++j) {
        const Text joined =
            key == 4 ? g.ViewLines[j] + g.PreviousView[j] : g.PreviousView[j] + g.ViewLines[j];
        screen::Locate(0, static_cast<std::int16_t>(j));
        screen::PrintText(MidText(joined, i + 1, ViewWidth), 0);
      }
      screen::Locate(3, 3);
      screen::PrintText(g.TurnMarker, 0);
      platform::SleepMs(SlideFrameMs);
    }
  }

  for (int j = 0; j < ViewRows; ++j) {
    screen::Locate(0, static_cast<std::int16_t>(j));
    screen::PrintText(g.ViewLines[j], 0);
    g.PreviousView[j] = g.ViewLines[j];
  }

  // The player marker, a small arrow head below the centre of the view.
  screen::DrawLine(28, 29, 31, 26);
  screen::DrawLine(31, 26, 32, 26);
  screen::DrawLine(32, 26, 35, 29);

  // The map shows larger Y higher up.
  screen::EraseLine(g.MapX + 67, 32 - g.MapY, g.MapX + 67, 32 - g.MapY);
  screen::DrawLine(g.X + 67, 32 - g.Y, g.X + 67, 32 - g.Y);
  g.MapX = g.X;
  g.MapY = g.Y;
}

}  // namespace game
