// The view pieces: the fixed texts of glyph codes from which every
// first-person view is put together.
#include "game/game.h"

namespace game {

ViewPiecesState ViewPieces;

namespace {

// Glyph codes of the view's block graphics.
constexpr int SideWallCode = 135;
constexpr int RightEdgeCode = 230;
constexpr int LeftEdgeCode = 231;
constexpr int FrontWallCode = 254;
constexpr int LineBreakCode = 13;

}  // namespace

// Builds every piece from the single-character pieces, blanks and breaks.
// Called once by the stage loop before the first stage of the run; the pieces
// never change afterwards.
void BuildViewPieces() {
  ViewPiecesState& v = ViewPieces;
  v.SideWallChar = numtext::CharText(SideWallCode);
  v.RightEdgeChar = numtext::CharText(RightEdgeCode);
  v.LeftEdgeChar = numtext::CharText(LeftEdgeCode);
  v.FrontWallChar = numtext::CharText(FrontWallCode);
  v.LineBreakChar = numtext::CharText(LineBreakCode);

  const Text W = v.SideWallChar;   // a side cell that is wall
  const Text F = v.FrontWallChar;  // the face of an open side cell, or a wall ahead
  const Text L = v.LeftEdgeChar;   // the far edge of a left-side wall
  const Text R = v.RightEdgeChar;  // the far edge of a right-side wall
  const Text N = v.LineBreakChar;  // ends a line of a left-side picture
  const Text B = " ";
  v.FrontWallRun = F + F + F + F + F + F + F + F;
  v.RightBreak = N + B + B + B + B;
  const Text K = v.RightBreak;  // ends a line of a right-side picture

  // Three cells beside the player, nearest first: "0" wall, blank open.
  v.SidePatterns = "00000 0 0 000    0 0    ";

  // The left three columns of the view for each side pattern.
  v.LeftPictures[0] = W + W + W + N + W + W + L + N + W + L + B + N + L;
  v.LeftPictures[1] = W + W + F + N + W + W + B + N + W + L + B + N + L;
  v.LeftPictures[2] = W + F + W + N + W + F + L + N + W + B + B + N + L;
  v.LeftPictures[3] = F + W + W + N + F + W + L + N + F + L + B + N;
  v.LeftPictures[4] = W + F + F + N + W + B + B + N + W + B + B + N + L;
  v.LeftPictures[5] = F + F + W + N + F + F + L + N + B + B + B + N + B;
  v.LeftPictures[6] = F + W + F + N + F + W + B + N + F + L + B + N;
  v.LeftPictures[7] = F + N + F;

  // The right three columns: each later line starts with RightBreak, whose
  // four blanks the composing rule cuts off again.
  v.RightPictures[0] = W + W + W + K + R + W + W + K + B + R + W + K + B + B + R;
  v.RightPictures[1] = F + W + W + K + B + W + W + K + B + R + W + K + B + B + R;
  v.RightPictures[2] = W + F + W + K + R + F + W + K + B + B + W + K + B + B + R;
  v.RightPictures[3] = W + W + F + K + R + W + F + K + B + R + F + K + B + B + B;
  v.RightPictures[4] = F + F + W + K + B + B + W + K + B + B + W + K + B + B + R;
  v.RightPictures[5] = W + F + F + K + R + F + F + K + B + B + B + K + B + B + B;
  v.RightPictures[6] = F + W + F + K + B + W + F + K + B + R + F + K + B + B + B;
  v.RightPictures[7] = B + B + F + K + B + B + F + K + B + B + B + K + B + B + B;
}

}  // namespace game
