// The readers of the generator's hand-written sources: what they accept, and
// that a mistake stops the build with the file and line that hold it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/beeps.h"
#include "tools/device.h"
#include "tools/font.h"
#include "tools/icons.h"
#include "tools/lcd.h"
#include "tools/source_text.h"

namespace {

using namespace assets;

// Feeds short source texts to the parsers for fonts, screen colours, beeps, the device and icons,
// and checks both the parsed values and the error messages. Src splits a text into numbered lines
// under the name src.txt, which is why the expected messages begin with that name. ErrorOf turns a
// thrown SourceError into its message, and ExpectErrors runs a table of faulty texts through one
// parser, looking for a part of the message. Line numbers in the expected messages count from 1 in
// the text given, so adding a line to a text shifts them.
Source Src(const std::string& text) {
  return SplitSource(text, "src.txt");
}

// The message of the SourceError that `parse` throws, or "" if it throws none.
template <typename Parse>
std::string ErrorOf(Parse parse) {
  try {
    parse();
  } catch (const SourceError& error) {
    // Copied into a string here, because the exception object ends with this handler. Exceptions
    // of other types are not caught and fail the test.
    return error.what();
  }
  // No expected message in the tables is empty, so a parser that wrongly accepts a text fails the
  // search for its message.
  return "";
}

// Holds plain pointers and owns nothing, so the strings behind them must live until ExpectErrors
// returns.
struct BadSource {
  const char* text;
  const char* message;  // part of the expected error, including its line
};

// `parse` is a function pointer, so a lambda passed here must capture nothing.
void ExpectErrors(const std::vector<BadSource>& cases, void (*parse)(const Source&)) {
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.text);
    // Src runs inside the lambda too, so an error thrown while the text is being split is reported
    // like one from the parser.
    const std::string error = ErrorOf([&] { parse(Src(c.text)); });
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: \"" << error << "\"";
  }
}

TEST(SourceText, CommentsAndBlankLinesGoWhileLineNumbersStay) {
  const auto lines = Src("// heading\n\n  a b  // note\n\"x // y\" z\n").lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].number, 3);
  EXPECT_EQ(lines[0].text, "a b");
  EXPECT_EQ(lines[1].text, "\"x // y\" z") << "a comment never starts inside quotes";
}

TEST(SourceText, WordsHonourQuotesAndCharacterCodes) {
  // Character codes are decimal, three digits long: \232 is byte E8 (hex), and \065 is 65, the
  // letter A, where C++ would read an octal 53. The raw string passes the backslashes on
  // untouched.
  const auto lines = Src(R"(key "SPACE BAR" \232 "a\\b" "say \"hi\"" x\065)").lines;
  EXPECT_EQ(SplitWords(lines[0]),
            (std::vector<std::string>{"key", "SPACE BAR", "\xE8", "a\\b", "say \"hi\"", "xA"}));
  // The three mistakes are an open quote, a code above one byte, and a backslash followed by a
  // single digit. In the expected text, \\300 is an ordinary C++ literal for one backslash and
  // 300.
  ExpectErrors({{R"(text "open)", "src.txt:1: a quoted text is not closed"},
                {R"(text \300)", "src.txt:1: character code \\300 is above 255"},
                {R"(text \7)", "src.txt:1: a backslash must be followed"}},
               [](const Source& source) { SplitWords(source.lines[0]); });
}

TEST(SourceText, NumbersAndColoursAreChecked) {
  // Made by hand with line number 4, so the messages below show that the number comes from the
  // SourceLine and not from the value.
  const SourceLine line{"src.txt", 4, "x"};
  EXPECT_EQ(ParseInt(line, "12", 0, 20, "n"), 12);
  EXPECT_DOUBLE_EQ(ParseReal(line, "0.25", 0, 1, "v"), 0.25);
  EXPECT_EQ(ParseColour(line, "#1a2B3c"), (Rgb{0x1A, 0x2B, 0x3C}));
  EXPECT_EQ(ErrorOf([&] { ParseInt(line, "21", 0, 20, "n"); }),
            "src.txt:4: n must lie from 0 to 20, not 21");
  EXPECT_EQ(ErrorOf([&] { ParseInt(line, "1.5", 0, 20, "n"); }),
            "src.txt:4: n must be a whole number, not \"1.5\"");
  EXPECT_EQ(ErrorOf([&] { ParseReal(line, "3x", 0, 20, "v"); }),
            "src.txt:4: v must be a number, not \"3x\"");
  // Comparisons of nan with either limit are false, so a check that only asks "below or above"
  // would let it through. This keeps the range check strict about it.
  EXPECT_NE(ErrorOf([&] { ParseReal(line, "nan", 0, 20, "v"); }).find("v must lie"),
            std::string::npos);
  // In turn: no # sign, five digits, a digit that is not hexadecimal, and seven digits.
  for (const char* bad : {"1a2b3c", "#1a2b3", "#1a2b3g", "#1a2b3c4"}) {
    EXPECT_NE(ErrorOf([&] { ParseColour(line, bad); }), "") << bad;
  }
}

