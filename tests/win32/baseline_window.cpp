// The least a Win32 program does to show a picture: one window of the small
// preset's size at (0, 0), and one BitBlt of a black bitmap into it at its
// first paint. It prints the milliseconds from its start to the end of that
// paint and then ends. The benchmark compares the game's start-up under Wine
// with it, and the Windows tests use it to check the Wine harness.
//
//   baseline_window.exe [CAPTION]       (default "MORVEX GLIMTOR BASELINE")
//   baseline_window.exe --stay CAPTION  keeps running until the window is closed
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const auto start = std::chrono::steady_clock::now();
bool stay = false;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, 874, 320);
      HGDIOBJ old = SelectObject(memory, bitmap);
      BitBlt(dc, 0, 0, 874, 320, memory, 0, 0, BLACKNESS);
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(window, &paint);
      GdiFlush();
      static bool first = true;
      if (first) {
        first = false;
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("first-frame-ms %.1f\n", ms);
        std::fflush(stdout);
        if (!stay) PostQuitMessage(0);
      }
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string caption = "MORVEX GLIMTOR BASELINE";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stay") == 0) {
      stay = true;
    } else {
      caption = argv[i];
    }
  }
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = "BASELINE";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "BASELINE", caption.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 890, 359,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
