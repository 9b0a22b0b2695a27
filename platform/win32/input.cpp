// The Win32 backend's pointers and gamepads.
//
// The mouse's left button is one pointer: captured while it is down, so that
// its moves and its release reach the window wherever they happen, and
// cancelled when the capture is taken away. Touch and pen contacts come as
// Windows 8's pointer messages, each contact a pointer of its own; a window
// that handles them gets no mouse messages made from them, so no touch counts
// twice. Where those messages do not exist, touch arrives as the mouse.
//
// The XInput pads are polled on the window thread by a timer of the game's
// window, only while it is the foreground window; ReadGamepads reads the last
// poll's snapshot from any thread.
#include "platform/win32/input.h"

#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/win32/win32.h"

namespace platform::win32 {

namespace {

// ---- Pointers

// Windows 8's pointer messages and types (the headers of the API level this
// program builds for do not declare them).
constexpr UINT PointerUpdateMessage = 0x0245;
constexpr UINT PointerDownMessage = 0x0246;
constexpr UINT PointerUpMessage = 0x0247;
constexpr UINT PointerCaptureChangedMessage = 0x024C;
constexpr DWORD PointerMessageCanceled = 0x8000;  // in the high word of wParam

// Whether Windows sends pointer messages for touch and pen (Windows 8 and
// later, which have GetPointerType); looked up once.
bool PointerMessagesExist() {
  static const bool exist = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr && GetProcAddress(user32, "GetPointerType") != nullptr;
  }();
  return exist;
}

// Whether the mouse message being handled was made by Windows from a touch or
// pen contact (its extra information carries the signature 0xFF5157xx).
bool FromTouchOrPen() {
  return (std::uintptr_t(GetMessageExtraInfo()) & 0xFFFFFF00u) == 0xFF515700u;
}

void QueuePointer(Window* window, EventKind kind, int pointer, int x, int y) {
  Event event;
  event.kind = kind;
  event.pointer = pointer;
  event.x = x;
  event.y = y;
  window->events.push_back(event);
}

// The mouse's left button.
bool HandleMouse(Window* window, UINT message, LPARAM lParam) {
  // With pointer messages at hand, touch comes through them; a mouse message
  // made from it would press a second time.
  const bool fromContact = PointerMessagesExist() && FromTouchOrPen();
  const int x = GET_X_LPARAM(lParam);  // signed: left of or above the client area
  const int y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // a second press soon after the first
      if (fromContact) return true;
      // Moves and the release reach the window wherever the mouse is.
      SetCapture(window->handle);
      window->mouseDown = true;
      QueuePointer(window, EventKind::PointerDown, MousePointer, x, y);
      return true;
    case WM_MOUSEMOVE:
      if (window->mouseDown && !fromContact) {
        QueuePointer(window, EventKind::PointerMove, MousePointer, x, y);
      }
      return true;
    case WM_LBUTTONUP:
      if (window->mouseDown) {
        // Down no longer before the capture goes: its WM_CAPTURECHANGED is
        // then no cancel.
        window->mouseDown = false;
        QueuePointer(window, EventKind::PointerUp, MousePointer, x, y);
        ReleaseCapture();
      }
      return true;
    case WM_CAPTURECHANGED:
      // Another window took the mouse (a message box, the system's own
      // loops): the press ends without a release.
      if (window->mouseDown) {
        window->mouseDown = false;
        QueuePointer(window, EventKind::PointerCancel, MousePointer, 0, 0);
      }
      return true;
    default:
      return false;
  }
}

int* FindContact(Window* window, int id) {
  for (int& contact : window->contacts) {
    if (contact == id) return &contact;
  }
  return nullptr;
}

// A touch or pen contact. Each is captured by the window it went down on
// until it goes up. (The mouse comes as pointer messages only to a program
// that asks for it, which this one does not; it would be a pointer all the
// same.)
bool HandleContact(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int id = int(LOWORD(wParam));
  int* contact = FindContact(window, id);
  if (message == PointerCaptureChangedMessage) {
    if (contact != nullptr) {
      *contact = -1;
      QueuePointer(window, EventKind::PointerCancel, id, 0, 0);
    }
    return true;
  }
  // The contact's place on the screen, in physical pixels.
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(window->handle, &at);
  switch (message) {
    case PointerDownMessage:
      if (contact == nullptr) contact = FindContact(window, -1);
      if (contact == nullptr) return true;  // more fingers than places: passed over
      *contact = id;
      QueuePointer(window, EventKind::PointerDown, id, int(at.x), int(at.y));
      return true;
    case PointerUpdateMessage:
      // A pen hovering above the screen moves without a contact.
      if (contact != nullptr)
        QueuePointer(window, EventKind::PointerMove, id, int(at.x), int(at.y));
      return true;
    case PointerUpMessage:
      if (contact != nullptr) {
        *contact = -1;
        const bool canceled = (HIWORD(wParam) & PointerMessageCanceled) != 0;
        QueuePointer(window, canceled ? EventKind::PointerCancel : EventKind::PointerUp, id,
                     int(at.x), int(at.y));
      }
      return true;
    default:
      return false;
  }
}

// ---- Gamepads

using GetStateFn = GamepadPoller::GetStateFn;

