// The pocket screen: 20 x 4 character cells of 8 x 8 dots on the panel
// picture, drawn by copying glyph pictures. The screen keeps no model of its
// contents: what the window shows is the screen.
#pragma once

#include <cstdint>

#include "numtext/numtext.h"

namespace screen {

// Where the panel picture and the dot matrix lie in the client area.
constexpr int PanelLeft = 115;
constexpr int PanelTop = 78;
constexpr int ScreenLeft = 123;
constexpr int ScreenTop = 86;
constexpr int CellPitch = 32;
constexpr int DotPitch = 4;

// The text cursor, program-wide; 0, 0 at start.
extern std::int16_t CursorColumn;
extern std::int16_t CursorRow;

// ---- Text cells (game thread).

// Sets the cursor; no check, no drawing.
void Locate(std::int16_t column, std::int16_t row);
// Prints each byte of `text` at the cursor; a non-zero `lineBreak` ends the
// text with a new line. The game always passes 0.
void PrintText(const numtext::Text& text, std::int16_t lineBreak);
// Redraws the blank panel and homes the cursor.
void ClearScreen();
// One character: codes 32-255 draw their glyph and advance, 13 starts a new
// line, other codes do nothing. Used by PrintText.
void PrintChar(std::uint8_t code, std::int16_t wrapColumn);

// ---- Dots and lines (game thread). Coordinates in dots, x 0-159, y 0-31.

// Draws the lit (1) or unlit (0) dot picture at dot (x, y), then yields;
// outside the matrix does nothing.
void PlotDot(double x, double y, std::uint8_t lit);
// A line of lit dots from (x1, y1) to (x2, y2); the end point is drawn again.
void DrawLine(double x1, double y1, double x2, double y2);
// The same line of unlit dots.
void EraseLine(double x1, double y1, double x2, double y2);

// ---- Start-up (main sequence, once).

// Loads and draws the device picture, loads the blank panel, clears the
// screen and loads the 256 glyphs.
void LoadScreenPictures();
// Loads "res\chr\c000.g_" to "res\chr\c255.g_" into slots 0-255.
void LoadGlyphSet();

}  // namespace screen
