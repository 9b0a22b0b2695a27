// The text cursor and where characters are drawn.
#include <gtest/gtest.h>

#include "screen/screen.h"
#include "tests/support/solid_glyphs.h"

namespace {

using solid_glyphs::GlyphColour;
using solid_glyphs::Table;

// The colour of the top-left pixel of cell (column, row).
std::uint32_t CellColour(int column, int row) {
  // Cells are 32 pixels square, so cell (19, 0) is read at (123 + 608, 86) = (731, 86).
  return Table::At(screen::ScreenLeft + 32 * column, screen::ScreenTop + 32 * row);
}

struct CursorCase {
  const char* name;
  std::int16_t column, row;
  // Carries its own length, so a case can hold a zero character in the middle.
  std::string text;
  // A nonzero value adds a single row after the text: 3 in the last case still moves only from row
  // 1 to row 2.
  std::int16_t lineBreak;
  std::int16_t wantColumn, wantRow;
};

// A row holds 20 columns, so 25 characters leave 5 in row 1. Wraps and the trailing line break
// stop at row 5, code 13 already at row 3.
TEST(PrintText, MovesTheCursorByItsRules) {
  Table table;
  const CursorCase cases[] = {
      {"25 characters wrap to the next row", 0, 0, std::string(25, 'A'), 0, 5, 1},
      {"20 characters from row 3 go to row 4", 0, 3, std::string(20, 'A'), 0, 0, 4},
      {"a wrap at row 5 stays in row 5", 19, 5, "A", 0, 0, 5},
      {"a trailing line break at row 5 stays in row 5", 3, 5, "AB", 1, 0, 5},
      {"a line break after two characters", 0, 0, "AB", 1, 0, 1},
      {"an empty text moves nothing, even with a line break", 7, 2, "", 1, 7, 2},
      {"code 13 at row 3 stays in row 3", 6, 3, "\r", 0, 0, 3},
      {"code 13 moves to the next row's start", 6, 1, "AB\rC", 0, 1, 2},
      {"codes below 32 other than 13 are skipped", 0, 0,
       std::string("A\x01\x1f\x00"
                   "B",
                   5),
       0, 2, 0},
      {"a column past the row wraps after one character", 25, 0, "A", 0, 0, 1},
      {"a line break wraps to the given column", 19, 0, "A", 3, 0, 2},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen::Locate(c.column, c.row);
    screen::PrintText(c.text, c.lineBreak);
    EXPECT_EQ(screen::CursorColumn, c.wantColumn);
    EXPECT_EQ(screen::CursorRow, c.wantRow);
  }
}

TEST(PrintText, DrawsEachGlyphInItsCell) {
  Table table;
  screen::Locate(18, 0);
  // The literal is split because \x05C would be read as one hex escape; the length 4 counts A, B,
  // code 5 and C.
  screen::PrintText(std::string("AB\x05"
                                "C",
                                4),
                    0);
  EXPECT_EQ(CellColour(18, 0), GlyphColour('A'));
  EXPECT_EQ(CellColour(19, 0), GlyphColour('B'));
  EXPECT_EQ(CellColour(0, 1), GlyphColour('C'));  // code 5 took no cell
  // The far corner of cell (19, 0), pixel (762, 117): the glyph must reach it.
  EXPECT_EQ(Table::At(123 + 32 * 19 + 31, 86 + 31), GlyphColour('B'));

  // Row 4 lies below the dot matrix, at y = 214; column 25 at x = 923.
  screen::Locate(0, 4);
  screen::PrintText("D", 0);
  EXPECT_EQ(Table::At(123, 214), GlyphColour('D'));
  // The wrap comes after drawing, so E still lands in column 25.
  screen::Locate(25, 0);
  screen::PrintText("E", 0);
  EXPECT_EQ(Table::At(923, 86), GlyphColour('E'));
  // Negative places draw left of and above the matrix, unclipped.
  screen::Locate(-1, -1);
  screen::PrintText("F", 0);
  EXPECT_EQ(Table::At(91, 54), GlyphColour('F'));
}

TEST(PrintText, MissingGlyphLeavesItsCellAndStillAdvances) {
  Table table('A');
  // A known background tells an untouched cell from a drawn one.
  Table::Fill(0x00777777);
  screen::Locate(0, 0);
  screen::PrintText("BAB", 0);
  EXPECT_EQ(CellColour(0, 0), GlyphColour('B'));
  EXPECT_EQ(CellColour(1, 0), 0x00777777u);
  EXPECT_EQ(CellColour(2, 0), GlyphColour('B'));
  EXPECT_EQ(screen::CursorColumn, 3);
}

TEST(ClearScreen, DrawsThePanelAndHomesTheCursor) {
  Table table;
  screen::Locate(7, 2);
  screen::PrintText("X", 0);
  screen::ClearScreen();
  EXPECT_EQ(screen::CursorColumn, 0);
  EXPECT_EQ(screen::CursorRow, 0);
  EXPECT_EQ(Table::At(115, 78), solid_glyphs::Panel);
  // The panel must have painted over the X.
  EXPECT_EQ(CellColour(7, 2), solid_glyphs::Panel);
  // The panel spans x = 115 to 770: 20 cells of 32 pixels plus 8 on each side. The pixels at 114
  // and 771 are the first outside it.
  EXPECT_EQ(Table::At(114, 78), 0u);
  EXPECT_EQ(Table::At(115 + 656, 78), 0u);
}

}  // namespace
