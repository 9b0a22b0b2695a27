// Keyboard polling: which key a poll reports when several are down.
#include <gtest/gtest.h>

#include <vector>

#include "io/io.h"
#include "platform/headless/headless.h"
#include "platform/headless/input.h"

namespace {

using namespace platform;

struct KeysCase {
  const char* name;
  // Pressed in this order. Where two keys are listed, the one expected to win comes last, so a
  // poll that reported the first key pressed would fail.
  std::vector<int> down;
  // 0 when no key is down. A pad digit comes out as the main digit's code: pad 9 gives 57.
  int key;    // ReadKey
  // Arrows count as digits by their place on a number pad: up 8, down 2, left 4, right 6. 0 stands
  // for digit 0 and also for no digit at all, as with Enter or a letter.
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
    // The pressed keys outlive a case, so one left down here could win the next case's poll.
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
  // With the last code released the poll must fall back to 0.
  EXPECT_EQ(io::ReadKey(), 0);
}

// Fields a case leaves out of `pads` keep their defaults, so it sets only what is held. Negative
// stick values are up and left.
struct PadCase {
  const char* name;
  GamepadState pads;
  int key;  // ReadKey
};

// The D-pad and the left stick are the arrows, A and Start are Enter; the
// stick counts from half way. The polls see them as they see keys.
TEST(ReadKey, GamepadsAreTheArrowsAndEnter) {
  // The threshold itself counts: -16384 on stickY is up, -16383 is nothing.
  constexpr int Half = 16384;
  const PadCase cases[] = {
      {"nothing", {}, 0},
      {"D-pad up", {.up = true}, KeyUp},
      {"D-pad down", {.down = true}, KeyDown},
      {"D-pad left", {.left = true}, KeyLeft},
      {"D-pad right", {.right = true}, KeyRight},
      {"A", {.a = true}, KeyEnter},
      {"Start", {.start = true}, KeyEnter},
      {"stick up half way", {.stickY = -Half}, KeyUp},
      {"stick up not quite half way", {.stickY = -Half + 1}, 0},
      {"stick down all the way", {.stickY = 32767}, KeyDown},
      {"stick down not quite half way", {.stickY = Half - 1}, 0},
      {"stick left all the way", {.stickX = -32768}, KeyLeft},
      {"stick right half way", {.stickX = Half}, KeyRight},
      {"stick right not quite half way", {.stickX = Half - 1}, 0},
      {"an arrow beats Enter, as on the keyboard", {.a = true, .stickX = Half}, KeyRight},
  };
  for (const PadCase& c : cases) {
    // Each call replaces the whole pad state, so no release is needed between cases.
    headless::SetGamepads(c.pads);
    EXPECT_EQ(io::ReadKey(), c.key) << c.name;
  }
  headless::SetGamepads({});
}

// A pad counts only while the window has the focus.
TEST(ReadKey, GamepadsAreReleasedWhileTheWindowLacksTheFocus) {
  // Up hides A from ReadKey, so Enter is asked for by itself below.
  headless::SetGamepads({.up = true, .a = true});
  EXPECT_EQ(io::ReadKey(), KeyUp);
  headless::LoseFocus();
  EXPECT_EQ(io::ReadKey(), 0);
  EXPECT_FALSE(io::KeyIsDown(KeyEnter));
  headless::GainFocus();
  // The pad was not set again: what it still holds counts once the focus is back.
  EXPECT_EQ(io::ReadKey(), KeyUp);
  headless::SetGamepads({});
}

}  // namespace
