// Keyboard polling: the game asks whether keys are down now; it never
// receives key events and remembers nothing between polls.
#include "io/io.h"
#include "platform/platform.h"

namespace io {

bool KeyIsDown(int key) {
  return platform::KeyIsDown(key);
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
