// The settings file "MORVEX_GLIMTOR_ini.txt": the window size and the sound
// switch, and a third field of our own, the zoom, read once at start-up.
// Programs that know only the first two fields ignore the third, so files
// stay interchangeable. The file is only ever read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "io/io.h"
#include "io/settings_reader.h"
#include "platform/platform.h"
#include "platform/refused.h"

namespace io {

std::uint8_t SoundOn = 0;
int ZoomAsked = 1;

namespace {

constexpr char SettingsFileName[] = "MORVEX_GLIMTOR_ini.txt";

// The settings file as a stream of bytes, read in large blocks; without a
// file it has none. Only its first SettingsReadLimit bytes are read: what
// lies beyond counts as the file's end, so a file of any size costs a
// bounded time at start-up, in the memory of one block.
class SettingsFile : public SettingsBytes {
 public:
  // Opens the file for reading only. Anything but a regular file (a
  // directory, a pipe that could block the start-up, a device) counts as no
  // file; it is named on the diagnostics line, a missing file is not.
  explicit SettingsFile(const std::string& path) : path_(path) {
    if (const char* why = platform::NotARegularFile(path)) {
      if (why != platform::NoSuchFile) platform::ReportRefused(path, why);
      return;
    }
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
      platform::ReportRefused(path, "cannot be opened");
      return;
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);  // the block below is the only buffer
    block_.reset(new (std::nothrow) std::uint8_t[BlockBytes]);
  }
  ~SettingsFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  int Next() override {
    if (at_ < held_) return block_[at_++];
    return NextBlock();
  }

 private:
  static constexpr std::size_t BlockBytes = 64 * 1024;

  int NextBlock() {
    if (file_ == nullptr || block_ == nullptr) return End;
    if (read_ >= SettingsReadLimit) {
      // Only when a byte past the limit is really there: the file is cut.
      std::uint8_t beyond = 0;
      if (!told_ && std::fread(&beyond, 1, 1, file_) == 1) {
        told_ = true;
        platform::ReportRefused(
            path_,
            "too big: only its first " + std::to_string(SettingsReadLimit >> 20) + " MiB are read");
      }
      return End;
    }
    held_ = std::fread(block_.get(), 1, std::min(BlockBytes, SettingsReadLimit - read_), file_);
    at_ = 0;
    read_ += held_;
    if (held_ > 0) return block_[at_++];
    if (!std::ferror(file_)) return End;
    if (!told_) {
      told_ = true;
      platform::ReportRefused(path_, "cannot be read");
    }
    return Error;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t held_ = 0;  // bytes in the block
  std::size_t at_ = 0;    // the next of them
  std::size_t read_ = 0;  // bytes read from the file so far
  bool told_ = false;     // a line was written for the file
};

}  // namespace

std::optional<numtext::Text> ReadTextField(SettingsBytes& bytes) {
  int c = bytes.Next();
  while (c == ' ' || c == '\t') c = bytes.Next();
  if (c == SettingsBytes::End || c == SettingsBytes::Error) return std::nullopt;

  numtext::Text text;
  auto keep = [&text](int byte) {
    if (text.size() < SettingsFieldLimit) text += static_cast<char>(byte);
  };
  bool quoted = false;
  // A byte already read that is to be looked at next: the field's first byte,
  // and the byte put back after a carriage return that ended nothing.
  constexpr int Nothing = -3;
  int pending = c;
  for (;;) {
    if (pending != Nothing) {
      c = pending;
      pending = Nothing;
    } else {
      c = bytes.Next();
    }
    if (c == SettingsBytes::Error) return std::nullopt;
    if (c == SettingsBytes::End || c == 0 || c == '\n') break;
    if (c == ',' && !quoted) break;
    if (c == '\r') {
      const int after = bytes.Next();
      if (after == SettingsBytes::Error) return std::nullopt;
      if (after == '\n' || after == SettingsBytes::End) break;
      keep(c);
      pending = after;
      continue;
    }
    if (c == '"') quoted = !quoted;
    keep(c);
  }
  return text;
}

std::uint8_t SettingsByte(const numtext::Text& field) {
  const double value = numtext::ParseNumber(field);
  // Whole parts outside int32 (and NaN) count as 0.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
  // The conversion to an unsigned byte keeps the low 8 bits (modulo 256).
  return static_cast<std::uint8_t>(numtext::TruncateToInt(value));
}

int SettingsZoom(const numtext::Text& field) {
  const double value = numtext::ParseNumber(field);
  // Whole parts outside int32 (and NaN) count as no zoom, like the other
  // fields' numbers.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 1;
  const std::int32_t zoom = numtext::TruncateToInt(value);
  return zoom >= 2 ? zoom : 1;
}

int ReadSettings() {
  numtext::Text first;
  numtext::Text second;
  numtext::Text third;
  {
    // Open for reading only, and closed again at the end of this block.
    SettingsFile file(platform::NativePath(SettingsFileName));
    if (std::optional<numtext::Text> field = ReadTextField(file)) first = std::move(*field);
    if (std::optional<numtext::Text> field = ReadTextField(file)) second = std::move(*field);
    if (std::optional<numtext::Text> field = ReadTextField(file)) third = std::move(*field);
  }
  SoundOn = SettingsByte(second);
  ZoomAsked = SettingsZoom(third);
  const std::uint8_t preset = SettingsByte(first);
  return preset == 1 ? 1 : 0;
}

}  // namespace io
