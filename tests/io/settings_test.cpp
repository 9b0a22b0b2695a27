// The settings file: what the window size and the sound switch come out as
// for the files a user may leave beside the program, and for broken ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "io/io.h"
#include "io/settings_reader.h"
#include "platform/headless/headless.h"

namespace {

// `head`, then `count` times `fill`, then `tail`.
std::string Padded(const char* head, std::size_t count, char fill, const char* tail) {
  std::string text = head;
  text.append(count, fill);
  return text += tail;
}

namespace fs = std::filesystem;
using std::string_literals::operator""s;

constexpr char SettingsFileName[] = "MORVEX_GLIMTOR_ini.txt";

// Runs each test in a fresh temporary directory and goes back afterwards.
class SettingsDirectory {
 public:
  SettingsDirectory() {
    home_ = fs::current_path();
    std::random_device seed;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = fs::temp_directory_path() /
           ("glimtor-settings-" + std::to_string(seed()) + "-" + std::to_string(now));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~SettingsDirectory() {
    std::error_code error;
    fs::current_path(home_, error);
    fs::remove_all(dir_, error);
  }
  SettingsDirectory(const SettingsDirectory&) = delete;
  SettingsDirectory& operator=(const SettingsDirectory&) = delete;

 private:
  fs::path home_;
  fs::path dir_;
};

void WriteFile(const std::string& content, std::size_t count = 0, char fill = 0,
               const char* tail = "") {
  std::ofstream out(SettingsFileName, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  const std::string block(std::min<std::size_t>(count, 1 << 20), fill);
  for (std::size_t left = count; left > 0;) {
    const std::size_t part = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(part));
    left -= part;
  }
  out << tail;
}

enum class Kind { File, NoFile, Directory };

struct SettingsCase {
  const char* name;
  Kind kind;
  std::string content;
  int preset;
  int sound;     // the byte SoundOn gets
  int zoom = 1;  // the zoom asked for
  // The line the file gets on the diagnostics, if any.
  const char* line = nullptr;
  // Files of many megabytes are written when their case runs: `content`,
  // then `count` times `fill`, then `tail`.
  struct Padding {
    std::size_t count = 0;
    char fill = 0;
    const char* tail = "";
  } padding{};