// The pads as one word, so that a reader on another thread sees one whole
// poll: the buttons in bits 0-5, the stick's x in bits 16-31 and its y in
// bits 32-47.
std::uint64_t Pack(const GamepadState& s) {
  std::uint64_t word = (s.up ? 1u : 0u) | (s.down ? 2u : 0u) | (s.left ? 4u : 0u) |
                       (s.right ? 8u : 0u) | (s.a ? 16u : 0u) | (s.start ? 32u : 0u);
  word |= std::uint64_t(std::uint16_t(std::int16_t(s.stickX))) << 16;
  word |= std::uint64_t(std::uint16_t(std::int16_t(s.stickY))) << 32;
  return word;
}

GamepadState Unpack(std::uint64_t word) {
  GamepadState s;
  s.up = (word & 1u) != 0;
  s.down = (word & 2u) != 0;
  s.left = (word & 4u) != 0;
  s.right = (word & 8u) != 0;
  s.a = (word & 16u) != 0;
  s.start = (word & 32u) != 0;
  s.stickX = std::int16_t(std::uint16_t(word >> 16));
  s.stickY = std::int16_t(std::uint16_t(word >> 32));
  return s;
}

// Written by the window thread's polls, read by ReadGamepads.
std::atomic<std::uint64_t> padSnapshot{0};

struct XInput {
  GetStateFn getState = nullptr;
  GamepadPoller poller;  // window thread only
};
XInput xinput;

// XInput of Windows 8 and later, else the one of Windows Vista and 7, from
// the system folder only.
GetStateFn LoadXInput() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    if (HMODULE library = LoadLibraryW(path.c_str())) {
      if (auto getState = reinterpret_cast<GetStateFn>(
              reinterpret_cast<void*>(GetProcAddress(library, "XInputGetState")))) {
        return getState;
      }
      FreeLibrary(library);
    }
  }
  return nullptr;
}

}  // namespace

bool HandlePointerMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result) {
  if (window == nullptr) return false;
  bool taken = false;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_CAPTURECHANGED:
      taken = HandleMouse(window, message, lParam);
      break;
    case PointerDownMessage:
    case PointerUpdateMessage:
    case PointerUpMessage:
    case PointerCaptureChangedMessage:
      taken = HandleContact(window, message, wParam, lParam);
      break;
    default:
      break;
  }
  if (taken) result = 0;
  return taken;
}

GamepadState FromXInput(const XINPUT_GAMEPAD& pad) {
  GamepadState s;
  s.up = (pad.wButtons & XINPUT_GAMEPAD_DPAD_UP) != 0;
  s.down = (pad.wButtons & XINPUT_GAMEPAD_DPAD_DOWN) != 0;
  s.left = (pad.wButtons & XINPUT_GAMEPAD_DPAD_LEFT) != 0;
  s.right = (pad.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0;
  s.a = (pad.wButtons & XINPUT_GAMEPAD_A) != 0;
  s.start = (pad.wButtons & XINPUT_GAMEPAD_START) != 0;
  s.stickX = pad.sThumbLX;
  // XInput's y grows upward; fully down (-32768) is as far as fully up.
  s.stickY = std::min(-int(pad.sThumbLY), 32767);
  return s;
}

void MergePad(GamepadState& into, const GamepadState& pad) {
  into.up = into.up || pad.up;
  into.down = into.down || pad.down;
  into.left = into.left || pad.left;
  into.right = into.right || pad.right;
  into.a = into.a || pad.a;
  into.start = into.start || pad.start;
  if (std::abs(pad.stickX) > std::abs(into.stickX)) into.stickX = pad.stickX;
  if (std::abs(pad.stickY) > std::abs(into.stickY)) into.stickY = pad.stickY;
}

GamepadState GamepadPoller::Poll(std::uint64_t nowMs, GetStateFn getState) {
  GamepadState merged;
  if (getState == nullptr) return merged;
  const auto ask = [&](int slot) {
    XINPUT_STATE state{};
    connected_[slot] = getState(DWORD(slot), &state) == ERROR_SUCCESS;
    if (connected_[slot]) MergePad(merged, FromXInput(state.Gamepad));
  };
  for (int slot = 0; slot < Slots; ++slot) {
    if (connected_[slot]) ask(slot);
  }
  if (!emptyAsked_ || nowMs - lastEmptyAsk_ >= EmptySlotPeriodMs) {
    // The next empty slot after the one asked last.
    for (int i = 0; i < Slots; ++i) {
      const int slot = (nextEmpty_ + i) % Slots;
      if (connected_[slot]) continue;
      ask(slot);
      nextEmpty_ = (slot + 1) % Slots;
      emptyAsked_ = true;
      lastEmptyAsk_ = nowMs;
      break;
    }
  }
  return merged;
}

void StartGamepads(HWND window) {
  if (xinput.getState == nullptr) xinput.getState = LoadXInput();
  if (xinput.getState == nullptr) return;
  // About a hundred polls a second: a press is seen within 10 ms or so.
  SetTimer(window, GamepadTimer, 10, nullptr);
}

void PollGamepads(HWND window) {
  if (GetForegroundWindow() != window) {
    padSnapshot.store(0);
    return;
  }
  padSnapshot.store(Pack(xinput.poller.Poll(GetTickCount64(), xinput.getState)));
}

}  // namespace platform::win32

namespace platform {

GamepadState ReadGamepads() {
  // The snapshot of the last poll, only while the game's window is the one
  // the player uses (a poll finds it out within 10 ms; asked here too, but
  // only when something is held, so that no pad costs one atomic read).
  const std::uint64_t snapshot = win32::padSnapshot.load();
  if (snapshot == 0) return {};
  const HWND window = win32::MainWindow.load();
  if (window == nullptr || GetForegroundWindow() != window) return {};
  return win32::Unpack(snapshot);
}

}  // namespace platform
