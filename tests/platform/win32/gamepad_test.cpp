// The Win32 backend's gamepads without a pad: XInput's state as the game's,
// pads merged, and which of XInput's slots are asked when (asking an empty
// slot is slow, so it must be rare).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/win32/input.h"

namespace {

using platform::GamepadState;
using platform::win32::GamepadPoller;

std::string Describe(const GamepadState& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%s%s%s%s%s%s stick %d,%d", s.up ? "U" : "-", s.down ? "D" : "-",
                s.left ? "L" : "-", s.right ? "R" : "-", s.a ? "A" : "-", s.start ? "S" : "-",
                s.stickX, s.stickY);
  return text;
}

TEST(Win32Gamepads, XInputStateBecomesTheGamesState) {
  const struct {
    const char* name;
    WORD buttons;
    SHORT lx, ly;
    const char* expected;
  } cases[] = {
      {"nothing held", 0, 0, 0, "------ stick 0,0"},
      {"D-pad up", XINPUT_GAMEPAD_DPAD_UP, 0, 0, "U----- stick 0,0"},
      {"D-pad down", XINPUT_GAMEPAD_DPAD_DOWN, 0, 0, "-D---- stick 0,0"},
      {"D-pad left", XINPUT_GAMEPAD_DPAD_LEFT, 0, 0, "--L--- stick 0,0"},
      {"D-pad right", XINPUT_GAMEPAD_DPAD_RIGHT, 0, 0, "---R-- stick 0,0"},
      {"A", XINPUT_GAMEPAD_A, 0, 0, "----A- stick 0,0"},
      {"Start", XINPUT_GAMEPAD_START, 0, 0, "-----S stick 0,0"},
      {"buttons the game has no use for",
       XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y | XINPUT_GAMEPAD_BACK |
           XINPUT_GAMEPAD_LEFT_SHOULDER | XINPUT_GAMEPAD_RIGHT_SHOULDER |
           XINPUT_GAMEPAD_LEFT_THUMB | XINPUT_GAMEPAD_RIGHT_THUMB,
       0, 0, "------ stick 0,0"},
      // XInput's y grows upward, the game's downward.
      {"stick up and right", 0, 32767, 32767, "------ stick 32767,-32767"},
      {"stick fully down and left", 0, -32768, -32768, "------ stick -32768,32767"},
      {"stick a little down", 0, 0, -100, "------ stick 0,100"},
  };
  for (const auto& c : cases) {
    XINPUT_GAMEPAD pad{};
    pad.wButtons = c.buttons;
    pad.sThumbLX = c.lx;
    pad.sThumbLY = c.ly;
    EXPECT_EQ(Describe(platform::win32::FromXInput(pad)), c.expected) << c.name;
  }
}

TEST(Win32Gamepads, PadsMergeButtonsAndTheStickPushedFarthest) {
  GamepadState first;
  first.up = true;
  first.stickX = -20000;
  first.stickY = 100;
  GamepadState second;
  second.a = true;
  second.stickX = 15000;
  second.stickY = -30000;
  GamepadState merged;
  platform::win32::MergePad(merged, first);
  platform::win32::MergePad(merged, second);
  EXPECT_EQ(Describe(merged), "U---A- stick -20000,-30000");
}

// XInput's slots as a test sets them: which hold a pad, with which buttons
// down, and how often each was asked.
struct Slots {
  bool present[4] = {};
  WORD buttons[4] = {};
  int asked[4] = {};
};
Slots slots;

DWORD WINAPI FakeGetState(DWORD slot, XINPUT_STATE* state) {
  if (slot >= 4) return ERROR_BAD_ARGUMENTS;
  ++slots.asked[slot];
  if (!slots.present[slot]) return ERROR_DEVICE_NOT_CONNECTED;
  *state = {};
  state->Gamepad.wButtons = slots.buttons[slot];
  return ERROR_SUCCESS;
}

// Polls every 10 ms from `from` for `ms`, as the window's timer does; returns
// the last poll's state. Fails when one poll asks more than one empty slot.
GamepadState PollFor(GamepadPoller& poller, std::uint64_t from, std::uint64_t ms) {
  GamepadState last;
  for (std::uint64_t t = from; t < from + ms; t += 10) {
    int emptyBefore = 0;
    for (int i = 0; i < 4; ++i) emptyBefore += slots.present[i] ? 0 : slots.asked[i];
    last = poller.Poll(t, FakeGetState);
    int emptyAfter = 0;
    for (int i = 0; i < 4; ++i) emptyAfter += slots.present[i] ? 0 : slots.asked[i];
    EXPECT_LE(emptyAfter - emptyBefore, 1) << "at " << t << " ms";
  }
  return last;
}

TEST(Win32Gamepads, EmptySlotsAreAskedAboutOnceASecond) {
  slots = {};
  GamepadPoller poller;
  EXPECT_EQ(Describe(PollFor(poller, 5000, 1000)), "------ stick 0,0");
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(slots.asked[slot], 1) << "slot " << slot;
  PollFor(poller, 6000, 3000);
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(slots.asked[slot], 4) << "slot " << slot;
}

TEST(Win32Gamepads, APadIsFoundWithinASecondAndThenAskedEveryPoll) {
  slots = {};
  slots.present[3] = true;
  slots.buttons[3] = XINPUT_GAMEPAD_DPAD_LEFT;
  GamepadPoller poller;
  EXPECT_EQ(Describe(PollFor(poller, 0, 1000)), "--L--- stick 0,0");
  slots = {};
  slots.present[3] = true;
  slots.buttons[3] = XINPUT_GAMEPAD_START;
  EXPECT_EQ(Describe(PollFor(poller, 1000, 1000)), "-----S stick 0,0");
  EXPECT_EQ(slots.asked[3], 100);
  for (int slot = 0; slot < 3; ++slot) EXPECT_LE(slots.asked[slot], 2) << "slot " << slot;

  // A second pad joins in; the first is pulled out and lets go at once.
  slots.present[1] = true;
  slots.buttons[1] = XINPUT_GAMEPAD_A;
  EXPECT_EQ(Describe(PollFor(poller, 2000, 1000)), "----AS stick 0,0");
  slots.present[3] = false;
  EXPECT_EQ(Describe(poller.Poll(3000, FakeGetState)), "----A- stick 0,0");
  slots.asked[3] = 0;
  PollFor(poller, 3010, 2000);
  EXPECT_LE(slots.asked[3], 3);
}

TEST(Win32Gamepads, NoXInputAndNoWindowMeanNoPad) {
  GamepadPoller poller;
  EXPECT_EQ(Describe(poller.Poll(0, nullptr)), "------ stick 0,0");
  // Without the game's window the pads count as released.
  EXPECT_EQ(Describe(platform::ReadGamepads()), "------ stick 0,0");
}

}  // namespace
