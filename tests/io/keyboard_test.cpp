// Keyboard polling: which key a poll reports when several are down.
#include <gtest/gtest.h>

#include <vector>

#include "io/io.h"
#include "platform/headless/headless.h"

namespace {

using namespace platform;

struct KeysCase {
  const char* name;
  std::vector<int> down;
  int key;    // ReadKey
  int digit;  // ReadDigitKey
};

TEST(ReadKey, ScanOrderDecidesBetweenKeysHeldTogether) {
  const KeysCase cases[] = {
      {"nothing", {}, 0, 0},
      {"digit 0", {KeyDigit0}, 48, 0},
      {"pad 0", {KeyPad0}, 48, 0},
      {"pad 9", {KeyPad0 + 9}, 57, 9},
      {"digit 5", {KeyDigit0 + 5}, 53, 5},
      {"up", {KeyUp}, KeyUp, 8},
      {"down", {KeyDown}, KeyDown, 2},
      {"left", {KeyLeft}, KeyLeft, 4},
      {"right", {KeyRight}, KeyRight, 6},
      {"Enter", {KeyEnter}, KeyEnter, 0},
      {"a letter", {KeyA + 7}, KeyA + 7, 0},
      {"up beats down", {KeyDown, KeyUp}, KeyUp, 8},
      {"down beats left", {KeyLeft, KeyDown}, KeyDown, 2},
      {"left beats right", {KeyRight, KeyLeft}, KeyLeft, 4},
      {"an arrow beats Enter", {KeyEnter, KeyRight}, KeyRight, 6},
      {"an arrow beats a digit", {KeyDigit0 + 8, KeyLeft}, KeyLeft, 4},
      {"Enter beats a digit", {KeyDigit0 + 1, KeyEnter}, KeyEnter, 0},
      {"the lower digit wins", {KeyDigit0 + 8, KeyDigit0 + 2}, 50, 2},
      {"a main digit beats a pad digit", {KeyPad0 + 2, KeyDigit0 + 8}, 56, 8},
      {"a letter beats a pad digit", {KeyPad0 + 8, KeyA}, KeyA, 0},
  };
  for (const KeysCase& c : cases) {
    for (const int key : c.down) headless::PressKey(key);
    EXPECT_EQ(io::ReadKey(), c.key) << c.name;
    EXPECT_EQ(io::ReadDigitKey(), c.digit) << c.name;
    EXPECT_EQ(io::ReadKey(), c.key) << c.name << " (a held key is seen on every poll)";
    for (const int key : c.down) headless::ReleaseKey(key);
  }
}

// 58-64 lie inside the scanned range; no key has them, but they are asked for.
TEST(ReadKey, CodesBetweenDigitsAndLettersAreAskedFor) {
  for (int code = 58; code <= 64; ++code) {
    headless::PressKey(code);
    EXPECT_EQ(io::ReadKey(), code);
    headless::ReleaseKey(code);
  }
  EXPECT_EQ(io::ReadKey(), 0);
}

}  // namespace
