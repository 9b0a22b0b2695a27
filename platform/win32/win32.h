// What the Win32 backend's files share: the one window and text conversion.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <string>

#include "platform/platform.h"

namespace platform {

// The one top-level window. Its events wait here until WaitEvent hands them
// out; only the window thread touches the queue.
struct Window {
  HWND handle = nullptr;
  std::deque<Event> events;
  // A Wake message is on its way (PostWake merges calls while it is).
  std::atomic<bool> wakePending{false};
  HICON smallIcon = nullptr;
  // The outer size that SetOuterGeometry fixed (0 before): the smallest and
  // the largest the window may be made, whoever resizes it.
  std::atomic<int> fixedWidth{0};
  std::atomic<int> fixedHeight{0};
};

namespace win32 {

// The game's window, once made (read by the key queries on any thread).
extern std::atomic<HWND> MainWindow;

// UTF-8 text as the UTF-16 text that the Windows "W" functions take; text
// that is not UTF-8 is taken byte by byte (Windows-1252).
std::wstring Wide(const char* utf8);

}  // namespace win32
}  // namespace platform
