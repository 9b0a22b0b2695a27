// Broken settings files: the game starts in every case, with the small
// window and no sound unless the file says otherwise in a way it can read.
#include "tests/faults/faults.h"

namespace {

namespace fs = std::filesystem;
using faults::Bytes;
using faults::Entry;
using faults::Fixed;
using faults::Make;

constexpr char SettingsFile[] = "MORVEX_GLIMTOR_ini.txt";

// What the game must start with.
struct Outcome {
  int preset = 0;
  bool soundOn = false;
};
using Case = faults::Case<Outcome>;
using SettingsFault = faults::FaultSuite<Outcome>;

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}
// Writes what `make` makes, made only when the case runs (for large files).
faults::Lay Lazily(std::function<Bytes()> make) {
  return faults::Write([make](Bytes) { return make(); });
}

// Writes `head`, `count` times `fill` and `tail`, a block at a time: files of
// hundreds of megabytes without holding them in memory.
faults::Lay Huge(std::string head, std::size_t count, char fill, std::string tail) {
  return [=](const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    const std::string block(1 << 20, fill);
    for (std::size_t left = count; left > 0;) {
      const std::size_t part = std::min(left, block.size());
      out.write(block.data(), std::streamsize(part));
      left -= part;
    }
    out << tail;
  };
}

constexpr std::size_t TwoHundredMiB = std::size_t(200) << 20;

const Case Cases[] = {
    {"missing", faults::Remove()},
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
    {"eight_megabytes_of_digits", Lazily([] { return Text(std::string(8 << 20, '1') + ",1\n"); }),
     0, true},
    {"a_million_blanks_before_the_first_field",
     Lazily([] { return Text(std::string(1 << 20, ' ') + "1\r\n1\r\n"); }), 1, true},
    {"values_outside_int32", Fixed(Text("4294967297\n-2147483649\n"))},
    {"no_line_break_at_the_end", Fixed(Text("1,1")), 1, true},
    // Past the fields nothing is read, however much follows.
    {"the_fields_then_two_hundred_megabytes", Huge("1\n1\n", TwoHundredMiB, '7', ""), 1, true},
    // Only the first 16 MiB are read: a field running past them ends the
    // file there, and what follows it is not seen.
    {"two_hundred_megabytes_of_digits_before_the_fields", Huge("", TwoHundredMiB, '1', ",1,1\n"), 0,
     false},
    {"two_hundred_megabytes_of_blanks_before_the_fields", Huge("", TwoHundredMiB, ' ', "1\n1\n"), 0,
     false},
};

TEST_P(SettingsFault, GameStartsWithWhatCouldBeRead) {
  const Case& c = GetParam();
  c.lay(SettingsFile);

  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle());
  const platform::Size size = host::PresetOuterSize(c.expect.preset);
  EXPECT_EQ(headless::Window().outer.width, size.width);
  EXPECT_EQ(headless::Window().outer.height, size.height);
  EXPECT_EQ(io::SoundOn != 0, c.expect.soundOn);
  faults::PlayFromTitle({});
}

INSTANTIATE_TEST_SUITE_P(Broken, SettingsFault, testing::ValuesIn(Cases), faults::CaseName());

// Root reads files whatever their mode says, so this case means something
// only for other users; for root it must at least not change the outcome.
TEST_F(SettingsFault, UnreadableByItsMode) {
  fixtures::WriteFile(SettingsFile, Text("1\n1\n"));
  fs::permissions(SettingsFile, fs::perms::none);
  const bool readable = access(SettingsFile, R_OK) == 0;
  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle());
  EXPECT_EQ(headless::Window().outer.width, host::PresetOuterSize(readable ? 1 : 0).width);
  EXPECT_EQ(io::SoundOn != 0, readable);
  faults::PlayFromTitle({});
}

}  // namespace
