// Input, sound and settings: the keyboard is polled (never read as events),
// a beep blocks the game for its length, and the settings file is read once.
#pragma once

#include <cstdint>

#include "numtext/numtext.h"

namespace io {

// ---- Keyboard (game thread). Each call asks the platform afresh.

// True when the key with this virtual-key code is down now: on the keyboard,
// held by a pointer on the device picture (host::PointerKeyIsDown), or, for
// the arrows and Enter, on a gamepad (the D-pad or the left stick pushed half
// way or more; A or Start for Enter).
bool KeyIsDown(int key);

// 0 when no polled key is down, otherwise the first key found down in the
// order up, down, left, right, Enter, codes 48-90, pad digits 96-105 (which
// are reported as 48-57).
int ReadKey();

// A digit 0-9: the digit keys themselves, the arrows as 8 (up), 2 (down),
// 4 (left) and 6 (right); every other key and no key give 0.
int ReadDigitKey();

// Returns once Enter is seen down; polls every millisecond.
void WaitForEnter();

// ---- Beep (game thread).

// Program-wide sound switch: 0 at start, set once by ReadSettings.
extern std::uint8_t SoundOn;

// Plays "res\sound\beep0.wav" (kind 0) or "res\sound\beep1.wav" (any other
// kind) and returns when it has ended; with sound off, sleeps 120 ms.
void Beep(std::uint8_t kind);

// ---- Settings file "MORVEX_GLIMTOR_ini.txt" (read once, by the main sequence).

// The zoom the settings file asks for (its third field): 1 at start, set once
// by ReadSettings; 1 when the field is missing or asks for less than 2.
extern int ZoomAsked;

// Reads the settings file, sets SoundOn from its second field and ZoomAsked
// from its third, and returns the WindowPreset from the first: 1 for the
// large window, else 0. A missing file gives 0, sound off and zoom 1.
int ReadSettings();

}  // namespace io
