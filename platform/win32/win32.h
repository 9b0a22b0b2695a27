// What the Win32 backend's files share: the game's window handle and text
// conversion.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/platform.h"

namespace platform::win32 {

// The game's window, once made (read by the key queries on any thread).
extern std::atomic<HWND> MainWindow;

// UTF-8 text as the UTF-16 text that the Windows "W" functions take; text
// that is not UTF-8 is taken byte by byte (Windows-1252).
std::wstring Wide(const char* utf8);

}  // namespace platform::win32