// A font source with every required glyph: code 65 drawn as given, all
// others a single dot in the top-left corner.
std::string FontSource(const std::string& glyph65 = "") {
  std::string text;
  for (int code = 32; code < 256; ++code) {
    text += std::to_string(code) + "\n";
    // `glyph65` must hold eight rows, the last one ending in a newline too, or the next code would
    // run into it. Left empty, code 65 gets the single dot like the others.
    if (code == 65 && !glyph65.empty()) {
      text += glyph65;
      continue;
    }
    text += "#.......\n";
    for (int row = 1; row < 8; ++row) text += "........\n";
  }
  return text;
}

TEST(FontSource, ReadsGlyphsRowsFromTheTop) {
  const Font font = ParseFont(Src(FontSource(
      "........\n........\n.######.\n........\n........\n........\n........\n#......#\n")));
  const Glyph a = font.Get(65);
  // Indices are [row][column]. Row 2 is .######. and row 7 is #......#, so reading the rows from
  // the bottom or swapping the indices would break these expectations.
  EXPECT_FALSE(a.dots[0][1]);
  EXPECT_TRUE(a.dots[2][1]);
  EXPECT_TRUE(a.dots[7][0]);
  EXPECT_TRUE(a.dots[7][7]);
  EXPECT_FALSE(a.dots[7][6]);
  // A glyph left out stays unset in `glyphs`, while Get turns it into a blank one.
  EXPECT_FALSE(font.glyphs[5]) << "codes below 32 may be left out";
  EXPECT_EQ(font.Get(5), Glyph{}) << "and are then blank";
}

TEST(FontSource, MistakesNameTheirLine) {
  // Seven rows, one short of a glyph, so a case completes it with one more row or leaves it short
  // on purpose.
  const std::string rows = "........\n........\n........\n........\n........\n........\n........\n";
  ExpectErrors({{"40\n#......\n", "src.txt:2: a row of glyph 40 must be 8 characters"},
                {"40\n#......x\n", "src.txt:2: a row of glyph 40"},
                {"A\n", "src.txt:1: expected the code of a glyph"},
                {"300\n", "src.txt:1: a glyph's code must lie from 0 to 255"},
                {"1\n", "src.txt:1: codes 0 and 1 are the dots"},
                {"40\n........\n........\n", "src.txt:1: glyph 40 has fewer than 8 rows"},
                {("40\n" + rows + "........\n40\n").c_str(), "src.txt:10: glyph 40 is drawn twice"},
                {("32\n" + rows + "........\n").c_str(), "src.txt: glyph 33 is missing"}},
               [](const Source& source) { ParseFont(source); });
  // A glyph with seven rows runs into the next glyph's code.
  EXPECT_NE(ErrorOf([&] {
              ParseFont(Src("40\n" + rows + "41\n" + rows + "........\n"));
            }).find("src.txt:9: a row of glyph 40"),
            std::string::npos);
}

TEST(FontSource, LetteringIsProportional) {
  const Font font = ParseFont(Src(FontSource()));
  // Each one-dot glyph takes one column and one blank column; the last
  // glyph's blank column does not count.
  EXPECT_EQ(TextWidth(font, "AAA", 3), 5 * 3);
  // With no glyphs there is no blank column to drop, so the width must be 0 and not negative.
  EXPECT_EQ(TextWidth(font, "", 3), 0);
}

