// Inside the SDL backend: the gamepads, through SDL's game controller layer
// and its database of pad mappings.
//
// The window's event wait must not change for them: SDL is told not to
// update its joysticks from the event loop (which would make every wait time
// out after a few seconds, pad or not), and no per-button or per-axis event
// is queued (each would wake the window thread). Only a pad's arrival and
// departure reach the event loop. The pads' state is brought up to date
// when the game reads it, at most once every few milliseconds. The layer
// itself starts only when the game first asks for the pads, so that loading
// it (a few milliseconds, the pad database) never holds up the first frames.
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Prepares the gamepads: the event that asks the window thread to start the
// game controller layer, and SDL's settings that keep the pads out of the
// event loop. Window thread, once, right after the video subsystem is up.
void PrepareGamepads();

// Handles the gamepads' events: the request to start the game controller
// layer (a system without joystick support only means no pads), and a pad
// that came (opened when SDL can map it; a pad it cannot map never comes
// here) or went. Returns whether `event` was one of those. Window thread.
bool HandleGamepadEvent(const SDL_Event& event);

// Whether the game's window has the keyboard focus; without it the pads read
// as released and centred. Window thread.
void SetGamepadFocus(bool focused);

}  // namespace platform::sdl
