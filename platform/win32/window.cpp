// The Win32 backend's window: class "PROMPT", its events, presenting pixels,
// the caption, small icon, fixed frame, outer geometry and fullscreen, the
// message box, the screen's size and the keys.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/input.h"
#include "platform/win32/win32.h"

namespace platform::win32 {

namespace {

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

constexpr UINT WakeMessage = WM_APP + 1;
constexpr wchar_t ClassName[] = L"PROMPT";

// The DPI functions of Windows 10 (1607 and later), looked up so that the
// program still starts where they are missing.
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using DpiForWindowFn = UINT(WINAPI*)(HWND);

template <typename Fn>
Fn User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

// The size that the frame and caption add to a client area, at the window's
// DPI where Windows can tell it.
SIZE FrameSize(HWND window, UINT dpi = 0) {
  const DWORD style = DWORD(GetWindowLongPtrW(window, GWL_STYLE));
  const DWORD exStyle = DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE));
  RECT rect{0, 0, 0, 0};
  static const auto adjustForDpi = User32Function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  static const auto dpiForWindow = User32Function<DpiForWindowFn>("GetDpiForWindow");
  if (dpi == 0 && dpiForWindow != nullptr) dpi = dpiForWindow(window);
  if (adjustForDpi == nullptr || dpi == 0 || !adjustForDpi(&rect, style, FALSE, exStyle, dpi)) {
    rect = {0, 0, 0, 0};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

Window* WindowOf(HWND handle) {
  return reinterpret_cast<Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
}

void Queue(HWND handle, const Event& event) {
  if (Window* window = WindowOf(handle)) window->events.push_back(event);
}

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(handle, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
      break;
    }
    case WM_PAINT: {
      // The part to paint goes to the window thread's owner as a Paint event;
      // the background (the class's black brush) is erased here already.
      PAINTSTRUCT paint;
      BeginPaint(handle, &paint);
      const RECT& r = paint.rcPaint;
      EndPaint(handle, &paint);
      if (r.right > r.left && r.bottom > r.top) {
        Event event;
        event.kind = EventKind::Paint;
        event.area = {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
        Queue(handle, event);
      }
      return 0;
    }
    case WakeMessage:
      if (Window* window = WindowOf(handle)) {
        // Cleared before the Wake is handled: whatever is drawn after this
        // point posts a Wake of its own.
        window->wakePending.store(false);
        Event event;
        event.kind = EventKind::Wake;
        window->events.push_back(event);
      }
      return 0;
    case WM_CLOSE: {
      // Close button, system menu, Alt+F4, the task bar: the owner destroys
      // the window.
      Event event;
      event.kind = EventKind::Close;
      Queue(handle, event);
      return 0;
    }
    case WM_DESTROY:
      // The end of the window is the end of the program.
      EndProcess(0);
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // A key held down repeats its WM_KEYDOWN (bit 30: it was down
      // already); it went down once.
      if (message == WM_KEYDOWN && (lParam & (LPARAM(1) << 30)) != 0) return 0;
      Event event;
      event.kind = message == WM_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
      event.key = int(wParam & 0xFF);
      Queue(handle, event);
      return 0;
    }
    case WM_CHAR:
    case WM_SETFOCUS:
      return 0;
    case WM_KILLFOCUS: {
      Event event;
      event.kind = EventKind::FocusLost;
      Queue(handle, event);
      return 0;
    }
    case WM_SYSCOMMAND:
      // Alt or F10 alone would enter the menu loop and hold the window
      // thread there until the next key; Alt+Space still opens the menu.
      if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 0) return 0;
      break;
    case WM_TIMER:
      if (wParam == GamepadTimer) {
        PollGamepads(handle);
        return 0;
      }
      break;
    case WM_GETMINMAXINFO:
      // Once its size is set, the window keeps it: the system clamps every
      // later resize (by the user, the system or a window manager) to it.
      // Fullscreen, it keeps the monitor's size instead.
      if (Window* window = WindowOf(handle);
          window != nullptr && (window->fullscreen || window->fixedWidth.load() > 0)) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        const POINT size = window->fullscreen
                               ? POINT{window->monitor.right - window->monitor.left,
                                       window->monitor.bottom - window->monitor.top}
                               : POINT{window->fixedWidth.load(), window->fixedHeight.load()};
        limits->ptMinTrackSize = size;
        limits->ptMaxTrackSize = size;
        limits->ptMaxSize = size;
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // On a monitor of another DPI the frame is drawn for that DPI, and the
      // client area keeps its size in pixels. Fullscreen has no frame and
      // keeps covering its monitor.
      if (Window* window = WindowOf(handle); window != nullptr && window->fullscreen) return 0;
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      RECT client{};
      GetClientRect(handle, &client);
      const SIZE frame = FrameSize(handle, HIWORD(wParam));
      const int width = client.right - client.left + frame.cx;
      const int height = client.bottom - client.top + frame.cy;
      if (Window* window = WindowOf(handle); window != nullptr && window->fixedWidth.load() > 0) {
        window->fixedWidth.store(0);
        window->fixedHeight.store(height);
        window->fixedWidth.store(width);
      }
      SetWindowPos(handle, nullptr, suggested->left, suggested->top, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      if (LRESULT result = 0;
          HandlePointerMessage(WindowOf(handle), message, wParam, lParam, result)) {
        return result;
      }
      break;
  }
  return DefWindowProcW(handle, message, wParam, lParam);
}

}  // namespace

}  // namespace platform::win32

