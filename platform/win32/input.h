// The Win32 backend's pointers and gamepads: the mouse and touch messages of
// the game's window turned into pointer events, and the XInput pads read on
// the window thread into the snapshot that ReadGamepads hands out.
#pragma once

#include <windows.h>

#include <xinput.h>

#include <cstdint>

#include "platform/platform.h"

namespace platform::win32 {

// ---- Pointers

// The pointer id of the mouse's left button. Touch and pen contacts keep the
// pointer ids Windows gives them (0..65535), so the two never meet.
constexpr int MousePointer = -1;

// Turns a mouse or touch message of the game's window into pointer events
// queued on `window`. Returns true when the message was taken, with its
// window procedure result in `result`; false leaves it to DefWindowProc.
bool HandlePointerMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result);

// ---- Gamepads

// The timer of the game's window that polls the pads.
constexpr UINT_PTR GamepadTimer = 1;

// Loads XInput and starts polling the pads on the window thread, through
// GamepadTimer. With no XInput on the system there is no timer, and the pads
// read as released for good.
void StartGamepads(HWND window);

// One poll, on GamepadTimer: the pads' state while `window` is the
// foreground window, else released.
void PollGamepads(HWND window);

// One pad's XInput state as the game's GamepadState: the stick's y grows
// downward.
GamepadState FromXInput(const XINPUT_GAMEPAD& pad);

// `into` and `pad` merged: a button is down while it is down on either, and
// each stick axis is the one pushed farther.
void MergePad(GamepadState& into, const GamepadState& pad);

// Which of XInput's four slots to ask, and when. Asking an empty slot takes
// milliseconds, so a connected slot is asked every poll and the empty ones in
// turn, one every EmptySlotPeriodMs: each about once a second.
class GamepadPoller {
 public:
  using GetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
  static constexpr int Slots = 4;
  static constexpr std::uint64_t EmptySlotPeriodMs = 250;

  // Asks the slots due at `nowMs` (a millisecond clock) with `getState`, and
  // returns the connected pads merged.
  GamepadState Poll(std::uint64_t nowMs, GetStateFn getState);

 private:
  bool connected_[Slots] = {};
  int nextEmpty_ = 0;
  bool emptyAsked_ = false;
  std::uint64_t lastEmptyAsk_ = 0;
};

}  // namespace platform::win32
