// The Win32 backend's window, hidden, fed the messages Windows sends it: the
// mouse and touch messages as pointer events, key repeats, and fullscreen
// with the way back. Needs a display (window_messages.sh runs it under Xvfb);
// all cases share one window, as the program has one.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/input.h"

namespace {

using platform::Event;
using platform::EventKind;

// Creates the window on the first call and hands out the same pointer ever after. A failed
// creation is kept too: null comes back on every later call, which is why each case asserts on the
// result before it touches the window.
platform::Window* TheWindow() {
  static platform::Window* const window = [] {
    platform::Window* made = platform::CreateMainWindow("window messages");
    if (made != nullptr) {
      // As the game sets its window up (the small preset at 1x).
      platform::SetFixedFrame(made);
      // The fullscreen case asserts this very rectangle, 40,30 420x330, before it starts, so a
      // change here needs the same change there.
      platform::SetOuterGeometry(made, 40, 30, 420, 330, 1);
    }
    return made;
  }();
  return window;
}

// Looks the window up by class and title on each call. The title has to stay the one TheWindow()
// passes to CreateMainWindow, and TheWindow() has to run first, or the result is null.
HWND Handle() {
  return FindWindowW(L"PROMPT", L"window messages");
}

// Puts an event into words, so that a whole sequence can be compared as a list of strings and a
// mismatch reads plainly in the test's output.
std::string Describe(const Event& e) {
  char text[96] = "";
  switch (e.kind) {
    case EventKind::PointerDown:
      std::snprintf(text, sizeof text, "down %d %d,%d", e.pointer, e.x, e.y);
      break;
    case EventKind::PointerMove:
      std::snprintf(text, sizeof text, "move %d %d,%d", e.pointer, e.x, e.y);
      break;
    case EventKind::PointerUp:
      std::snprintf(text, sizeof text, "up %d %d,%d", e.pointer, e.x, e.y);
      break;
    case EventKind::PointerCancel:
      std::snprintf(text, sizeof text, "cancel %d", e.pointer);
      break;
    case EventKind::KeyDown:
      std::snprintf(text, sizeof text, "key down %d", e.key);
      break;
    case EventKind::KeyUp:
      std::snprintf(text, sizeof text, "key up %d", e.key);
      break;
    case EventKind::Resized:
      std::snprintf(text, sizeof text, "resized %s", e.fullscreen ? "fullscreen" : "window");
      break;
    case EventKind::Paint:
      std::snprintf(text, sizeof text, "paint %d,%d %dx%d", e.area.x, e.area.y, e.area.width,
                    e.area.height);
      break;
    default:
      std::snprintf(text, sizeof text, "other %d", int(e.kind));
      break;
  }
  return text;
}

// Every event the window has queued or has on its way, up to a Wake of our
// own; Paint events only when asked for.
std::vector<std::string> Drain(bool paints = false) {
  platform::Window* window = TheWindow();
  // The loop below ends on a Wake and on nothing else, so one is posted behind whatever the case
  // has caused. Even a case that expects no event, such as a release with no press, gets its empty
  // list this way.
  platform::PostWake(window);
  std::vector<std::string> seen;
  for (;;) {
    const Event e = platform::WaitEvent(window);
    if (e.kind == EventKind::Wake) break;
    if (e.kind == EventKind::FocusLost || (e.kind == EventKind::Paint && !paints)) continue;
    seen.push_back(Describe(e));
  }
  return seen;
}

// Packs a point as mouse and pointer messages carry it: x in the low word, y in the high word. The
// masks keep a negative x from spilling into y: -7 becomes 0xFFF9 and -300 becomes 0xFED4, so
// At(-7, -300) is 0xFED4FFF9, and the window procedure has to read both words as signed.
LPARAM At(int x, int y) {
  return LPARAM((unsigned(x) & 0xFFFFu) | ((unsigned(y) & 0xFFFFu) << 16));
}

// What a case does to the window: a message to its procedure, or the mouse
// capture taken away.
struct Step {
  UINT message;  // 0: another window of the program takes the capture
  WPARAM wParam;
  int x, y;
};

TEST(Win32WindowMessages, TheLeftMouseButtonIsOneCapturedPointer) {
  ASSERT_NE(TheWindow(), nullptr);
  // The expected texts below spell the pointer id as -1; this stops the case if the constant ever
  // differs.
  ASSERT_EQ(platform::win32::MousePointer, -1);
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"a click",
       {{WM_LBUTTONDOWN, MK_LBUTTON, 10, 20}, {WM_LBUTTONUP, 0, 10, 20}},
       {"down -1 10,20", "up -1 10,20"}},
      {"moves while down, out of the client area to the left and above",
       {{WM_MOUSEMOVE, 0, 5, 5},
        {WM_LBUTTONDOWN, MK_LBUTTON, 30, 40},
        {WM_MOUSEMOVE, MK_LBUTTON, 31, 41},
        {WM_MOUSEMOVE, MK_LBUTTON, -7, -300},
        {WM_LBUTTONUP, 0, -7, -300},
        {WM_MOUSEMOVE, 0, 8, 8}},
       {"down -1 30,40", "move -1 31,41", "move -1 -7,-300", "up -1 -7,-300"}},
      {"a double click presses twice",
       {{WM_LBUTTONDOWN, MK_LBUTTON, 50, 60},
        {WM_LBUTTONUP, 0, 50, 60},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, 50, 60},
        {WM_LBUTTONUP, 0, 50, 60}},
       {"down -1 50,60", "up -1 50,60", "down -1 50,60", "up -1 50,60"}},
      {"the capture taken away cancels; the late release is no press's",
       {{WM_LBUTTONDOWN, MK_LBUTTON, 70, 80},
        {0, 0, 0, 0},
        {WM_MOUSEMOVE, 0, 71, 81},
        {WM_LBUTTONUP, 0, 71, 81}},
       {"down -1 70,80", "cancel -1"}},
      {"a release with no press", {{WM_LBUTTONUP, 0, 1, 2}}, {}},
  };
  for (const auto& c : cases) {
    for (const Step& step : c.steps) {
      if (step.message == 0) {
        // Windows answers with WM_CAPTURECHANGED to the window that had the capture. After the
        // press at 70,80 that has to yield "cancel -1", and the move and release that follow must
        // yield nothing.
        ReleaseCapture();
      } else {
        SendMessageW(Handle(), step.message, step.wParam, At(step.x, step.y));
        if (step.message == WM_LBUTTONDOWN || step.message == WM_LBUTTONDBLCLK) {
          EXPECT_EQ(GetCapture(), Handle()) << c.name << ": not captured while down";
        }
      }
    }
    // GetCapture() knows the calling thread's windows only, so this check and the one above count
    // on the window belonging to the test's thread.
    EXPECT_EQ(GetCapture(), nullptr) << c.name << ": the capture outlives the press";
    EXPECT_EQ(Drain(), c.expected) << c.name;
  }
}

