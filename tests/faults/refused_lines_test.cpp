// What a player who reskins the game learns when a file is refused: one line
// on stderr naming the file and the reason, once per file however often the
// game reads it (every beep reads its sound file), for a missing picture or
// sound as well. A missing settings file or key map is optional and says
// nothing, and a normal start writes no line at all.
#include "tests/faults/faults.h"

namespace {

using faults::Bytes;
using faults::Cut;
using faults::Entry;
using faults::Fixed;
using faults::Make;

constexpr char SettingsFile[] = "MORVEX_GLIMTOR_ini.txt";
constexpr char Glyph[] = "res/chr/c071.g_";  // G, on the title and the goal's screen
constexpr char Device[] = "res/chr/MORVEX.g_";
constexpr char Beep[] = "res/sound/beep0.wav";
constexpr char KeyMap[] = "res/keys.txt";

// The file the case breaks and the line it must give (none when empty).
struct Outcome {
  const char* file = "";
  std::string line;
};
using Case = faults::Case<Outcome>;
using RefusedFile = faults::FaultSuite<Outcome>;
using NormalStart = faults::InGoodFolder;

std::string Line(const char* file, const char* reason) {
  return std::string("morvex-glimtor: ") + file + ": " + reason;
}

void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

Bytes BmpClaiming(std::uint32_t w, std::uint32_t h) {
  Bytes b = fixtures::SolidBmp(2, 2, 0x00FFFFFF);
  Set32(b, 18, w);
  Set32(b, 22, h);
  return b;
}

Bytes GifClaiming(std::uint16_t w, std::uint16_t h) {
  Bytes b = fixtures::TinyGif();
  for (std::size_t at : {std::size_t(6), std::size_t(32)}) {  // the screen, the image
    b[at] = std::uint8_t(w);
    b[at + 1] = std::uint8_t(w >> 8);
    b[at + 2] = std::uint8_t(h);
    b[at + 3] = std::uint8_t(h >> 8);
  }
  return b;
}

// A BMP header in front of a 600 MiB hole: no disk space, and larger than
// any picture file the game reads.
faults::Lay SparseBmp() {
  return [](const std::string& path) {
    fixtures::WriteFile(path, fixtures::SolidBmp(2, 2, 0));
    std::filesystem::resize_file(path, std::uintmax_t(600) << 20);
  };
}

// A sound of `held` bytes of silence, its header saying so.
Bytes Wav(std::uint32_t byteRate, std::size_t held) {
  return faults::Wav(std::uint32_t(held), byteRate, held);
}

const char* const TooBigPicture = "too big (picture files of at most 80 MiB are read)";

const Case Cases[] = {
    // Pictures.
    {"picture_missing", faults::Remove(), Glyph, Line(Glyph, "no such file")},
    {"picture_a_directory", Make(Entry::Directory), Glyph, Line(Glyph, "not a regular file")},
    {"picture_a_pipe", Make(Entry::Fifo), Glyph, Line(Glyph, "not a regular file")},
    {"picture_unreadable", Make(Entry::ReadError), Glyph, Line(Glyph, "cannot be read")},
    {"picture_empty", Fixed({}), Glyph, Line(Glyph, "empty file")},
    {"picture_of_unknown_format", Fixed({'h', 'e', 'l', 'l', 'o'}), Glyph,
     Line(Glyph, "unknown format (not BMP, JPEG or GIF)")},
    {"picture_png", Fixed(fixtures::PngHeader(32, 32)), Glyph,
     Line(Glyph, "PNG is not supported (BMP, JPEG or GIF only)")},
    {"bmp_of_60000_by_60000", Fixed(BmpClaiming(60000, 60000)), Glyph,
     Line(Glyph, "picture of 60000 x 60000 (at most 16384 pixels a side, 16 Mi pixels in all)")},
    {"gif_of_65535_by_65535", Fixed(GifClaiming(65535, 65535)), Glyph,
     Line(Glyph, "picture of 65535 x 65535 (at most 16384 pixels a side, 16 Mi pixels in all)")},
    {"bmp_header_cut", Fixed(Cut(fixtures::SolidBmp(32, 32, 0), 20)), Glyph,
     Line(Glyph, "truncated or broken header")},
    {"bmp_pixels_cut", Fixed(Cut(fixtures::SolidBmp(32, 32, 0), 1000)), Glyph,
     Line(Glyph, "truncated or broken picture data")},
    {"garbage_after_a_jpeg_signature", Fixed({0xFF, 0xD8, 0x13, 0x37, 0x00, 0xFF, 0x42}), Glyph,
     Line(Glyph, "truncated or broken header")},
    {"sparse_bmp_of_600_megabytes", SparseBmp(), Device, Line(Device, TooBigPicture)},
    // Sounds, with sound on: every beep reads the file again, one line.
    {"sound_missing", faults::Remove(), Beep, Line(Beep, "no such file")},
    {"sound_a_directory", Make(Entry::Directory), Beep, Line(Beep, "not a regular file")},
    {"sound_empty", Fixed({}), Beep, Line(Beep, "empty file")},
    {"sound_of_unknown_format", Fixed({'b', 'e', 'e', 'p', '\n'}), Beep,
     Line(Beep, "unknown format (not a WAV file)")},
    {"sound_header_cut", Fixed(Cut(Wav(16000, 1600), 30)), Beep,
     Line(Beep, "truncated or broken WAV file")},
    {"sound_without_its_data", Fixed(Cut(Wav(16000, 0), 36)), Beep,
     Line(Beep, "truncated or broken WAV file: no sound data")},
    {"sound_of_zero_byte_rate", Fixed(Wav(0, 1600)), Beep,
     Line(Beep, "unsupported WAV format (PCM, float, A-law or mu-law of 1 to 8 channels only)")},
    {"sound_of_17_megabytes", faults::Write([](Bytes) { return Wav(16000, 17 << 20); }), Beep,
     Line(Beep, "too big (sound files of at most 16 MiB are read)")},
    // The key map of the drawn keys: optional, so a missing one is silent.
    {"key_map_missing", faults::Remove(), KeyMap, ""},
    {"key_map_a_directory", Make(Entry::Directory), KeyMap, Line(KeyMap, "not a regular file")},
    {"key_map_of_a_broken_line", Fixed({'Q', ' ', '5', '0', '\n'}), KeyMap,
     Line(KeyMap,
          "not a key map (a line is not NAME X Y W H inside the device picture, or too "
          "long)")},
    {"key_map_of_a_megabyte", faults::Write([](Bytes) { return Bytes(1 << 20, '#'); }), KeyMap,
     Line(KeyMap, "too big (key maps of at most 64 KiB are read)")},
    // The settings file.
    {"settings_missing", faults::Remove(), SettingsFile, ""},
    {"settings_a_directory", Make(Entry::Directory), SettingsFile,
     Line(SettingsFile, "not a regular file")},
    {"settings_a_pipe", Make(Entry::Fifo), SettingsFile, Line(SettingsFile, "not a regular file")},
    {"settings_unreadable", Make(Entry::ReadError), SettingsFile,
     Line(SettingsFile, "cannot be read")},
    {"settings_of_a_field_past_16_megabytes",
     faults::Write([](Bytes) { return Bytes((17 << 20), '1'); }), SettingsFile,
     Line(SettingsFile, "too big: only its first 16 MiB are read")},
};

TEST_P(RefusedFile, OneLineNamesTheFileAndTheReason) {
  const Case& c = GetParam();
  // Sound on, so that the sound files are read at every beep.
  fixtures::WriteFile(SettingsFile, {'0', '\n', '1', '\n'});
  c.lay(c.expect.file);

  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle());
  faults::PlayFromTitle(c.expect.file == std::string(Glyph) ? std::set<int>{'G'} : std::set<int>{});
  const std::vector<std::string> want =
      c.expect.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expect.line};
  EXPECT_EQ(headless::Diagnostics(), want);
}

INSTANTIATE_TEST_SUITE_P(Broken, RefusedFile, testing::ValuesIn(Cases), faults::CaseName());

TEST_F(NormalStart, WritesNoLine) {
  fixtures::WriteFile(SettingsFile, {'1', '\n', '1', '\n', '2', '\n'});
  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle());
  EXPECT_EQ(io::SoundOn, 1);
  faults::PlayFromTitle({});
  EXPECT_FALSE(headless::Sounds().empty());
  EXPECT_EQ(headless::Diagnostics(), std::vector<std::string>{});
}

}  // namespace
