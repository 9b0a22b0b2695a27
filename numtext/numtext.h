// Numbers and texts as the game computes with them.
//
// A Text is a value: a sequence of byte codes 0-255 with its length. Positions
// in texts count from 1. Numbers are doubles; whole numbers are taken from
// them with TruncateToInt (towards zero), or with FloorToInt where the game
// rounds down. Nothing here fails: out-of-range positions give an empty or a
// whole text, unreadable numbers give 0.
//
// Every function is pure and safe on any input: texts of any bytes and any
// length, every double including infinities and NaN, every int.
#pragma once

#include <cstdint>
#include <string>

namespace numtext {

using Text = std::string;

// ---- Number to text: the game's own format (up to 15 significant digits).

// The digit record of a value: 15 digits D, decimal exponent E (digits before
// the point in plain notation) and the sign N. The value is
// D[0].D[1]...D[14] x 10^(E-1). Zero (either sign) gives fifteen "0", E = 0 and
// N clear; so do infinities and NaN, which FormatNumber handles itself. Used by
// FormatNumber.
struct DigitRecord {
  char D[15];
  int E = 0;
  bool N = false;
};
DigitRecord DecimalDigits(double v);

// The text the pocket screen shows for a number: "100", "82.5", "-2.5",
// "1.00000000000000e+015", "1.00000000000000e-05". Never "-0", never more than
// 22 characters. Infinities give "inf" and "-inf", NaN gives "nan" (the game
// never shows them). Called by the game for the stage number and the scores.
Text FormatNumber(double v);

// ---- Text to number.

// Reads a decimal number with one optional sign and a fraction, or "&H"/"&O"
// forms; stops quietly at the first character that does not fit. Hexadecimal
// and octal values of 2^63 and more keep their true size (rounded to a double,
// infinity past the double range) rather than wrapping. Called by the stage
// data, the movement tables and the settings reader.
double ParseNumber(const Text& text);

// ---- The text and number rules the game code relies on.

// Drops the fraction towards zero; values whose whole part lies outside int32,
// and NaN, give INT32_MIN.
std::int32_t TruncateToInt(double x);
// The largest whole number not above x; INT32_MIN where that lies outside
// int32, and for NaN.
std::int32_t FloorToInt(double x);
// x - FloorToInt(x): from 0 up to but not including 1 (for x within int32).
double FractionPart(double x);
// x * -1 when x < 0, otherwise x (so -0 stays -0).
double AbsValue(double x);
// 1, 0 or -1; 0 for NaN.
int SignOf(double x);

// `count` characters from 1-based `start`; count 0 means to the end. A start
// below 1 or past the end gives the empty text, and so does a negative count.
Text MidText(const Text& t, int start, int count);
// The first `count` characters (the whole text when count is its length or
// more, the empty text when count is 0 or negative).
Text LeftText(const Text& t, int count);
// The last `count` characters (the whole text when count is its length or
// more, the empty text when count is 0 or negative).
Text RightText(const Text& t, int count);
// A text of one character with the low 8 bits of `code`.
Text CharText(int code);
// The code of the first character, 0 for the empty text.
int CharCode(const Text& t);
// Same length and the same bytes.
bool TextEquals(const Text& a, const Text& b);

}  // namespace numtext
