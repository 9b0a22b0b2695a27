// Text on the pocket screen: a cursor of 20 columns by 4 rows (rows 4 and 5
// lie below the panel) and one glyph picture drawn per character.
#include "picture/picture.h"
#include "screen/screen.h"

namespace screen {

std::int16_t CursorColumn = 0;
std::int16_t CursorRow = 0;

namespace {

// Wraps and trailing line breaks stop at row 5; a code 13 stops at row 3.
constexpr std::int16_t LastWrapRow = 5;
constexpr std::int16_t LastBreakRow = 3;

void NextRow(std::int16_t lastRow) {
  CursorRow = std::int16_t(CursorRow + 1);
  if (CursorRow > lastRow) CursorRow = lastRow;
}

}  // namespace

void Locate(std::int16_t column, std::int16_t row) {
  CursorColumn = column;
  CursorRow = row;
}

void ClearScreen() {
  picture::PictureTable[picture::LcdPanel].DrawAt(PanelLeft, PanelTop, 0);
  CursorColumn = 0;
  CursorRow = 0;
}

void PrintChar(std::uint8_t code, std::int16_t wrapColumn) {
  if (code >= 32) {
    picture::PictureTable[code].DrawAt(ScreenLeft + CellPitch * CursorColumn,
                                       ScreenTop + CellPitch * CursorRow, 0);
    CursorColumn = std::int16_t(CursorColumn + 1);
    if (CursorColumn > 19) {
      CursorColumn = wrapColumn;
      NextRow(LastWrapRow);
    }
  } else if (code == 13) {
    CursorColumn = 0;
    NextRow(LastBreakRow);
  }
}

void PrintText(const numtext::Text& text, std::int16_t lineBreak) {
  if (text.empty()) return;
  for (const char c : text) PrintChar(std::uint8_t(c), lineBreak);
  if (lineBreak != 0) {
    CursorColumn = 0;
    NextRow(LastWrapRow);
  }
}

}  // namespace screen
