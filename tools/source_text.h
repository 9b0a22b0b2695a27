// Reading the generator's hand-written sources: lines, words, numbers and
// colours, with errors that name the file and line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace assets {

// A fault in a source file or in writing an output. The generator stops at
// the first one and prints its text, which starts with "file:line:" when it
// comes from a source line.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SourceLine {
  std::string file;  // for messages
  int number = 0;    // 1-based
  std::string text;  // without its comment and surrounding blanks; never empty

  // Throws a SourceError whose text is "file:number: message".
  [[noreturn]] void Fail(const std::string& message) const;
};

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A source file: its name and its meaningful lines.
struct Source {
  std::string file;
  std::vector<SourceLine> lines;

  // Throws a SourceError whose text is "file: message", for faults of the
  // file as a whole, such as something it never sets.
  [[noreturn]] void Fail(const std::string& message) const;
};

// Splits source text into its meaningful lines. "//" starts a comment that
// runs to the end of the line (outside double quotes); lines left blank are
// dropped. `file` is used only in messages.
Source SplitSource(const std::string& text, const std::string& file);

// Reads a source file and splits it; throws a SourceError if it cannot be read.
Source ReadSource(const std::string& path);

// Splits a line into words at blanks. A word in double quotes may hold blanks;
// the quotes are dropped. In every word, "\NNN" (three decimal digits) stands
// for the character code NNN, "\\" for a backslash and "\"" for a quote, so a
// label can name any glyph of the font. Throws on an unclosed quote or a bad
// escape.
std::vector<std::string> SplitWords(const SourceLine& line);

// A whole number or a decimal number written in `word`, within [low, high];
// throws with `what` in the message otherwise.
int ParseInt(const SourceLine& line, const std::string& word, int low, int high,
             const std::string& what);
double ParseReal(const SourceLine& line, const std::string& word, double low, double high,
                 const std::string& what);

// A colour written "#RRGGBB".
Rgb ParseColour(const SourceLine& line, const std::string& word);

}  // namespace assets