// Sets all seven values in one complete source, which the reader must accept.
const char* const LcdText =
    "ground #b0c0a0\nunlit #a0b090\nlit #102010\ndot 3\nrim #303030\nglint #d0d0d0\n"
    "shade #808080\n";

TEST(LcdSource, ReadsEverySetting) {
  const LcdLook look = ParseLcdLook(Src(LcdText));
  EXPECT_EQ(look.lit, (Rgb{0x10, 0x20, 0x10}));
  EXPECT_EQ(look.dotSize, 3);
  // A mistake within a line is reported before the check for completeness: "dot 5" gives its own
  // error although the other settings are missing too. A setting that is absent has no line to
  // name.
  ExpectErrors({{"ground #b0c0a0\n", "src.txt: \"unlit\" is not set"},
                {"ground #b0c0a0\nground #b0c0a0\n", "src.txt:2: \"ground\" is set twice"},
                {"colour #b0c0a0\n", "src.txt:1: unknown setting \"colour\""},
                {"dot 5\n", "src.txt:1: the dot size must lie from 1 to 4"},
                {"ground\n", "src.txt:1: expected a name and one value"}},
               [](const Source& source) { ParseLcdLook(source); });
}

TEST(BeepSource, ReadsBothBeeps) {
  // The second beep lists its settings in another order than the first, so values must be matched
  // by name and not by place.
  const BeepSet set = ParseBeeps(
      Src("rate 22050\n"
          "beep0 frequency=2000 length=70 attack=2 release=10 volume=0.5 harmonics=3\n"
          "beep1 harmonics=1 volume=0.4 release=10 attack=2 length=90 frequency=1000\n"));
  EXPECT_EQ(set.sampleRate, 22050);
  ASSERT_EQ(set.beeps.size(), 2u);
  EXPECT_EQ(set.beeps[1].name, "beep1");
  EXPECT_DOUBLE_EQ(set.beeps[1].frequency, 1000);
  EXPECT_DOUBLE_EQ(set.beeps[1].lengthMs, 90);
  EXPECT_EQ(set.beeps[0].harmonics, 3);
}

TEST(BeepSource, MistakesNameTheirLine) {
  // A complete and valid set of settings, so that a case which adds to it or varies it holds just
  // the one mistake meant.
  const std::string ok = "frequency=2000 length=70 attack=2 release=10 volume=0.5 harmonics=3";
  const std::string rate = "rate 22050\n";
  const std::string b0 = "beep0 " + ok + "\n";
  // Case i must give messages[i], so a new case needs an entry at the same place in both lists.
  // Among them, an attack of 15 and a release of 10 make 25 ms in a beep of 20, and 5000 Hz lies
  // above 4000, half the sample rate of 8000, the highest pitch such a rate can carry.
  const std::vector<std::string> texts = {
      rate + "beep1 " + ok + "\n",
      rate + b0 + "beep1 " + ok + "\nbeep2 " + ok + "\n",
      rate + "beep0 frequency=2000 length=70\n",
      rate + "beep0 " + ok + " pitch=3\n",
      rate + "beep0 " + ok + " volume=0.2\n",
      rate + "beep0 frequency=2000 length=20 attack=15 release=10 volume=0.5 harmonics=3\n",
      rate + "beep0 frequency=2000 length=70 attack=2 release=10 volume=2 harmonics=3\n",
      rate + "beep0 frequency=2000 length=70 attack=2 release=10 volume=0.5 harmonics=2.5\n",
      rate + b0,
      b0 + "beep1 " + ok + "\n",
      "rate 8000\nbeep0 frequency=5000 length=70 attack=2 release=10 volume=0.5 harmonics=3\n"
      "beep1 " +
          ok + "\n",
  };
  const char* const messages[] = {
      "src.txt:2: expected the line of beep0, not \"beep1\"",
      "src.txt:4: only beep0 and beep1 are made",
      "src.txt:2: attack is not set",
      "src.txt:2: expected NAME=VALUE",
      "src.txt:2: volume is set twice",
      "src.txt:2: attack and release together are longer than the beep",
      "src.txt:2: volume must lie from 0.01 to 1",
      "src.txt:2: harmonics must be a whole number",
      "src.txt: beep0 and beep1 must both be set",
      "src.txt: the rate is not set",
      "src.txt: beep0 is too high for the sample rate",
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    // Calls ErrorOf directly, since these texts are built at run time and the table is not made of
    // BadSource entries.
    const std::string error = ErrorOf([&] { ParseBeeps(Src(texts[i])); });
    EXPECT_NE(error.find(messages[i]), std::string::npos) << "got: \"" << error << "\"";
  }
}

