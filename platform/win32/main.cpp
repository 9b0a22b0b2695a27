// The Win32 backend: the platform layer on the Windows API itself, for the
// native Windows program. This file: the process, its threads, sleeping and
// ending; window.cpp the window, fullscreen, the keys, the message box and
// the screen's size; input.cpp the mouse, touch and the gamepads; sound.cpp
// the beeps; jpeg.cpp the JPEG decoder.
//
// LIMITATIONS of this backend, against what the game expects of its host:
// - A key counts only while the game's window is the foreground window, and
//   every key counts as up while it is not (GetAsyncKeyState alone would see
//   keys typed into other programs).
// - While the user drags the window or holds its system menu open, Windows
//   runs a loop of its own on the window thread: what the game draws
//   meanwhile is shown when the drag or the menu ends.
// - With no audio device a beep is a silent pause of the sound's length.
// - The window keeps its size in pixels when it moves to a monitor of
//   another DPI; only its frame follows the new DPI.
// - Gamepads are XInput's (up to four); a pad that only speaks DirectInput
//   is not seen.
// - Touch needs Windows 8's pointer messages; on older systems a finger is
//   the mouse, one at a time.
#include <windows.h>

#include <mmsystem.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform::win32 {

std::atomic<HWND> MainWindow{nullptr};

std::wstring Wide(const char* utf8) {
  if (utf8 == nullptr || *utf8 == 0) return {};
  UINT codePage = CP_UTF8;
  int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (length <= 0) {
    codePage = 1252;
    length = MultiByteToWideChar(codePage, 0, utf8, -1, nullptr, 0);
    if (length <= 0) return {};
  }
  std::wstring text(std::size_t(length), L'\0');
  MultiByteToWideChar(codePage, codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, utf8, -1,
                      text.data(), length);
  text.resize(std::size_t(length) - 1);  // without the terminating zero
  return text;
}

namespace {

DWORD WINAPI RunWindowThread(LPVOID procedure) {
  reinterpret_cast<void (*)()>(procedure)();
  return 0;
}

}  // namespace

}  // namespace platform::win32

namespace platform {

int RunProgram(void (*mainSequence)()) {
  // Sleeps and polls of a few milliseconds last what they say, not the
  // default timer tick of 15.6 ms. Kept for the whole run: the process ends
  // without clean-up, which ends the request with it.
  timeBeginPeriod(1);
  // On Windows the game thread is the process's main thread, as the game's
  // Windows design has it; the main sequence starts the window thread.
  mainSequence();
  EndProcess(0);
}

void StartWindowThread(void (*windowThread)()) {
  HANDLE thread = CreateThread(nullptr, 0, win32::RunWindowThread,
                               reinterpret_cast<LPVOID>(windowThread), 0, nullptr);
  if (thread == nullptr) {
    // Without its window thread the game would wait for a first paint for ever.
    ShowErrorBox(nullptr, "MORVEX GLIMTOR", "The game window could not be created.");
    EndProcess(1);
  }
  CloseHandle(thread);
}

void SleepMs(int ms) {
  Sleep(ms > 0 ? DWORD(ms) : 0);
}

void EndProcess(int code) {
  // TerminateProcess, not ExitProcess: ExitProcess ends the other threads
  // where they are and then runs the detach code of every DLL and of the
  // static thread library, which waits for ever on a lock that an ended
  // thread held (a capture thread in the allocator). Nothing is meant to run
  // here after the end, and the exit code is the same.
  TerminateProcess(GetCurrentProcess(), UINT(code));
  // Not reached: the call ends the calling thread with the process.
  ExitProcess(UINT(code));
}

std::string NativePath(const char* gamePath) {
  // Windows takes the game's own paths as they are.
  return gamePath == nullptr ? std::string() : std::string(gamePath);
}

void WriteDiagnostic(const char* line) {
  const std::string text = std::string(line) + "\r\n";
  OutputDebugStringA(text.c_str());
  DWORD written = 0;
  const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
  if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE) {
    WriteFile(standardError, text.data(), DWORD(text.size()), &written, nullptr);
    return;
  }
  // A windowed program started from a console has no stderr of its own: the
  // line goes to the console it was started from, if any. The console is let
  // go again at once, so that closing it later does not end the game.
  static std::mutex consoleLock;
  std::lock_guard<std::mutex> guard(consoleLock);
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    WriteFile(console, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(console);
  }
  FreeConsole();
}

}  // namespace platform
