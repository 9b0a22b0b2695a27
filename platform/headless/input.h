// The headless backend's pointers, gamepads, focus and fullscreen, for tests.
//
// Pointers and focus changes reach the window thread as events, in the order
// the test makes them, like the keys of headless.h. Coordinates are client
// pixels; they may lie outside the client area, as a captured pointer's do.
#pragma once

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace platform::headless {

// A pointer (a mouse button, a finger) with id `id` goes down, moves, goes up
// at (x, y), or is cancelled by the system.
void PointerDown(int id, int x, int y);
void PointerMove(int id, int x, int y);
void PointerUp(int id, int x, int y);
void PointerCancel(int id);

// The window loses the focus: a FocusLost event, every key the test holds
// goes up, and the gamepads read as released until it has the focus again.
void LoseFocus();
void GainFocus();

// The gamepads, all merged, as ReadGamepads reports them while the window
// has the focus.
void SetGamepads(const platform::GamepadState& pads);

// The size of the monitor the window is on; a fullscreen window covers it.
// Until set, the screen's size of the Options.
void SetMonitorSize(int width, int height);

// Whether the window is fullscreen now.
bool IsFullscreen();

}  // namespace platform::headless
