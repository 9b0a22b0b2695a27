/*
 * Turns source text into numbered lines, then words, then checked values. ReadSource loads a file
 * and hands it to SplitSource, which strips comments and drops blank lines; callers pass each kept
 * line to SplitWords and the words to the Parse functions. Each SourceLine carries its file and
 * number, so a fault found late in that path can still name its place. Faults leave as a
 * SourceError, never as a return value.
 */
#include "tools/source_text.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace assets {

void SourceLine::Fail(const std::string& message) const {
  throw SourceError(file + ":" + std::to_string(number) + ": " + message);
}

void Source::Fail(const std::string& message) const {
  throw SourceError(file + ": " + message);
}

namespace {

// Cuts a "//" comment that is not inside double quotes, then the blanks
// around what is left.
std::string StripComment(const std::string& raw) {
  // Tracking quotes keeps a label such as "a//b" whole, since its slashes are not a comment.
  bool quoted = false;
  std::size_t end = raw.size();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && quoted) {
      ++i;  // an escaped character never ends the quote or starts a comment
    } else if (raw[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && raw[i] == '/' && i + 1 < raw.size() && raw[i + 1] == '/') {
      end = i;
      break;
    }
  }
  const std::string kept = raw.substr(0, end);
  // The carriage return counts as a blank because ReadSource opens files in binary mode, which can
  // leave one at the end of a line.
  const auto first = kept.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = kept.find_last_not_of(" \t\r");
  return kept.substr(first, last - first + 1);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

Source SplitSource(const std::string& text, const std::string& file) {
  Source source{file, {}};
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Counted before blank lines are dropped, so the numbers match what an editor shows.
    ++number;
    std::string kept = StripComment(raw);
    if (!kept.empty()) source.lines.push_back({file, number, std::move(kept)});
  }
  return source;
}

Source ReadSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return SplitSource(text.str(), path);
}

std::vector<std::string> SplitWords(const SourceLine& line) {
  std::vector<std::string> words;
  const std::string& s = line.text;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    bool quoted = false;
    // Quotes may open and close inside a word: ab"c d"e gives the one word abc de, and "" gives an
    // empty word.
    while (i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t'))) {
      const char c = s[i];
      if (c == '"') {
        quoted = !quoted;
        ++i;
      } else if (c == '\\') {
        if (i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
          word += s[i + 1];
          // The two-character escapes are tried first; the bound on i + 3 keeps all three digits
          // inside the text.
          i += 2;
        } else if (i + 3 < s.size() && IsDigit(s[i + 1]) && IsDigit(s[i + 2]) &&
                   IsDigit(s[i + 3])) {
          // For example, \065 gives 0 * 100 + 6 * 10 + 5 = 65, while \256 is refused because a
          // character is one byte.
          const int code = (s[i + 1] - '0') * 100 + (s[i + 2] - '0') * 10 + (s[i + 3] - '0');
          if (code > 255) line.Fail("character code \\" + s.substr(i + 1, 3) + " is above 255");
          word += static_cast<char>(static_cast<unsigned char>(code));
          i += 4;
        } else {
          line.Fail("a backslash must be followed by three digits, \\ or \"");
        }
      } else {
        word += c;
        ++i;
      }
    }
    if (quoted) line.Fail("a quoted text is not closed");
    words.push_back(std::move(word));
  }
  return words;
}

int ParseInt(const SourceLine& line, const std::string& word, int low, int high,
             const std::string& what) {
  // The range check comes first, so the casts below see only values that fit an int. Forms such as
  // 3.0 or 1e1 pass as 3 and 10, but 3.5 differs from its truncated 3 and fails.
  const double value = ParseReal(line, word, low, high, what);
  if (value != static_cast<double>(static_cast<long>(value))) {
    line.Fail(what + " must be a whole number, not \"" + word + "\"");
  }
  return static_cast<int>(value);
}

double ParseReal(const SourceLine& line, const std::string& word, double low, double high,
                 const std::string& what) {
  const char* begin = word.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old value would look like a
  // failure.
  errno = 0;
  const double value = std::strtod(begin, &end);
  // The end pointer must reach the end of the word, which refuses trailing text such as 3x.
  if (word.empty() || end != begin + word.size() || errno != 0) {
    line.Fail(what + " must be a number, not \"" + word + "\"");
  }
  // Written as a negated test so that NaN, which strtod accepts and which fails both comparisons,
  // is refused too.
  if (!(value >= low && value <= high)) {
    std::ostringstream range;
    range << what << " must lie from " << low << " to " << high << ", not " << word;
    line.Fail(range.str());
  }
  return value;
}

Rgb ParseColour(const SourceLine& line, const std::string& word) {
  auto hex = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (word.size() == 7 && word[0] == '#') {
    int v[6];
    bool ok = true;
    for (int k = 0; k < 6; ++k) {
      // A character that is not a hex digit gives -1, which clears ok and leads to the failure
      // below. In #1E90FF the first pair is 1 * 16 + 14 = 30.
      v[k] = hex(word[1 + k]);
      ok = ok && v[k] >= 0;
    }
    if (ok) {
      return {static_cast<std::uint8_t>(v[0] * 16 + v[1]),
              static_cast<std::uint8_t>(v[2] * 16 + v[3]),
              static_cast<std::uint8_t>(v[4] * 16 + v[5])};
    }
  }
  line.Fail("a colour is written #RRGGBB, not \"" + word + "\"");
}

}  // namespace assets