  std::size_t Size() const { return content.size() + padding.count + std::strlen(padding.tail); }
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<SettingsCase> Cases() {
  return {
      {"Crlf", Kind::File, "1\r\n1\r\n", 1, 1},
      {"Lf", Kind::File, "1\n1\n", 1, 1},
      {"Comma", Kind::File, "1,1", 1, 1},
      {"CommaWithBlanks", Kind::File, " 1 ,\t1 \r\n", 1, 1},
      {"SmallWithSound", Kind::File, "0,1", 0, 1},
      {"LargeWithoutSound", Kind::File, "1\r\n0\r\n", 1, 0},
      {"NulBetweenFields", Kind::File,
       "1\0"s
       "1",
       1, 1},
      // The empty line is the second field.
      {"EmptyLineBetween", Kind::File, "1\r\n\r\n1\r\n", 1, 0},
      // Quotes stay in the text, so neither value reads as a number.
      {"Quoted", Kind::File, "\"1\",\"1\"", 0, 0},
      // Inside quotes a comma does not end the field; a line break does.
      {"CommaInsideQuotes", Kind::File, "\"1,1\"\r\n1", 0, 1},
      {"LineBreakInsideQuotes", Kind::File, "\"1\n1", 0, 1},
      // Lone carriage returns end nothing: the first field is the whole file.
      {"LoneCrLines", Kind::File, "1\r1\r", 1, 0},
      {"LoneCrAtEnd", Kind::File, "1\r\n1\r", 1, 1},
      {"CrCrLf", Kind::File, "1\r\r\n1", 1, 1},
      {"Utf8Bom", Kind::File,
       "\xEF\xBB\xBF"
       "1\r\n1\r\n",
       0, 1},
      {"Preset257", Kind::File, "257,0", 1, 0},
      {"Preset1Point9", Kind::File, "1.9,0", 1, 0},
      {"PresetMinus1", Kind::File, "-1,0", 0, 0},
      {"Preset2", Kind::File, "2,1", 0, 1},
      {"Preset255", Kind::File, "255,1", 0, 1},
      {"Preset256", Kind::File, "256,1", 0, 1},
      {"PresetHex", Kind::File, "&H101,1", 1, 1},
      {"PresetExponentIgnored", Kind::File, "1e5,1", 1, 1},
      // Low 8 bits of an int32: -2147483647 is 0x80000001.
      {"PresetLowBitsOfNegative", Kind::File, "-2147483647,1", 1, 1},
      // Outside int32 the value counts as 0, whatever its low bits.
      {"PresetOutsideInt32", Kind::File, "4294967297,1", 0, 1},
      // Sound is on for any byte but 0.
      {"SoundMinus1", Kind::File, "0,-1", 0, 255},
      {"Sound257", Kind::File, "0,257", 0, 1},
      {"Sound256", Kind::File, "0,256", 0, 0},
      {"SoundHalf", Kind::File, "0,0.5", 0, 0},
      {"SoundWord", Kind::File, "1,on", 1, 0},
      {"OneField", Kind::File, "1", 1, 0},
      {"OnlyBlanks", Kind::File, "  \t ", 0, 0},
      {"EmptyFile", Kind::File, "", 0, 0},
      // Long fields are read to their end, so the next field is still found.
      {"HugeBlankTail", Kind::File, Padded("1", 1 << 20, ' ', "\r\n1"), 1, 1},
      {"HugeNumber", Kind::File, Padded("1", 1 << 20, '0', "\n1"), 0, 1},
      {"HugeQuotedField", Kind::File, Padded("\"", 1 << 20, ',', "\",1"), 0, 1},
      {"BinaryJunk", Kind::File, "\x01\x80\xff,\x00\x7f\r\r\n\x1a\xfe"s, 0, 0},
      // The third field, the zoom: a whole number of 2 or more, else 1.
      {"ZoomAbsent", Kind::File, "0,1", 0, 1, 1},
      {"Zoom2", Kind::File, "0,1,2", 0, 1, 2},
      {"Zoom3OnItsOwnLine", Kind::File, "1\r\n1\r\n3\r\n", 1, 1, 3},
      {"Zoom3Point9", Kind::File, "0,1,3.9", 0, 1, 3},
      {"Zoom1", Kind::File, "0,1,1", 0, 1, 1},
      {"Zoom0", Kind::File, "0,1,0", 0, 1, 1},
      {"ZoomMinus2", Kind::File, "0,1,-2", 0, 1, 1},
      {"ZoomWord", Kind::File, "0,1,abc", 0, 1, 1},
      {"ZoomQuoted", Kind::File, "0,1,\"2\"", 0, 1, 1},
      {"ZoomEmpty", Kind::File, "0,1,", 0, 1, 1},
      {"ZoomLarge", Kind::File, "0,1,99", 0, 1, 99},
      {"ZoomOutsideInt32", Kind::File, "0,1,4294967298", 0, 1, 1},
      {"ZoomFourthFieldIgnored", Kind::File, "0,1,2,5", 0, 1, 2},
      // The file is read in blocks: a carriage return at the end of one and
      // its line feed at the start of the next still end the field.
      {"LineBreakAcrossTwoBlocks", Kind::File, Padded("", 65534, ' ', "1\r\n1"), 1, 1},
      // Only the first SettingsReadLimit bytes are read.
      {"SecondFieldEndsAtTheReadLimit",
       Kind::File,
       "",
       0,
       1,
       1,
       nullptr,
       {io::SettingsReadLimit - 3, '9', ",1\n"}},
      {"SecondFieldPastTheReadLimit",
       Kind::File,
       "",
       0,
       0,
       1,
       "morvex-glimtor: MORVEX_GLIMTOR_ini.txt: too big: only its first 16 MiB are read",
       {io::SettingsReadLimit - 1, '9', ",1\n"}},
      // Once the three fields are read nothing further is: no line either.
      {"HugeTailAfterTheFields",
       Kind::File,
       "1,1,2,",
       1,
       1,
       2,
       nullptr,
       {2 * io::SettingsReadLimit, '7', ""}},
      // A missing file is no fault (the file is optional); anything else
      // that is not a file is named.
      {"NoFile", Kind::NoFile, "", 0, 0},
      {"DirectoryWithTheName", Kind::Directory, "", 0, 0, 1,
       "morvex-glimtor: MORVEX_GLIMTOR_ini.txt: not a regular file"},
  };
}

// Each case runs in a process of its own (ctest), since a file's line is
// written once a run.
class ReadSettingsTest : public testing::TestWithParam<SettingsCase> {};

TEST_P(ReadSettingsTest, PresetAndSound) {
  const SettingsCase& c = GetParam();
  SettingsDirectory dir;
  if (c.kind == Kind::File) WriteFile(c.content, c.padding.count, c.padding.fill, c.padding.tail);
  if (c.kind == Kind::Directory) fs::create_directory(SettingsFileName);

  io::SoundOn = 77;
  io::ZoomAsked = 77;
  EXPECT_EQ(io::ReadSettings(), c.preset);
  EXPECT_EQ(io::SoundOn, c.sound);
  EXPECT_EQ(io::ZoomAsked, c.zoom);
  EXPECT_EQ(headless::Diagnostics(),
            c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  // The file is only read.
  if (c.kind == Kind::File) {
    EXPECT_EQ(fs::file_size(SettingsFileName), c.Size());
  } else {
    EXPECT_EQ(fs::exists(SettingsFileName), c.kind == Kind::Directory);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadSettingsTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SettingsCase>& info) {
                           return std::string(info.param.name);
                         });

// This process's peak resident memory in KiB, where the system tells it
// (-1 elsewhere).
long PeakKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(ReadSettings, AFileOfAnySizeIsReadInTheMemoryOfABlock) {
  SettingsDirectory dir;
  // Written a block at a time, so that this test's own peak stays low: a
  // field of digits running past the read limit, then the sound field.
  WriteFile("", 2 * io::SettingsReadLimit, '1', ",1\n");
  const long before = PeakKib();
  io::SoundOn = 77;
  EXPECT_EQ(io::ReadSettings(), 0);
  EXPECT_EQ(io::SoundOn, 0);  // the sound field lies past the limit
  if (before >= 0) {
    EXPECT_LT(PeakKib() - before, 2048);
  }
}

// Bytes from a script, ending in the end of the file or a read error.
class ScriptBytes : public io::SettingsBytes {
 public:
  ScriptBytes(std::string bytes, int last) : bytes_(std::move(bytes)), last_(last) {}
  int Next() override {
    if (pos_ < bytes_.size()) return static_cast<unsigned char>(bytes_[pos_++]);
    return last_;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
  int last_;
};

using Field = std::optional<numtext::Text>;

TEST(ReadTextField, FieldsInTurn) {
  ScriptBytes bytes(" a b ,\t\"x,y\"\r\nc\rd\r\n\r\n", io::SettingsBytes::End);
  EXPECT_EQ(io::ReadTextField(bytes), Field("a b "));
  EXPECT_EQ(io::ReadTextField(bytes), Field("\"x,y\""));
  EXPECT_EQ(io::ReadTextField(bytes), Field("c\rd"));
  EXPECT_EQ(io::ReadTextField(bytes), Field(""));
  EXPECT_EQ(io::ReadTextField(bytes), std::nullopt);
  EXPECT_EQ(io::ReadTextField(bytes), std::nullopt);
}

TEST(ReadTextField, ReadErrors) {
  const struct {
    const char* bytes;
    Field field;
  } cases[] = {
      {"", std::nullopt},      // before the field
      {"  ", std::nullopt},    // among the blanks in front
      {"12", std::nullopt},    // within the field
      {"12\r", std::nullopt},  // right after a carriage return
      {"12,", Field("12")},    // after the field has ended
  };
  for (const auto& c : cases) {
    ScriptBytes bytes(c.bytes, io::SettingsBytes::Error);
    EXPECT_EQ(io::ReadTextField(bytes), c.field) << "bytes \"" << c.bytes << "\"";
  }
}

TEST(ReadTextField, LongFieldIsCutButReadToItsEnd) {
  ScriptBytes bytes(std::string(3 * io::SettingsFieldLimit, '7') + ",5", io::SettingsBytes::End);
  EXPECT_EQ(io::ReadTextField(bytes), Field(std::string(io::SettingsFieldLimit, '7')));
  EXPECT_EQ(io::ReadTextField(bytes), Field("5"));
}

}  // namespace
