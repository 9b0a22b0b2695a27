// Keyboard polling: the game asks whether keys are down now; it never
// receives key events and remembers nothing between polls. A key counts as
// down when it is down on the keyboard, when a pointer holds it on the device
// picture, or when a gamepad holds what stands for it.
#include "host/host.h"
#include "io/io.h"
#include "platform/platform.h"

namespace io {

namespace {

// The stick counts as an arrow once it is pushed about half way.
constexpr int StickDeadZone = 16384;

// Whether the gamepads hold `key`: the D-pad and the left stick are the
// arrows, A and Start are Enter.
bool GamepadHolds(int key) {
  switch (key) {
    case platform::KeyUp:
    case platform::KeyDown:
    case platform::KeyLeft:
    case platform::KeyRight:
    case platform::KeyEnter:
      break;
    default:
      return false;  // no other key has a button, so the pads are not read
  }
  const platform::GamepadState pads = platform::ReadGamepads();
  switch (key) {
    case platform::KeyUp:
      return pads.up || pads.stickY <= -StickDeadZone;
    case platform::KeyDown:
      return pads.down || pads.stickY >= StickDeadZone;
    case platform::KeyLeft:
      return pads.left || pads.stickX <= -StickDeadZone;
    case platform::KeyRight:
      return pads.right || pads.stickX >= StickDeadZone;
    default:
      return pads.a || pads.start;
  }
}

}  // namespace

bool KeyIsDown(int key) {
  return platform::KeyIsDown(key) || host::PointerKeyIsDown(key) || GamepadHolds(key);
}

int ReadKey() {
  // The arrows first, then Enter, then digits and letters, then the pad.
  for (const int key : {platform::KeyUp, platform::KeyDown, platform::KeyLeft, platform::KeyRight,
                        platform::KeyEnter}) {
    if (KeyIsDown(key)) return key;
  }
  // 58-64 name no key; they are asked for like the others.
  for (int key = 48; key <= 90; ++key) {
    if (KeyIsDown(key)) return key;
  }
  for (int key = platform::KeyPad0; key <= platform::KeyPad0 + 9; ++key) {
    if (KeyIsDown(key)) return key - 48;  // reported as the main digits
  }
  return 0;
}

int ReadDigitKey() {
  const int k = ReadKey();
  if (k >= 48 && k <= 57) return k - 48;
  switch (k) {
    case platform::KeyRight:
      return 6;
    case platform::KeyLeft:
      return 4;
    case platform::KeyUp:
      return 8;
    case platform::KeyDown:
      return 2;
    default:
      return 0;
  }
}

void WaitForEnter() {
  while (ReadKey() != platform::KeyEnter) platform::SleepMs(1);
}

}  // namespace io