TEST(Win32WindowMessages, TouchContactsArePointersOfTheirOwn) {
  ASSERT_NE(TheWindow(), nullptr);
  // Pointer messages carry the contact's place on the screen.
  POINT origin{0, 0};
  // The steps are written in client coordinates and moved by this origin when sent; the events
  // have to come back in client coordinates. With the client area at 43,52, a step to -20,12 is
  // sent as 23,64 and expected as -20,12.
  ClientToScreen(Handle(), &origin);
  constexpr UINT update = 0x0245, down = 0x0246, up = 0x0247, captureChanged = 0x024C;
  // wParam: the pointer id in the low word, flags in the high word.
  const auto id = [](int pointer, unsigned flags = 0) {
    // Example: id(9, canceled) is 0x80000009, contact 9 with the cancel flag, which has to turn
    // its up message into "cancel 9".
    return WPARAM(unsigned(pointer) | (flags << 16));
  };
  constexpr unsigned canceled = 0x8000;
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"a tap", {{down, id(7), 30, 40}, {up, id(7), 30, 40}}, {"down 7 30,40", "up 7 30,40"}},
      {"two fingers at once, one leaving the client area",
       {{down, id(3), 10, 10},
        {down, id(4), 200, 100},
        {update, id(3), -20, 12},
        {update, id(4), 201, 101},
        {up, id(4), 201, 101},
        {up, id(3), -20, 12}},
       {"down 3 10,10", "down 4 200,100", "move 3 -20,12", "move 4 201,101", "up 4 201,101",
        "up 3 -20,12"}},
      {"a contact the system cancels",
       {{down, id(9), 5, 6}, {up, id(9, canceled), 5, 6}},
       {"down 9 5,6", "cancel 9"}},
      {"a contact whose capture goes",
       {{down, id(11), 5, 6}, {captureChanged, id(11), 0, 0}, {up, id(11), 5, 6}},
       {"down 11 5,6", "cancel 11"}},
      {"a pen hovering, never down", {{update, id(12), 5, 6}, {up, id(12), 5, 6}}, {}},
  };
  for (const auto& c : cases) {
    for (const Step& step : c.steps) {
      // The lParam of a capture change holds no place, so none is made up for it.
      const LPARAM at =
          step.message == captureChanged ? 0 : At(int(origin.x) + step.x, int(origin.y) + step.y);
      // Taken by the window: no mouse message is made from the contact.
      EXPECT_EQ(SendMessageW(Handle(), step.message, step.wParam, at), 0) << c.name;
    }
    EXPECT_EQ(Drain(), c.expected) << c.name;
  }
}

