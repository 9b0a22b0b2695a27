// The settings reader on any bytes: the fields that ReadTextField gives are
// held against a reader of our own written from the file's rules, with a
// read error put in at a place the input chooses; and ReadSettings, given the
// bytes as the settings file itself, must give the window size and the sound
// switch those fields stand for.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "io/io.h"
#include "io/settings_reader.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The bytes of a file, with reading failing at byte `errorAt` (none when it
// lies past the end).
class ScriptedBytes : public io::SettingsBytes {
 public:
  ScriptedBytes(const std::uint8_t* data, std::size_t size, std::size_t errorAt)
      : data_(data), size_(size), errorAt_(errorAt) {}
  int Next() override {
    if (at_ == errorAt_) return Error;
    if (at_ >= size_) return End;
    return data_[at_++];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t errorAt_;
  std::size_t at_ = 0;
};

// The rules of a field, read from a plain index into the bytes.
struct RuleReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t errorAt;
  std::size_t at = 0;

  static constexpr int End = -1, Error = -2;
  int Get() {
    if (at == errorAt) return Error;
    return at < size ? data[at++] : End;
  }

  std::optional<std::string> Field() {
    int c = Get();
    while (c == ' ' || c == '\t') c = Get();
    if (c < 0) return std::nullopt;  // nothing left, or the read failed
    std::string text;
    bool quoted = false;
    for (;; c = Get()) {
      if (c == Error) return std::nullopt;
      if (c == End || c == 0 || c == '\n' || (c == ',' && !quoted)) return text;
      if (c == '\r') {
        const int next = Get();
        if (next == Error) return std::nullopt;
        if (next == '\n' || next == End) return text;
        text += '\r';
        --at;  // the byte after the carriage return is read again
        continue;
      }
      if (c == '"') quoted = !quoted;
      text += char(c);
    }
  }
};

std::string Kept(const std::string& field) {
  return field.substr(0, io::SettingsFieldLimit);
}

// The byte a field stands for: its number without the fraction, modulo 256;
// 0 outside the range of int32.
std::uint8_t FieldByte(const std::string& field) {
  const double v = std::trunc(numtext::ParseNumber(field));
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
  return std::uint8_t(std::int64_t(v) & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first two bytes place the read error; the rest is the file.
  if (size < 2) return 0;
  const std::size_t errorAt = (std::size_t(data[0]) << 8 | data[1]) % (size + 64);
  data += 2;
  size -= 2;

  ScriptedBytes bytes(data, size, errorAt);
  RuleReader rules{data, size, errorAt};
  std::vector<std::string> fields;
  // Every field uses up at least one byte, so this ends.
  for (std::size_t n = 0; n <= size + 1; ++n) {
    const std::optional<numtext::Text> got = io::ReadTextField(bytes);
    const std::optional<std::string> want = rules.Field();
    FUZZ_CHECK(got.has_value() == want.has_value());
    if (!got) break;
    FUZZ_CHECK(got->size() <= io::SettingsFieldLimit);
    FUZZ_CHECK(*got == Kept(*want));
    fields.push_back(*want);
    FUZZ_CHECK(n < size + 1);
  }
  FUZZ_CHECK(io::SettingsByte(Kept(fields.size() > 0 ? fields[0] : "")) ==
             FieldByte(Kept(fields.size() > 0 ? fields[0] : "")));

  // The same bytes as the settings file, read without errors.
  static const bool inFolder = [] {
    static char folder[] = "/tmp/glimtor-fuzz-settings-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return false;
    std::atexit([] {
      std::remove("MORVEX_GLIMTOR_ini.txt");
      rmdir(folder);
    });
    return true;
  }();
  FUZZ_CHECK(inFolder);
  std::FILE* file = std::fopen("MORVEX_GLIMTOR_ini.txt", "wb");
  FUZZ_CHECK(file != nullptr);
  if (size > 0) FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);
  RuleReader whole{data, size, std::size_t(-1)};
  const std::string first = Kept(whole.Field().value_or(""));
  const std::string second = Kept(whole.Field().value_or(""));
  const int preset = io::ReadSettings();
  const std::uint8_t firstByte = FieldByte(first);
  FUZZ_CHECK(preset == (firstByte == 1 ? 1 : 0));
  FUZZ_CHECK(io::SoundOn == FieldByte(second));
  return 0;
}
