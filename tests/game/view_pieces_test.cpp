// The view pieces, byte for byte, and the line structure of the side
// pictures that composing the view relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game.h"

namespace {

// Builds the global view pieces with BuildViewPieces and checks them in two ways: byte by byte
// against a written-out table, and by the line breaks inside the eight left and eight right
// pictures. Codes turns a text into a list of ints, going through unsigned char so that 135 stays
// 135 where a signed char would make it negative. Both tests read the same global through P, and
// each builds the pieces itself first, so neither depends on the other having run.
std::vector<int> Codes(const std::string& t) {
  std::vector<int> codes;
  for (unsigned char c : t) codes.push_back(c);
  return codes;
}

// The row points at the piece instead of copying it, so the text is read only when the loop
// compares it. The name labels a failure, as the codes alone would not tell which piece differs.
struct PieceCase {
  const char* name;
  const std::string* piece;
  std::vector<int> codes;
};

// Being a reference, this can be bound before the pieces are built and still shows what
// BuildViewPieces last wrote.
const game::ViewPiecesState& P = game::ViewPieces;

TEST(ViewPiecesTest, EveryPieceHoldsItsCodes) {
  game::BuildViewPieces();
  // SidePatterns is eight groups of three characters: "000", "00 ", "0 0", " 00", "0  ", "  0", "
  // 0 ", "   ". A group's place is also the index of its left and right picture, so reordering one
  // list means reordering all three.
  const std::vector<PieceCase> cases = {
      {"SideWallChar", &P.SideWallChar, {135}},
      {"RightEdgeChar", &P.RightEdgeChar, {230}},
      {"LeftEdgeChar", &P.LeftEdgeChar, {231}},
      {"FrontWallChar", &P.FrontWallChar, {254}},
      {"LineBreakChar", &P.LineBreakChar, {13}},
      {"FrontWallRun", &P.FrontWallRun, {254, 254, 254, 254, 254, 254, 254, 254}},
      {"RightBreak", &P.RightBreak, {13, 32, 32, 32, 32}},
      {"SidePatterns", &P.SidePatterns, Codes("00000 0 0 000    0 0    ")},
      {"LeftPictures[0]",
       &P.LeftPictures[0],
       {135, 135, 135, 13, 135, 135, 231, 13, 135, 231, 32, 13, 231}},
      {"LeftPictures[1]",
       &P.LeftPictures[1],
       {135, 135, 254, 13, 135, 135, 32, 13, 135, 231, 32, 13, 231}},
      {"LeftPictures[2]",
       &P.LeftPictures[2],
       {135, 254, 135, 13, 135, 254, 231, 13, 135, 32, 32, 13, 231}},
      {"LeftPictures[3]",
       &P.LeftPictures[3],
       {254, 135, 135, 13, 254, 135, 231, 13, 254, 231, 32, 13}},
      {"LeftPictures[4]",
       &P.LeftPictures[4],
       {135, 254, 254, 13, 135, 32, 32, 13, 135, 32, 32, 13, 231}},
      {"LeftPictures[5]",
       &P.LeftPictures[5],
       {254, 254, 135, 13, 254, 254, 231, 13, 32, 32, 32, 13, 32}},
      {"LeftPictures[6]",
       &P.LeftPictures[6],
       {254, 135, 254, 13, 254, 135, 32, 13, 254, 231, 32, 13}},
      {"LeftPictures[7]", &P.LeftPictures[7], {254, 13, 254}},
      {"RightPictures[0]", &P.RightPictures[0], {135, 135, 135, 13, 32, 32, 32, 32, 230,
                                                 135, 135, 13,  32, 32, 32, 32, 32, 230,
                                                 135, 13,  32,  32, 32, 32, 32, 32, 230}},
      {"RightPictures[1]", &P.RightPictures[1], {254, 135, 135, 13, 32, 32, 32, 32, 32,
                                                 135, 135, 13,  32, 32, 32, 32, 32, 230,
                                                 135, 13,  32,  32, 32, 32, 32, 32, 230}},
      {"RightPictures[2]", &P.RightPictures[2], {135, 254, 135, 13, 32, 32, 32, 32, 230,
                                                 254, 135, 13,  32, 32, 32, 32, 32, 32,
                                                 135, 13,  32,  32, 32, 32, 32, 32, 230}},
      {"RightPictures[3]", &P.RightPictures[3], {135, 135, 254, 13, 32, 32, 32, 32, 230,
                                                 135, 254, 13,  32, 32, 32, 32, 32, 230,
                                                 254, 13,  32,  32, 32, 32, 32, 32, 32}},
      {"RightPictures[4]", &P.RightPictures[4], {254, 254, 135, 13, 32, 32, 32, 32, 32,
                                                 32,  135, 13,  32, 32, 32, 32, 32, 32,
                                                 135, 13,  32,  32, 32, 32, 32, 32, 230}},
      {"RightPictures[5]", &P.RightPictures[5], {135, 254, 254, 13, 32, 32, 32, 32, 230,
                                                 254, 254, 13,  32, 32, 32, 32, 32, 32,
                                                 32,  13,  32,  32, 32, 32, 32, 32, 32}},
      {"RightPictures[6]", &P.RightPictures[6], {254, 135, 254, 13, 32, 32, 32, 32, 32,
                                                 135, 254, 13,  32, 32, 32, 32, 32, 230,
                                                 254, 13,  32,  32, 32, 32, 32, 32, 32}},
      {"RightPictures[7]", &P.RightPictures[7], {32, 32,  254, 13, 32, 32, 32, 32, 32,
                                                 32, 254, 13,  32, 32, 32, 32, 32, 32,
                                                 32, 13,  32,  32, 32, 32, 32, 32, 32}},
  };
  for (const PieceCase& c : cases) EXPECT_EQ(Codes(*c.piece), c.codes) << c.name;
}

// A picture with more than three breaks would give a fifth line; the right
// pictures need exactly three so that every line after the first starts with
// the four blanks that composing cuts off.
TEST(ViewPiecesTest, SidePicturesBreakIntoAtMostFourLines) {
  game::BuildViewPieces();
  // Spelled out here instead of taken from P.RightBreak, so that a change to that piece cannot
  // shift the expected value along with the pictures.
  const std::string rightBreak = "\r    ";
  for (int p = 0; p < 8; ++p) {
    const std::string& left = P.LeftPictures[p];
    const std::string& right = P.RightPictures[p];
    // Fewer breaks are allowed on the left: LeftPictures[7] is 254, 13, 254, just two lines, and
    // the composed view has blanks in the rows it lacks.
    EXPECT_LE(std::count(left.begin(), left.end(), '\r'), 3) << "left " << p;
    EXPECT_EQ(std::count(right.begin(), right.end(), '\r'), 3) << "right " << p;
    for (std::size_t at = right.find('\r'); at != std::string::npos;
         at = right.find('\r', at + 1)) {
      // In RightPictures[0] the first break is at 3 and 32, 32, 32, 32, 230 follow: with four
      // blanks cut, 230 is the first of the next line's three columns. A break too close to the
      // end gives compare a shorter text, which also counts as a difference.
      EXPECT_EQ(right.compare(at, rightBreak.size(), rightBreak), 0)
          << "right " << p << " at " << at;
    }
  }
}

}  // namespace