namespace platform {

Window* CreateMainWindow(const char* caption) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = win32::WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.hIconSm = LoadIconW(nullptr, IDI_WINLOGO);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = win32::ClassName;
  if (RegisterClassExW(&windowClass) == 0) return nullptr;

  auto* window = new (std::nothrow) Window;
  if (window == nullptr) return nullptr;
  window->handle = CreateWindowExW(WS_EX_CLIENTEDGE, win32::ClassName, win32::Wide(caption).c_str(),
                                   WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, nullptr, nullptr, instance, window);
  if (window->handle == nullptr) {
    delete window;
    return nullptr;
  }
  win32::MainWindow.store(window->handle);
  win32::StartGamepads(window->handle);
  return window;
}

void ShowMainWindow(Window* window) {
  ShowWindow(window->handle, SW_SHOW);
}

void DestroyMainWindow(Window* window) {
  DestroyWindow(window->handle);
}

Size ClientSize(Window* window) {
  RECT client{};
  if (!GetClientRect(window->handle, &client)) return {0, 0};
  return {int(client.right - client.left), int(client.bottom - client.top)};
}

Event WaitEvent(Window* window) {
  for (;;) {
    if (!window->events.empty()) {
      const Event event = window->events.front();
      window->events.pop_front();
      return event;
    }
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // The loop ends (a quit message, or an error) only with the program.
    if (got == 0 || got == -1) EndProcess(0);
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PostWake(Window* window) {
  if (window->wakePending.exchange(true)) return;
  if (!PostMessageW(window->handle, win32::WakeMessage, 0, 0)) window->wakePending.store(false);
}

void Present(Window* window, int x, int y, const PixelBlock& block) {
  if (block.pixels == nullptr || block.width <= 0 || block.height <= 0) return;
  // 0x00RRGGBB is a 32-bit top-down DIB row by row (blue in the lowest byte).
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = block.stride;
  info.bmiHeader.biHeight = -block.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(window->handle);
  if (dc == nullptr) return;
  SetDIBitsToDevice(dc, x, y, DWORD(block.width), DWORD(block.height), 0, 0, 0, UINT(block.height),
                    block.pixels, &info, DIB_RGB_COLORS);
  ReleaseDC(window->handle, dc);
  GdiFlush();
}

void SetCaption(Window* window, const char* caption) {
  SetWindowTextW(window->handle, win32::Wide(caption).c_str());
}

void SetSmallIcon(Window* window, const PixelBlock& icon) {
  if (icon.pixels == nullptr || icon.width <= 0 || icon.height <= 0) return;
  // A 32-bit colour bitmap, opaque everywhere, and an empty mask.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = icon.width;
  header.bV5Height = -icon.height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                    DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return;
  auto* out = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      out[y * icon.width + x] = icon.pixels[y * icon.stride + x] | 0xFF000000u;
    }
  }
  const std::vector<BYTE> noMask(std::size_t((icon.width + 15) / 16 * 2) * icon.height, 0);
  HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, noMask.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON handle = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
  DeleteObject(colour);
  if (mask != nullptr) DeleteObject(mask);
  if (handle == nullptr) return;
  SendMessageW(window->handle, WM_SETICON, ICON_SMALL, LPARAM(handle));
  // The window keeps using the icon: the one before it can go now.
  if (window->smallIcon != nullptr) DestroyIcon(window->smallIcon);
  window->smallIcon = handle;
}