// Windows repeats WM_KEYDOWN while a key is held. Of the three sent here the first alone may
// become an event; the other two differ from it by bit 30, the previous state of the key.
TEST(Win32WindowMessages, AKeyGoesDownOnceHoweverLongItIsHeld) {
  ASSERT_NE(TheWindow(), nullptr);
  const LPARAM first = 1;                            // repeat count 1
  const LPARAM repeat = 1 | (LPARAM(1) << 30);       // it was down already
  const LPARAM release = first | (LPARAM(3) << 30);  // going up
  for (const WPARAM key : {WPARAM(VK_F11), WPARAM(VK_ESCAPE), WPARAM('8')}) {
    SendMessageW(Handle(), WM_KEYDOWN, key, first);
    SendMessageW(Handle(), WM_KEYDOWN, key, repeat);
    SendMessageW(Handle(), WM_KEYDOWN, key, repeat);
    SendMessageW(Handle(), WM_KEYUP, key, release);
    const std::string k = std::to_string(int(key));
    EXPECT_EQ(Drain(), (std::vector<std::string>{"key down " + k, "key up " + k})) << key;
  }
}

// What going fullscreen may change and coming back has to restore. The window rectangle is in
// screen coordinates, the client rectangle always starts at 0,0.
struct Geometry {
  RECT window;
  RECT client;
  LONG_PTR style;
  LONG_PTR exStyle;
};

Geometry GeometryNow() {
  Geometry g{};
  GetWindowRect(Handle(), &g.window);
  GetClientRect(Handle(), &g.client);
  g.style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  g.exStyle = GetWindowLongPtrW(Handle(), GWL_EXSTYLE);
  return g;
}

// Writes a rectangle in the form the Paint text uses, position then size, so that "paint " +
// Describe(before.client) can be compared with a drained event directly.
std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

TEST(Win32WindowMessages, FullscreenCoversTheMonitorAndGivesTheWindowBack) {
  platform::Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  // Throws away what the creation of the window or earlier cases left queued, as events[0] further
  // down has to be the answer to SetFullscreen.
  Drain();
  const Geometry before = GeometryNow();
  ASSERT_EQ(Describe(before.window), "40,30 420x330");
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT& m = monitor.rcMonitor;
  const std::string size =
      std::to_string(m.right - m.left) + "x" + std::to_string(m.bottom - m.top);

  platform::SetFullscreen(window, true);
  const Geometry full = GeometryNow();
  EXPECT_EQ(Describe(full.window), Describe(m));
  EXPECT_EQ(Describe(full.client), "0,0 " + size);
  EXPECT_NE(full.style & WS_POPUP, 0);
  EXPECT_EQ(full.style & (WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_EQ(full.exStyle & WS_EX_CLIENTEDGE, 0);
  // The answer comes first, then the whole client area to paint.
  std::vector<std::string> events = Drain(true);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "resized fullscreen");
  EXPECT_EQ(events[1], "paint 0,0 " + size);

  // Asked again, it stays and says so.
  platform::SetFullscreen(window, true);
  EXPECT_EQ(Describe(GeometryNow().window), Describe(m));
  events = Drain(true);
  ASSERT_GE(events.size(), 1u);
  EXPECT_EQ(events[0], "resized fullscreen");

  platform::SetFullscreen(window, false);
  const Geometry after = GeometryNow();
  EXPECT_EQ(Describe(after.window), Describe(before.window));
  EXPECT_EQ(Describe(after.client), Describe(before.client));
  EXPECT_EQ(after.style, before.style);
  EXPECT_EQ(after.exStyle, before.exStyle);
  events = Drain(true);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "resized window");
  EXPECT_EQ(events[1], "paint " + Describe(before.client));

  // The frame is fixed again: a resize keeps the size.
  SetWindowPos(Handle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The call asks for 900 x 700, but the outer size has to stay 420x330 at 40,30.
  EXPECT_EQ(Describe(GeometryNow().window), Describe(before.window));
  Drain();
}

}  // namespace
