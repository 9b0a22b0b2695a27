// What the Win32 backend's files share: the game's window, its handle for
// any thread, and text conversion.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <deque>
#include <string>

#include "platform/platform.h"

struct platform::Window {
  HWND handle = nullptr;
  // Events for WaitEvent, in the order the window procedure saw them.
  std::deque<Event> events;
  // A Wake message is on its way (PostWake merges calls while it is).
  std::atomic<bool> wakePending{false};
  HICON smallIcon = nullptr;
  // The outer size that SetOuterGeometry fixed (0 before): the smallest and
  // the largest the window may be made, whoever resizes it.
  std::atomic<int> fixedWidth{0};
  std::atomic<int> fixedHeight{0};

  // Pointers down now (window thread only): the mouse's left button, and the
  // touch and pen contacts by pointer id (-1: a free place).
  bool mouseDown = false;
  std::array<int, 16> contacts{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

  // Fullscreen (window thread only): the monitor's rectangle it covers, and
  // the window as it was before, to come back to.
  bool fullscreen = false;
  RECT monitor{};
  WINDOWPLACEMENT placement{};
  LONG_PTR style = 0;
  LONG_PTR exStyle = 0;
};

namespace platform::win32 {

// The game's window, once made (read by the key queries on any thread).
extern std::atomic<HWND> MainWindow;

// UTF-8 text as the UTF-16 text that the Windows "W" functions take; text
// that is not UTF-8 is taken byte by byte (Windows-1252).
std::wstring Wide(const char* utf8);

}  // namespace platform::win32