void SetFixedFrame(Window* window) {
  const LONG_PTR style = GetWindowLongPtrW(window->handle, GWL_STYLE);
  SetWindowLongPtrW(window->handle, GWL_STYLE, style & ~LONG_PTR(WS_THICKFRAME | WS_MAXIMIZEBOX));
  SetWindowPos(window->handle, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void SetOuterGeometry(Window* window, int x, int y, int width, int height, int zoom) {
  if (zoom > 1) {
    // The client area at 1x, made `zoom` times larger, in the same frame.
    const SIZE frame = win32::FrameSize(window->handle);
    width = zoom * std::max(0, width - int(frame.cx)) + int(frame.cx);
    height = zoom * std::max(0, height - int(frame.cy)) + int(frame.cy);
  }
  window->fixedWidth.store(0);  // the new size is allowed
  window->fixedHeight.store(height);
  window->fixedWidth.store(width);
  // To the top of the window order, at (x, y) in the outer size; then the
  // frame is drawn again with the window's style.
  SetWindowPos(window->handle, HWND_TOP, x, y, width, height, SWP_FRAMECHANGED);
  SetWindowPos(window->handle, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
}

void ShowErrorBox(Window* owner, const char* caption, const char* text) {
  MessageBoxW(owner != nullptr ? owner->handle : nullptr, win32::Wide(text).c_str(),
              win32::Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

Size ScreenSize() {
  // The work area of the primary monitor: the screen less the task bar.
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return {0, 0};
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return {0, 0};
  return {width, height};
}

bool KeyIsDown(int key) {
  if (key <= 0 || key > 0xFE) return false;
  // Only while the game's window is the one the user types into: the
  // asynchronous key state is the whole desktop's. Its "pressed since" bit
  // is shared with every other program and is not looked at.
  const HWND window = win32::MainWindow.load();
  if (window == nullptr || GetForegroundWindow() != window) return false;
  return (GetAsyncKeyState(key) & 0x8000) != 0;
}

void SetFullscreen(Window* window, bool on) {
  const HWND handle = window->handle;
  if (on && !window->fullscreen) {
    // The monitor the window is on, whole (task bar included).
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor) &&
        GetWindowPlacement(handle, &placement)) {
      window->placement = placement;
      window->style = GetWindowLongPtrW(handle, GWL_STYLE);
      // A window not shown yet stays hidden when it comes back.
      if ((window->style & WS_VISIBLE) == 0) window->placement.showCmd = SW_HIDE;
      window->exStyle = GetWindowLongPtrW(handle, GWL_EXSTYLE);
      window->monitor = monitor.rcMonitor;
      window->fullscreen = true;  // WM_GETMINMAXINFO lets the monitor's size through
      // A popup without caption, frame or edges; it can still be minimised
      // from the task bar and closed with Alt+F4.
      SetWindowLongPtrW(handle, GWL_STYLE,
                        (window->style & ~LONG_PTR(WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX)) |
                            LONG_PTR(WS_POPUP));
      SetWindowLongPtrW(handle, GWL_EXSTYLE,
                        window->exStyle & ~LONG_PTR(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE |
                                                    WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE));
      const RECT& r = window->monitor;
      SetWindowPos(handle, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
  } else if (!on && window->fullscreen) {
    // The style first, so that the placement's outer size gives the client
    // area it had; the placement then restores the place and size.
    window->fullscreen = false;
    SetWindowLongPtrW(handle, GWL_STYLE, window->style);
    SetWindowLongPtrW(handle, GWL_EXSTYLE, window->exStyle);
    SetWindowPlacement(handle, &window->placement);
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  // The answer, also when nothing changed (the monitor could not be read):
  // the state the window is in, and the whole client area to paint.
  Event resized;
  resized.kind = EventKind::Resized;
  resized.fullscreen = window->fullscreen;
  window->events.push_back(resized);
  const Size client = ClientSize(window);
  Event paint;
  paint.kind = EventKind::Paint;
  paint.area = {0, 0, client.width, client.height};
  window->events.push_back(paint);
}

}  // namespace platform
