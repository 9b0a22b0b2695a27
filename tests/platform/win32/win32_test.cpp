// The Win32 backend's own calls that need no window: the JPEG decoder of the
// system, paths, text for the "W" functions, keys without a window, and beeps
// with no audio device (Wine's sound driver is off in the test prefix).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32.h"
#include "tests/support/fixtures.h"

namespace {

using fixtures::Bytes;

TEST(Win32DecodeJpeg, DecodesAtTheSizeAskedForOrFails) {
  const Bytes tiny = fixtures::TinyJpeg();  // 8 x 8, grey
  const struct {
    const char* name;
    Bytes bytes;
    int width, height;
    bool decodes;
  } cases[] = {
      {"tiny at its size", tiny, 8, 8, true},
      {"another width", tiny, 9, 8, false},
      {"another height", tiny, 8, 7, false},
      {"cut in the scan", Bytes(tiny.begin(), tiny.end() - 30), 8, 8, false},
      {"signature only", Bytes{0xFF, 0xD8}, 8, 8, false},
      {"not a picture", Bytes(64, 0x5A), 8, 8, false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> out(std::size_t(c.width) * std::size_t(c.height), 0xDEADBEEF);
    EXPECT_EQ(platform::DecodeJpeg(c.bytes.data(), c.bytes.size(), c.width, c.height, out.data()),
              c.decodes)
        << c.name;
    if (c.decodes) {
      for (const std::uint32_t p : out) {
        EXPECT_EQ(p >> 24, 0u) << c.name;  // 0x00RRGGBB
        const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        EXPECT_TRUE(r == g && g == b) << c.name << ": not grey " << std::hex << p;
      }
    }
  }
}

TEST(Win32DecodeJpeg, RefusesEmptyInputWithoutReadingIt) {
  std::uint32_t out[1] = {};
  EXPECT_FALSE(platform::DecodeJpeg(nullptr, 10, 1, 1, out));
  const Bytes tiny = fixtures::TinyJpeg();
  EXPECT_FALSE(platform::DecodeJpeg(tiny.data(), 0, 8, 8, out));
  EXPECT_FALSE(platform::DecodeJpeg(tiny.data(), tiny.size(), 0, 8, out));
}

TEST(Win32Paths, TheGamesPathsAreWindowsPaths) {
  EXPECT_EQ(platform::NativePath("res\\chr\\c000.g_"), "res\\chr\\c000.g_");
  EXPECT_EQ(platform::NativePath("MORVEX_GLIMTOR_ini.txt"), "MORVEX_GLIMTOR_ini.txt");
}

TEST(Win32Text, Utf8BecomesUtf16AndOtherBytesStayReadable) {
  EXPECT_EQ(platform::win32::Wide("MORVEX GLIMTOR"), L"MORVEX GLIMTOR");
  EXPECT_EQ(platform::win32::Wide("\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"), L"\u30A8\u30E9\u30FC");
  EXPECT_EQ(platform::win32::Wide(""), L"");
  EXPECT_EQ(platform::win32::Wide(nullptr), L"");
  // Not UTF-8: taken as Windows-1252, one character a byte.
  EXPECT_EQ(platform::win32::Wide("caf\xE9"), L"caf\u00E9");
}

TEST(Win32Keys, NoKeyCountsWithoutTheGamesWindow) {
  for (int key = -1; key <= 256; ++key) EXPECT_FALSE(platform::KeyIsDown(key)) << key;
}

TEST(Win32Sound, BeepsReturnWithNoDeviceWhateverTheFile) {
  fixtures::TempDir dir;
  fixtures::WriteFile("broken.wav", Bytes{'R', 'I', 'F', 'F', 1, 2, 3});
  for (const char* path : {"broken.wav", "missing.wav", "res\\sound\\none.wav"}) {
    platform::PlayWavFile(path);  // the default beep's pause
  }
  SUCCEED();
}

}  // namespace