TEST(DeviceSource, ReadsShapesAndRowsOfKeys) {
  const Device device =
      ParseDevice(Src("canvas 300 200 #000000\n"
                      "box 0 0 300 200 10 #101010 #202020\n"
                      "keystyle k #505050 #404040 #303030 #ffffff 2\n"
                      "keys k 10 20 30 40 50 \"A\" \"\\232\" \"ENTER\"\n"
                      "panel 5 6\n"));
  EXPECT_EQ(device.width, 300);
  EXPECT_EQ(device.height, 200);
  // One box, three keys and one panel: the canvas and the key style add no shape of their own.
  ASSERT_EQ(device.shapes.size(), 5u);
  EXPECT_EQ(device.shapes[1].kind, Shape::Kind::Key);
  // The numbers after the style are left, top, width, height and step, so the keys start at 10, 60
  // and 110.
  EXPECT_DOUBLE_EQ(device.shapes[2].box.x, 60);
  EXPECT_EQ(device.shapes[2].text, "\xE8");
  EXPECT_DOUBLE_EQ(device.shapes[3].box.x, 110);
  EXPECT_EQ(device.shapes[3].text, "ENTER");
  EXPECT_EQ(device.shapes[4].kind, Shape::Kind::Panel);
  EXPECT_DOUBLE_EQ(device.shapes[4].box.width, PanelWidth);
}

// The key map lists every key in the order drawn, the arrow glyphs by their
// direction, each place rounded to whole pixels and cut to the canvas.
TEST(DeviceSource, KeyMapNamesEveryKeyWhereItIsDrawn) {
  // The SHIFT key shows that edges are rounded, not sizes: left 10.4 becomes 10 and right 30.6
  // becomes 31, a width of 21; top 150.6 becomes 151 and bottom 170.1 becomes 170, a height of 19.
  // The last key runs past the 300 by 200 canvas and is cut to 10 by 10.
  const std::string text =
      KeyMapText(ParseDevice(Src("canvas 300 200 #000000\n"
                                 "keystyle k #505050 #404040 #303030 #ffffff 2\n"
                                 "keys k 10 20 30 40 50 \"8\" \"\\232\" \"ENTER\"\n"
                                 "keys k 0 100 20 20 20 \"\\233\" \"\\234\" \"\\235\"\n"
                                 "key k 10.4 150.6 20.2 19.5 \"SHIFT\"\n"
                                 "key k 290 190 30 30 \"=\"\n")));
  std::string lines;
  // Drops the lines that start with # and joins the others with |, for one readable comparison.
  // The step to end + 1 relies on a newline after the last line as well.
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (text[at] != '#') lines += text.substr(at, end - at) + "|";
  }
  EXPECT_EQ(lines,
            "8 10 20 30 40|UP 60 20 30 40|ENTER 110 20 30 40|DOWN 0 100 20 20|"
            "LEFT 20 100 20 20|RIGHT 40 100 20 20|SHIFT 10 151 21 19|= 290 190 10 10|");
  // Captures nothing, so it converts to the function pointer that ExpectErrors takes.
  const auto keyMap = [](const Source& source) { KeyMapText(ParseDevice(source)); };
  // The map separates its fields by spaces and uses # for comments, so a legend holding either
  // could not be read back as a name. In the last case the key starts at column 100 of a canvas
  // whose last column is 99, so nothing of it would be left after cutting.
  ExpectErrors({{"canvas 100 100 #000000\nkeystyle k #505050 #404040 #303030 #ffffff 2\n"
                 "key k 1 2 30 30 \"NO 2\"\n",
                 "src.txt:3: the key map cannot name a key whose legend is \"NO 2\""},
                {"canvas 100 100 #000000\nkeystyle k #505050 #404040 #303030 #ffffff 2\n"
                 "key k 1 2 30 30 \"#\"\n",
                 "src.txt:3: the key map cannot name"},
                {"canvas 100 100 #000000\nkeystyle k #505050 #404040 #303030 #ffffff 2\n"
                 "key k 100 2 30 30 \"A\"\n",
                 "src.txt:3: the key lies outside the canvas"}},
               keyMap);
}

