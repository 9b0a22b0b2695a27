// The pieces of the settings reader that its tests drive directly: reading one
// field from a stream of bytes, and turning a field's text into a byte.
// ReadSettings (io.h) is built from them; nothing else in the game uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "numtext/numtext.h"

namespace io {

// The bytes a field is read from, one at a time: the open settings file, or a
// test's script.
class SettingsBytes {
 public:
  static constexpr int End = -1;    // the end of the file
  static constexpr int Error = -2;  // reading failed

  virtual ~SettingsBytes() = default;
  // The next byte (0-255), End or Error.
  virtual int Next() = 0;
};

// The longest field text that is kept. A longer field is still read to its end
// (so the next field starts where it should) but its further bytes are dropped;
// no number the game reads needs more, and a file of any size costs no more
// memory than this.
constexpr std::size_t SettingsFieldLimit = 4096;

// The most of the settings file that is read: bytes past it count as the
// file's end. Far more than any settings file holds (a few bytes), so every
// file of the fields the game reads gives the same values; a huge file costs
// a bounded time at start-up.
constexpr std::size_t SettingsReadLimit = std::size_t(16) << 20;

// Reads the next field, going on from where the previous one ended: blanks
// (space, tab) in front are skipped; a comma outside double quotes, a line
// feed, a carriage return followed by a line feed or by the end, a NUL or the
// end of the file end it and are used up. Double quotes and a carriage return
// followed by any other byte stay in the text. Gives nothing when the bytes end
// before the field starts, or when reading fails within it.
std::optional<numtext::Text> ReadTextField(SettingsBytes& bytes);

// The byte a field stands for: the number read from it with its fraction
// dropped, modulo 256; a number outside the range of int32 counts as 0.
std::uint8_t SettingsByte(const numtext::Text& field);

// The zoom a field asks for: the number read from it with its fraction
// dropped when that is 2 or more; 1 for anything else (no number, 0, 1, a
// negative number, a number outside the range of int32).
int SettingsZoom(const numtext::Text& field);

}  // namespace io
