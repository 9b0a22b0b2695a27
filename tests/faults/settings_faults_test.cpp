// Broken settings files: the game starts in every case, with the small
// window and no sound unless the file says otherwise in a way it can read.
#include <functional>

#include "tests/faults/play.h"

namespace {

namespace fs = std::filesystem;
using faults::Entry;
using fixtures::Bytes;

constexpr char SettingsFile[] = "MORVEX_GLIMTOR_ini.txt";

struct Case {
  const char* name;
  std::function<void()> lay;
  int preset = 0;
  bool soundOn = false;
};

std::function<void()> Fixed(Bytes bytes) {
  return [bytes] { fixtures::WriteFile(SettingsFile, bytes); };
}
std::function<void()> Make(Entry entry) {
  return [entry] { faults::MakeEntry(SettingsFile, entry); };
}
Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

const Case Cases[] = {
    {"missing", [] {}},
    {"empty", Fixed({})},
    {"binary", Fixed({0x00, 0x01, 0xFF, 0xFE, 0x80, '\r', 0x89, 'P', 'N', 'G', 0x1A})},
    {"utf16_with_byte_order_mark", Fixed({0xFF, 0xFE, '1', 0, '\n', 0, '1', 0})},
    {"directory", Make(Entry::Directory)},
    {"fifo", Make(Entry::Fifo)},
    {"read_error", Make(Entry::ReadError)},
    {"dangling_link", Make(Entry::DanglingLink)},
    {"link_loop", Make(Entry::LinkLoop)},
    // A field far longer than any number: read to its end in bounded memory,
    // counted as a number outside int32 (0); the next field is still found.
    {"eight_megabytes_of_digits",
     [] {
       std::string text(8 << 20, '1');
       text += ",1\n";
       fixtures::WriteFile(SettingsFile, Text(text));
     },
     0, true},
    {"a_million_blanks_before_the_first_field",
     [] { fixtures::WriteFile(SettingsFile, Text(std::string(1 << 20, ' ') + "1\r\n1\r\n")); }, 1,
     true},
    {"values_outside_int32", Fixed(Text("4294967297\n-2147483649\n"))},
    {"no_line_break_at_the_end", Fixed(Text("1,1")), 1, true},
};

// Cases show as their names in test output.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class SettingsFault : public testing::TestWithParam<Case> {};

TEST_P(SettingsFault, GameStartsWithWhatCouldBeRead) {
  const Case& c = GetParam();
  fixtures::TempDir folder;
  faults::CopyGoodFiles();
  c.lay();

  faults::StartToTitle();
  if (HasFatalFailure()) return;
  const platform::Size size = host::PresetOuterSize(c.preset);
  EXPECT_EQ(headless::Window().outer.width, size.width);
  EXPECT_EQ(headless::Window().outer.height, size.height);
  EXPECT_EQ(io::SoundOn != 0, c.soundOn);
  faults::PlayFromTitle({});
}

INSTANTIATE_TEST_SUITE_P(Broken, SettingsFault, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Root reads files whatever their mode says, so this case means something
// only for other users; for root it must at least not change the outcome.
TEST(SettingsFault, UnreadableByItsMode) {
  fixtures::TempDir folder;
  faults::CopyGoodFiles();
  fixtures::WriteFile(SettingsFile, Text("1\n1\n"));
  fs::permissions(SettingsFile, fs::perms::none);
  const bool readable = access(SettingsFile, R_OK) == 0;
  faults::StartToTitle();
  if (HasFatalFailure()) return;
  EXPECT_EQ(headless::Window().outer.width, host::PresetOuterSize(readable ? 1 : 0).width);
  EXPECT_EQ(io::SoundOn != 0, readable);
  faults::PlayFromTitle({});
}

}  // namespace