TEST(DeviceSource, MistakesNameTheirLine) {
  // The last text is only a comment, which leaves no lines at all, so its message carries the file
  // name alone.
  ExpectErrors(
      {{"box 0 0 10 10 1 #000000 #000000\n", "src.txt:1: the first shape must be the canvas"},
       {"canvas 10 10 #000000\ncircle 1 2 3\n", "src.txt:2: unknown shape \"circle\""},
       {"canvas 10 10 #000000\nkey k 1 2 3 4 \"A\"\n", "src.txt:2: no key style \"k\""},
       {"canvas 10 10 #000000\nbox 0 0 10 10 1 #000000\n",
        "src.txt:2: expected: box X Y W H RADIUS #TOP #BOTTOM"},
       {"canvas 10 10 #000000\nbox 0 0 0 10 1 #000000 #000000\n",
        "src.txt:2: the width must lie from 1"},
       {"canvas 10 10 #000000\ntext middle 1 2 2 #ffffff \"A\"\n",
        "src.txt:2: a text is aligned left, centre or right"},
       {"canvas 10 10 #000000\ncanvas 10 10 #000000\n", "src.txt:2: the canvas is set twice"},
       {"canvas 10 10 #000000\nkeystyle k #505050 #404040 #303030 #ffffff 2\n"
        "key k 1 2 30 8 \"A\"\n",
        "src.txt:3: a key is at least 16 by 16"},
       {"// nothing\n", "src.txt: no canvas is set"}},
      [](const Source& source) { ParseDevice(source); });
}

std::string IconsSource(const std::string& icons) {
  std::string text;
  for (const char* d :
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f"}) {
    text += std::string("colour ") + d + " #0" + d + "0" + d + "0" + d + "\n";
  }
  return text + icons;
}

TEST(IconSource, ReadsPaletteAndGrids) {
  const IconSet set = ParseIcons(Src(IconsSource("icon 2\n0f\na1\n")));
  ASSERT_EQ(set.images.size(), 1u);
  const IndexedImage& icon = IconOfSize(set, 2);
  // Row by row from the top, one digit a pixel: 0f then a1 gives 0, 15, 10, 1.
  EXPECT_EQ(icon.indices, (std::vector<std::uint8_t>{0, 15, 10, 1}));
  EXPECT_EQ(icon.palette[15], (Rgb{0x0F, 0x0F, 0x0F}));
  // One line of text for one row of pixels, with a comma between values but none after the last.
  EXPECT_EQ(PixelLiterals(icon), "0x00000000, 0x000F0F0F,\n0x000A0A0A, 0x00010101\n");
  // Asking for a size that the set does not hold must throw, not return some other icon.
  EXPECT_NE(ErrorOf([&] { IconOfSize(set, 16); }), "");
}

TEST(IconSource, MistakesNameTheirLine) {
  // These texts go without IconsSource, because the mistake lies in the palette itself.
  ExpectErrors({{"colour 0 #000000\n", "src.txt: all 16 colours 0 to f must be set"},
                {"colour g #000000\n", "src.txt:1: expected: colour DIGIT #RRGGBB"},
                {"colour 0 #000000\ncolour 0 #000000\n", "src.txt:2: colour 0 is set twice"}},
               [](const Source& source) { ParseIcons(source); });
  const struct {
    std::string icons;
    const char* message;
  } cases[] = {{"icon 2\n0f\na\n", "src.txt:19: a row of the 2-pixel icon must be 2 digits"},
               {"icon 2\n0f\n", "src.txt:17: the icon has fewer rows than its size"},
               {"icon 2\n0f\nzz\n", "src.txt:19: icon pixels are the digits"},
               {"icon 1\n0\nicon 1\n0\n", "src.txt:19: an icon of this size is drawn twice"},
               {"picture 2\n", "src.txt:17: expected: icon SIZE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icons);
    const std::string error = ErrorOf([&] { ParseIcons(Src(IconsSource(c.icons))); });
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: \"" << error << "\"";
  }
}

}  // namespace
