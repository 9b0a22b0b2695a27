// The SDL backend's window under a real X server (run through
// tests/xvfb/with-x.sh). The program is built like the game: RunProgram runs
// the tests on the game thread, and the window thread runs a small host loop
// that paints from a back buffer, records every event and carries out jobs
// that the tests hand it.
//
// Every wait is bounded. What a test expects of the X server it reads back
// with the usual X tools (xwininfo, xprop, import, xdotool, wmctrl).
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pixels.h"
#include "platform/platform.h"
#include "tests/platform/sdl/virtual_pad.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const bool WithoutWindowManager = [] {
  const char* v = std::getenv("WITH_X_NO_WM");
  return v && std::string(v) == "1";
}();

// ---------------------------------------------------------------------------
// The window thread's side

struct Recorded {
  platform::Event event;
  Clock::time_point at;
};

std::mutex hostLock;
std::condition_variable hostChanged;
std::vector<Recorded> events;            // every event WaitEvent returned
std::deque<std::function<void()>> jobs;  // run on the window thread at a Wake
platform::Bitmap backBuffer;             // what a Paint shows
platform::Window* window = nullptr;
Clock::time_point createdAt;
Clock::time_point firstPresentDoneAt;

// A block of `bitmap` for Present: its part `area`, cut to the bitmap and
// the client area, presented at the same place.
void PresentPart(platform::Window* w, const platform::Bitmap& bitmap, platform::Rect area) {
  const platform::Size client = platform::ClientSize(w);
  const int left = std::max(area.x, 0), top = std::max(area.y, 0);
  const int right = std::min({area.x + area.width, bitmap.width, client.width});
  const int bottom = std::min({area.y + area.height, bitmap.height, client.height});
  if (right <= left || bottom <= top) return;
  platform::Present(w, left, top,
                    {bitmap.pixels.data() + std::size_t(top) * bitmap.width + left, right - left,
                     bottom - top, bitmap.width});
}

void HostLoop() {
  platform::ScreenSize();
  createdAt = Clock::now();
  platform::Window* w = platform::CreateMainWindow("glimtor window test");
  if (w == nullptr) {
    std::fprintf(stderr, "no window: %s\n", SDL_GetError());
    platform::EndProcess(3);
  }
  {
    std::lock_guard<std::mutex> guard(hostLock);
    backBuffer.width = 800;
    backBuffer.height = 600;
    backBuffer.pixels.assign(800 * 600, 0);
    window = w;
  }
  hostChanged.notify_all();
  platform::ShowMainWindow(w);
  for (;;) {
    const platform::Event e = platform::WaitEvent(w);
    std::deque<std::function<void()>> todo;
    {
      std::lock_guard<std::mutex> guard(hostLock);
      events.push_back({e, Clock::now()});
      if (e.kind == platform::EventKind::Paint) {
        PresentPart(w, backBuffer, e.area);
        if (firstPresentDoneAt == Clock::time_point{}) firstPresentDoneAt = Clock::now();
      }
      if (e.kind == platform::EventKind::Wake) todo.swap(jobs);
    }
    hostChanged.notify_all();
    for (auto& job : todo) job();
  }
}

// ---------------------------------------------------------------------------
// The game thread's side

// Waits up to `ms` for `done`, which is checked under hostLock.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  std::unique_lock<std::mutex> lock(hostLock);
  return hostChanged.wait_for(lock, milliseconds(ms), done);
}

// Polls `done` (not under the lock) every 10 ms, up to `ms`.
bool PollFor(const std::function<bool()>& done, int ms = 5000) {
  const auto until = Clock::now() + milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

// Runs `job` on the window thread and waits for it.
bool OnWindowThread(const std::function<void()>& job) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard<std::mutex> guard(hostLock);
    jobs.push_back([job, done] {
      job();
      done->store(true);
      hostChanged.notify_all();
    });
  }
  platform::PostWake(window);
  return WaitFor([&] { return done->load(); });
}

std::size_t EventCount() {
  std::lock_guard<std::mutex> guard(hostLock);
  return events.size();
}

// Whether an event of `kind` (with `key`, if not 0) came at or after index
// `from` of the record.
bool EventSince(std::size_t from, platform::EventKind kind, int key = 0) {
  for (std::size_t i = from; i < events.size(); ++i) {
    if (events[i].event.kind == kind && (key == 0 || events[i].event.key == key)) return true;
  }
  return false;
}

// Runs a shell command, bounded, and returns what it printed. The output goes
// through a file, not a pipe: SDL shows a message box in a forked child,
// which would inherit a pipe's open end and hold the reader up.
std::string Shell(const std::string& command) {
  static std::atomic<int> serial{0};
  const std::string file =
      "/tmp/glimtor-window-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  const std::string line = "timeout 10 sh -c '" + command + "' >" + file + " 2>/dev/null";
  std::string out;
  if (std::system(line.c_str()) != -1) {
    std::ifstream in(file, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(file.c_str());
  return out;
}

int Number(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

std::string Hex(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return "";
  std::string id;
  std::istringstream(text.substr(at + label.size())) >> id;
  return id;
}

// Our client window's X id, found by its first caption.
const std::string& ClientId() {
  static const std::string id = [] {
    std::string found;
    PollFor([&] {
      std::istringstream(Shell("xdotool search --name \"^glimtor window test$\"")) >> found;
      return !found.empty();
    });
    return found;
  }();
  return id;
}

struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
  bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

Geometry XGeometry(const std::string& id) {
  const std::string info = Shell("xwininfo -id " + id);
  return {Number(info, "Absolute upper-left X:"), Number(info, "Absolute upper-left Y:"),
          Number(info, "Width:"), Number(info, "Height:")};
}

// The outermost window that holds our client: the window manager's frame,
// or the client itself when nothing reparented it.
Geometry FrameGeometry() {
  std::string id = ClientId();
  for (int depth = 0; depth < 8; ++depth) {
    const std::string tree = Shell("xwininfo -tree -id " + id);
    const std::string root = Hex(tree, "Root window id:");
    const std::string parent = Hex(tree, "Parent window id:");
    if (parent.empty() || parent == root) break;
    id = parent;
  }
  return XGeometry(id);
}

// SDL's own idea of the client area: its position on the screen and its
// size. SDL places the window from it later on, so it has to match the
// server's. Asked on the window thread; the test's window is SDL's only one.
Geometry SdlGeometry() {
  Geometry g;
  OnWindowThread([&] {
    for (Uint32 id = 0; id < 64; ++id) {
      if (SDL_Window* w = SDL_GetWindowFromID(id)) {
        SDL_GetWindowPosition(w, &g.x, &g.y);
        SDL_GetWindowSize(w, &g.width, &g.height);
        break;
      }
    }
  });
  return g;
}

// Whether a Paint of the whole client area `client` came at or after index
// `from` of the record.
bool WholePaintSince(std::size_t from, const Geometry& client) {
  for (std::size_t i = from; i < events.size(); ++i) {
    const platform::Event& e = events[i].event;
    if (e.kind == platform::EventKind::Paint && e.area.x == 0 && e.area.y == 0 &&
        e.area.width == client.width && e.area.height == client.height) {
      return true;
    }
  }
  return false;
}

std::string Property(const std::string& name) {
  // A UTF-8 locale, so that xprop prints a caption as text, not as escapes.
  return Shell("LC_ALL=C.UTF-8 xprop -id " + ClientId() + " " + name);
}

// The screen's pixels, 0x00RRGGBB, of a rectangle of the root window.
std::vector<std::uint32_t> ScreenPixels(int x, int y, int width, int height) {
  std::ostringstream command;
  command << "import -silent -window root -crop " << width << "x" << height << "+" << x << "+" << y
          << " -depth 8 rgb:-";
  const std::string raw = Shell(command.str());
  std::vector<std::uint32_t> pixels;
  for (std::size_t i = 0; i + 2 < raw.size(); i += 3) {
    pixels.push_back(std::uint32_t(std::uint8_t(raw[i])) << 16 |
                     std::uint32_t(std::uint8_t(raw[i + 1])) << 8 | std::uint8_t(raw[i + 2]));
  }
  return pixels;
}

std::uint32_t PatternPixel(int x, int y) {
  return std::uint32_t((x * 5) & 0xFF) << 16 | std::uint32_t((y * 7) & 0xFF) << 8 | 0x40;
}

platform::Bitmap Solid(int width, int height, std::uint32_t colour) {
  platform::Bitmap b;
  b.width = width;
  b.height = height;
  b.pixels.assign(std::size_t(width) * height, colour);
  return b;
}

// A pointer event as text: "down 0 10,20", "cancel 1".
std::string PointerText(const platform::Event& e) {
  using platform::EventKind;
  const char* kind = e.kind == EventKind::PointerDown   ? "down"
                     : e.kind == EventKind::PointerMove ? "move"
                     : e.kind == EventKind::PointerUp   ? "up"
                                                        : "cancel";
  std::ostringstream text;
  text << kind << " " << e.pointer;
  if (e.kind != EventKind::PointerCancel) text << " " << e.x << "," << e.y;
  return text.str();
}

bool IsPointer(const platform::Event& e) {
  using platform::EventKind;
  return e.kind == EventKind::PointerDown || e.kind == EventKind::PointerMove ||
         e.kind == EventKind::PointerUp || e.kind == EventKind::PointerCancel;
}

// The pointer events at or after index `from` of the record, as text; a move
// repeated to the same place counts once.
std::vector<std::string> PointerEventsSince(std::size_t from) {
  std::lock_guard<std::mutex> guard(hostLock);
  std::vector<std::string> seen;
  for (std::size_t i = from; i < events.size(); ++i) {
    if (!IsPointer(events[i].event)) continue;
    const std::string text = PointerText(events[i].event);
    if (seen.empty() || seen.back() != text || text.rfind("move", 0) != 0) seen.push_back(text);
  }
  return seen;
}

// The gamepads' snapshot as text: the buttons down, then the stick when off
// centre ("up a x=32767"); empty when released and centred.
std::string PadText(const platform::GamepadState& s) {
  std::string text;
  const auto add = [&](bool on, const std::string& word) {
    if (on) text += (text.empty() ? "" : " ") + word;
  };
  add(s.up, "up");
  add(s.down, "down");
  add(s.left, "left");
  add(s.right, "right");
  add(s.a, "a");
  add(s.start, "start");
  add(s.stickX != 0, "x=" + std::to_string(s.stickX));
  add(s.stickY != 0, "y=" + std::to_string(s.stickY));
  return text;
}

// Gives the window the keyboard focus, as a click on it would.
void Activate() {
  Shell("timeout 5 xdotool windowactivate --sync " + ClientId());
  PollFor([] { return Shell("xdotool getwindowfocus").find(ClientId()) != std::string::npos; },
          2000);
}

// The monitor the window is on, as SDL sees it.
Geometry MonitorBounds() {
  SDL_Rect bounds{};
  OnWindowThread([&] {
    for (Uint32 id = 0; id < 64; ++id) {
      if (SDL_Window* w = SDL_GetWindowFromID(id)) {
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &bounds);
        break;
      }
    }
  });
  return {bounds.x, bounds.y, bounds.w, bounds.h};
}

// Whether a Resized saying `fullscreen` came at or after index `from`, and
// after it a Paint of the whole client area `client`.
bool ResizedAndPaintedSince(std::size_t from, bool fullscreen, const Geometry& client) {
  for (std::size_t i = from; i < events.size(); ++i) {
    const platform::Event& e = events[i].event;
    if (e.kind == platform::EventKind::Resized && e.fullscreen == fullscreen) {
      return WholePaintSince(i + 1, {0, 0, client.width, client.height});
    }
  }
  return false;
}

// ---------------------------------------------------------------------------

TEST(Window, FirstPaintComesAndPresentedPixelsReachTheScreen) {
  ASSERT_TRUE(WaitFor([] { return EventSince(0, platform::EventKind::Paint); }));
  {
    std::lock_guard<std::mutex> guard(hostLock);
    for (const Recorded& r : events) {
      if (r.event.kind != platform::EventKind::Paint) continue;
      std::printf(
          "first Paint %lld ms after CreateMainWindow, presented after %lld ms\n",
          (long long)std::chrono::duration_cast<milliseconds>(r.at - createdAt).count(),
          (long long)std::chrono::duration_cast<milliseconds>(firstPresentDoneAt - createdAt)
              .count());
      break;
    }
  }
  const std::string id = ClientId();
  ASSERT_FALSE(id.empty());
  const Geometry client = XGeometry(id);
  {
    // A Paint covers the whole client area.
    std::lock_guard<std::mutex> guard(hostLock);
    for (const Recorded& r : events) {
      if (r.event.kind != platform::EventKind::Paint) continue;
      EXPECT_EQ(Geometry({r.event.area.x, r.event.area.y, r.event.area.width, r.event.area.height}),
                Geometry({0, 0, client.width, client.height}));
    }
  }

  // The back buffer shows a pattern in its top-left 200 x 150 pixels, black
  // beyond; presenting 300 x 200 of it over white shows exactly that.
  constexpr int PatternW = 200, PatternH = 150, AreaW = 300, AreaH = 200;
  ASSERT_TRUE(OnWindowThread([&] {
    PresentPart(window, Solid(client.width, client.height, 0xFFFFFF),
                {0, 0, client.width, client.height});
    for (int y = 0; y < backBuffer.height; ++y) {
      for (int x = 0; x < backBuffer.width; ++x) {
        backBuffer.pixels[std::size_t(y) * backBuffer.width + x] =
            x < PatternW && y < PatternH ? PatternPixel(x, y) : 0;
      }
    }
    PresentPart(window, backBuffer, {0, 0, AreaW, AreaH});
  }));

  std::vector<std::uint32_t> seen;
  std::vector<std::uint32_t> expected;
  for (int y = 0; y < AreaH; ++y) {
    for (int x = 0; x < AreaW; ++x)
      expected.push_back(x < PatternW && y < PatternH ? PatternPixel(x, y) : 0);
  }
  // The X server has the pixels once the update is through.
  PollFor([&] {
    seen = ScreenPixels(client.x, client.y, AreaW, AreaH);
    return seen == expected;
  });
  ASSERT_EQ(seen.size(), expected.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) wrong += seen[i] != expected[i];
  EXPECT_EQ(wrong, 0u) << "pixels that differ of " << seen.size();
  // Beyond the area the white stays.
  const std::vector<std::uint32_t> beside = ScreenPixels(client.x + AreaW, client.y, 10, 10);
  EXPECT_EQ(beside, std::vector<std::uint32_t>(100, 0xFFFFFF));
}

TEST(Window, GameThreadSetsCaptionIconFixedFrameAndOuterGeometry) {
  ASSERT_FALSE(ClientId().empty());
  platform::SetCaption(window, "glimtor fixed \xE3\x82\xA8");  // UTF-8 is kept
  platform::Bitmap icon = Solid(16, 16, 0x88CC88);
  platform::SetSmallIcon(window, {icon.pixels.data(), 16, 16, 16});
  platform::SetFixedFrame(window);

  EXPECT_NE(Property("_NET_WM_NAME").find("\"glimtor fixed \xE3\x82\xA8\""), std::string::npos)
      << Property("_NET_WM_NAME");
  EXPECT_NE(Property("_NET_WM_ICON").find("16 x 16"), std::string::npos);

  struct Case {
    Geometry outer;
    bool fromWindowThread;
  };
  const Case cases[] = {
      {{0, 0, 890, 359}, false},
      {{0, 0, 1290, 589}, false},
      {{120, 80, 890, 359}, true},
      {{0, 0, 890, 359}, false},
  };
  Geometry before = XGeometry(ClientId());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.outer << (c.fromWindowThread ? " (window thread)" : ""));
    const std::size_t from = EventCount();
    const auto apply = [&] {
      platform::SetOuterGeometry(window, c.outer.x, c.outer.y, c.outer.width, c.outer.height, 1);
    };
    if (c.fromWindowThread) {
      ASSERT_TRUE(OnWindowThread(apply));
    } else {
      apply();
    }
    Geometry frame;
    PollFor([&] { return (frame = FrameGeometry()) == c.outer; }, 2000);
    EXPECT_EQ(frame, c.outer);

    const Geometry client = XGeometry(ClientId());
    const std::string extents = Property("_NET_FRAME_EXTENTS");
    if (WithoutWindowManager) {
      EXPECT_EQ(client, c.outer);
    } else {
      EXPECT_NE(extents.find("="), std::string::npos) << "no frame extents";
      EXPECT_LT(client.width, c.outer.width);
      EXPECT_LT(client.height, c.outer.height);
    }
    // A new size is painted, all of it.
    if (client.width != before.width || client.height != before.height) {
      EXPECT_TRUE(WaitFor([&] { return WholePaintSince(from, client); }, 2000));
    }
    before = client;
    EXPECT_EQ(SdlGeometry(), client);
    // Cannot be resized: minimum size = maximum size = the client size.
    const std::string hints = Property("WM_NORMAL_HINTS");
    std::ostringstream size;
    size << client.width << " by " << client.height;
    EXPECT_NE(hints.find("minimum size: " + size.str()), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: " + size.str()), std::string::npos) << hints;
  }
  if (!WithoutWindowManager) {
    const std::string actions = Property("_NET_WM_ALLOWED_ACTIONS");
    EXPECT_EQ(actions.find("MAXIMIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
    EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
  }
}

// The window manager that tests/xvfb/with-x.sh started beside this process,
// stopped for as long as this lives. Stopped while it holds the server (it
// does so for moments) it would hold up every client, this one too: it is
// then let go on and stopped again.
class StoppedWindowManager {
 public:
  explicit StoppedWindowManager(int pid) : pid_(pid) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (kill(pid_, SIGSTOP) != 0) return;
      if (!Shell("timeout 2 xprop -root _NET_SUPPORTING_WM_CHECK").empty()) {
        stopped_ = true;
        return;
      }
      kill(pid_, SIGCONT);
      std::this_thread::sleep_for(milliseconds(50));
    }
  }
  ~StoppedWindowManager() {
    if (stopped_) kill(pid_, SIGCONT);
  }
  StoppedWindowManager(const StoppedWindowManager&) = delete;
  StoppedWindowManager& operator=(const StoppedWindowManager&) = delete;
  bool Stopped() const { return stopped_; }

 private:
  int pid_;
  bool stopped_ = false;
};

TEST(Window, OuterGeometryWaitsBoundedForAWindowManagerThatDoesNotAnswer) {
  if (WithoutWindowManager) GTEST_SKIP() << "no window manager to stop";
  const int windowManager =
      std::atoi(Shell("pgrep -P " + std::to_string(getppid()) + " -x openbox").c_str());
  if (windowManager <= 0) GTEST_SKIP() << "not run by tests/xvfb/with-x.sh";
  // Shown, framed and fixed, as at the game's start.
  ASSERT_TRUE(WaitFor([] { return EventSince(0, platform::EventKind::Paint); }));
  platform::SetFixedFrame(window);
  platform::SetOuterGeometry(window, 0, 0, 890, 359, 1);
  PollFor([] { return FrameGeometry() == Geometry{0, 0, 890, 359}; }, 2000);

  const Geometry wanted{0, 0, 1290, 589};
  {
    StoppedWindowManager stopped(windowManager);
    ASSERT_TRUE(stopped.Stopped()) << "could not stop the window manager";
    // The wait for the window manager is bounded: the call comes back while
    // the window manager is still stopped (a wait without end would hang
    // here until the test's time-out).
    platform::SetOuterGeometry(window, wanted.x, wanted.y, wanted.width, wanted.height, 1);
  }
  // What was asked for is carried out once the window manager answers, and
  // SDL learns of it from the events.
  Geometry frame;
  PollFor([&] { return (frame = FrameGeometry()) == wanted; }, 2000);
  EXPECT_EQ(frame, wanted);
  Geometry client;
  PollFor([&] { return SdlGeometry() == (client = XGeometry(ClientId())); }, 2000);
  EXPECT_EQ(SdlGeometry(), client);
}

TEST(Window, FullscreenCoversTheMonitorAndLeavingGivesTheWindowBack) {
  ASSERT_TRUE(WaitFor([] { return EventSince(0, platform::EventKind::Paint); }));
  const Geometry monitor = MonitorBounds();
  ASSERT_GT(monitor.width, 0);
  struct Case {
    const char* name;
    Geometry outer;  // asked for at 1x
    int zoom;
    bool systemLeaves;  // the window manager takes the window out, not the program
  };
  const Case cases[] = {
      {"fixed, off the corner, zoom 2", {40, 30, 890, 359}, 2, false},
      {"fixed, at the corner", {0, 0, 1290, 589}, 1, false},
      {"left by the window manager", {60, 50, 890, 359}, 1, true},
  };
  platform::SetFixedFrame(window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.systemLeaves && WithoutWindowManager) continue;
    platform::SetOuterGeometry(window, c.outer.x, c.outer.y, c.outer.width, c.outer.height, c.zoom);
    PollFor([&] { return FrameGeometry().x == c.outer.x && FrameGeometry().y == c.outer.y; }, 2000);
    const Geometry frame = FrameGeometry();
    const Geometry client = XGeometry(ClientId());
    const std::string hints = Property("WM_NORMAL_HINTS");

    std::size_t from = EventCount();
    ASSERT_TRUE(OnWindowThread([] { platform::SetFullscreen(window, true); }));
    EXPECT_TRUE(WaitFor([&] { return ResizedAndPaintedSince(from, true, monitor); }, 2000));
    // No frame: the client area is the monitor.
    EXPECT_EQ(XGeometry(ClientId()), monitor);
    EXPECT_EQ(FrameGeometry(), monitor);
    platform::Size size;
    OnWindowThread([&] { size = platform::ClientSize(window); });
    EXPECT_EQ(Geometry({monitor.x, monitor.y, size.width, size.height}), monitor);
    if (!WithoutWindowManager) {
      EXPECT_NE(Property("_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
    }
    // What is presented at the monitor's far corner is seen there.
    OnWindowThread([&] {
      PresentPart(window, Solid(monitor.width, monitor.height, 0x30C060),
                  {monitor.width - 8, monitor.height - 8, 8, 8});
    });
    std::vector<std::uint32_t> corner;
    PollFor([&] {
      corner = ScreenPixels(monitor.x + monitor.width - 8, monitor.y + monitor.height - 8, 8, 8);
      return corner == std::vector<std::uint32_t>(64, 0x30C060);
    });
    EXPECT_EQ(corner, std::vector<std::uint32_t>(64, 0x30C060));

    from = EventCount();
    if (c.systemLeaves) {
      Shell("wmctrl -i -r " + ClientId() + " -b remove,fullscreen");
    } else {
      ASSERT_TRUE(OnWindowThread([] { platform::SetFullscreen(window, false); }));
    }
    EXPECT_TRUE(WaitFor([&] { return ResizedAndPaintedSince(from, false, client); }, 3000));
    // Exactly as it was: place, size, frame, and no resizing.
    Geometry back;
    PollFor([&] { return (back = FrameGeometry()) == frame; }, 2000);
    EXPECT_EQ(back, frame) << Property("_NET_FRAME_EXTENTS");
    EXPECT_EQ(XGeometry(ClientId()), client);
    EXPECT_EQ(SdlGeometry(), client);
    EXPECT_EQ(Property("WM_NORMAL_HINTS"), hints);
    EXPECT_EQ(Property("_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
  }
}

TEST(Window, WakesPostedWhileOneIsPendingMergeIntoIt) {
  // Hold the window thread in a job while the game thread posts many wakes.
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  {
    std::lock_guard<std::mutex> guard(hostLock);
    jobs.push_back([&] {
      holding = true;
      PollFor([&] { return release.load(); });
    });
  }
  platform::PostWake(window);
  ASSERT_TRUE(PollFor([&] { return holding.load(); }));
  const std::size_t from = EventCount();
  for (int i = 0; i < 100; ++i) platform::PostWake(window);
  release = true;
  ASSERT_TRUE(WaitFor([&] { return EventSince(from, platform::EventKind::Wake); }));
  std::this_thread::sleep_for(milliseconds(300));
  std::lock_guard<std::mutex> guard(hostLock);
  const auto wakes =
      std::count_if(events.begin() + long(from), events.end(),
                    [](const Recorded& r) { return r.event.kind == platform::EventKind::Wake; });
  EXPECT_EQ(wakes, 1);
}

TEST(Window, KeysPressedLikeAKeyboardShowInTheKeyTable) {
  if (WithoutWindowManager) GTEST_SKIP() << "no window manager to give the focus";
  Shell("timeout 5 xdotool windowactivate --sync " + ClientId());
  struct Case {
    const char* keysym;
    int key;
  };
  const Case cases[] = {
      {"Up", platform::KeyUp},
      {"Down", platform::KeyDown},
      {"Left", platform::KeyLeft},
      {"Right", platform::KeyRight},
      {"Return", platform::KeyEnter},
      {"KP_Enter", platform::KeyEnter},
      {"0", platform::KeyDigit0},
      {"8", platform::KeyDigit0 + 8},
      {"9", platform::KeyDigit0 + 9},
      {"a", platform::KeyA},
      {"z", platform::KeyA + 25},
      {"KP_0", platform::KeyPad0},
      {"KP_4", platform::KeyPad0 + 4},
      {"KP_9", platform::KeyPad0 + 9},
      // The pad's digit keys under their other names count as digits too.
      {"KP_Left", platform::KeyPad0 + 4},
      {"KP_Insert", platform::KeyPad0},
      // The window's own keys for fullscreen.
      {"F11", platform::KeyF11},
      {"Escape", platform::KeyEscape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keysym);
    std::size_t from = EventCount();
    Shell(std::string("xdotool keydown ") + c.keysym);
    EXPECT_TRUE(PollFor([&] { return platform::KeyIsDown(c.key); }, 2000));
    EXPECT_TRUE(WaitFor([&] { return EventSince(from, platform::EventKind::KeyDown, c.key); }));
    from = EventCount();
    Shell(std::string("xdotool keyup ") + c.keysym);
    EXPECT_TRUE(PollFor([&] { return !platform::KeyIsDown(c.key); }, 2000));
    EXPECT_TRUE(WaitFor([&] { return EventSince(from, platform::EventKind::KeyUp, c.key); }));
  }
  // Keys the game never asks about leave the table alone.
  const std::size_t from = EventCount();
  Shell("xdotool key space F1 F12 shift");
  std::this_thread::sleep_for(milliseconds(200));
  std::lock_guard<std::mutex> guard(hostLock);
  EXPECT_FALSE(EventSince(from, platform::EventKind::KeyDown));
}

TEST(Window, TheLeftMouseButtonIsOnePointerHeldToTheWindowUntilItsRelease) {
  ASSERT_TRUE(WaitFor([] { return EventSince(0, platform::EventKind::Paint); }));
  const Geometry client = XGeometry(ClientId());
  struct Step {
    std::string command;  // xdotool's
    int x = 0, y = 0;     // for "mousemove": in client pixels
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  };
  const int outside = client.width + 40;
  const Case cases[] = {
      {"pressed, moved and let go inside",
       {{"mousemove", 10, 20}, {"mousedown 1"}, {"mousemove", 30, 45}, {"mouseup 1"}},
       {"down 0 10,20", "move 0 30,45", "up 0 30,45"}},
      {"let go outside the window",
       {{"mousemove", 12, 22}, {"mousedown 1"}, {"mousemove", outside, 40}, {"mouseup 1"}},
       {"down 0 12,22", "move 0 " + std::to_string(outside) + ",40",
        "up 0 " + std::to_string(outside) + ",40"}},
      {"pressed outside, let go inside",
       {{"mousemove", outside, 40}, {"mousedown 1"}, {"mousemove", 30, 40}, {"mouseup 1"}},
       {}},
      {"the right and middle buttons, and moves with no button",
       {{"mousemove", 10, 20},
        {"mousedown 3"},
        {"mousemove", 30, 40},
        {"mouseup 3"},
        {"mousedown 2"},
        {"mouseup 2"},
        {"mousemove", 50, 60}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t from = EventCount();
    for (const Step& step : c.steps) {
      if (step.command == "mousemove") {
        Shell("xdotool mousemove " + std::to_string(client.x + step.x) + " " +
              std::to_string(client.y + step.y));
      } else {
        Shell("xdotool " + step.command);
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    PollFor([&] { return PointerEventsSince(from).size() >= c.expected.size(); }, 2000);
    std::this_thread::sleep_for(milliseconds(150));
    EXPECT_EQ(PointerEventsSince(from), c.expected);
  }
}

// SDL's id of the test's one window.
Uint32 SdlWindowId() {
  Uint32 found = 0;
  OnWindowThread([&] {
    for (Uint32 id = 1; id < 64 && found == 0; ++id) {
      if (SDL_GetWindowFromID(id) != nullptr) found = id;
    }
  });
  return found;
}

// A finger event for our window, as SDL makes it from a touch screen.
SDL_Event FingerEvent(Uint32 type, SDL_TouchID touch, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.windowID = SdlWindowId();
  return e;
}

// The mouse button event that SDL makes from a touch, beside the finger's.
SDL_Event TouchMouseEvent(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.which = SDL_TOUCH_MOUSEID;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.windowID = SdlWindowId();
  return e;
}

TEST(Window, EachFingerIsAPointerOfItsOwnInClientPixels) {
  // No touch screen under Xvfb: the events are SDL's own, as a touch screen's
  // driver queues them. The places are fractions that a float holds exactly.
  ASSERT_TRUE(WaitFor([] { return EventSince(0, platform::EventKind::Paint); }));
  platform::Size size;
  OnWindowThread([&] { size = platform::ClientSize(window); });
  const auto at = [&](float fx, float fy) {
    return std::to_string(int(fx * size.width)) + "," + std::to_string(int(fy * size.height));
  };
  constexpr SDL_TouchID TouchScreen = 7;
  struct Step {
    SDL_Event event;
    std::vector<std::string> expected;
  };
  const Step steps[] = {
      {FingerEvent(SDL_FINGERDOWN, TouchScreen, 100, 0.5f, 0.25f), {"down 1 " + at(0.5f, 0.25f)}},
      // SDL's mouse copy of the same touch is passed over.
      {TouchMouseEvent(SDL_MOUSEBUTTONDOWN, size.width / 2, size.height / 4), {}},
      {FingerEvent(SDL_FINGERDOWN, TouchScreen, 200, 0.125f, 0.875f),
       {"down 2 " + at(0.125f, 0.875f)}},
      {FingerEvent(SDL_FINGERMOTION, TouchScreen, 100, 0.75f, 0.5f), {"move 1 " + at(0.75f, 0.5f)}},
      {TouchMouseEvent(SDL_MOUSEBUTTONUP, size.width / 2, size.height / 4), {}},
      {FingerEvent(SDL_FINGERUP, TouchScreen, 100, 0.75f, 0.5f), {"up 1 " + at(0.75f, 0.5f)}},
      // A finger that was never down here, and SDL's finger copy of the mouse.
      {FingerEvent(SDL_FINGERUP, TouchScreen, 300, 0.25f, 0.375f), {}},
      {FingerEvent(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.25f, 0.375f), {}},
      // A new finger takes the id that is free again.
      {FingerEvent(SDL_FINGERDOWN, TouchScreen, 400, 0.0f, 0.0f), {"down 1 0,0"}},
      {FingerEvent(SDL_FINGERUP, TouchScreen, 400, 0.0f, 0.0f), {"up 1 0,0"}},
      {FingerEvent(SDL_FINGERUP, TouchScreen, 200, 0.125f, 0.875f), {"up 2 " + at(0.125f, 0.875f)}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.event.type);
    const std::size_t from = EventCount();
    SDL_Event e = step.event;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // A Wake behind it tells when the window thread has handled it.
    platform::PostWake(window);
    WaitFor([&] { return EventSince(from, platform::EventKind::Wake); });
    EXPECT_EQ(PointerEventsSince(from), step.expected);
  }
}

TEST(Window, GamepadsMergeIntoOneSnapshotWhileTheWindowHasTheFocus) {
  if (WithoutWindowManager) GTEST_SKIP() << "no window manager to give the focus";
  Activate();
  // The first read starts SDL's game controller layer.
  EXPECT_EQ(PadText(platform::ReadGamepads()), "");
  ASSERT_TRUE(PollFor([] { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }));

  virtual_pad::Pad pad(true);
  ASSERT_TRUE(pad.Attached()) << SDL_GetError();
  struct ButtonCase {
    SDL_GameControllerButton button;
    const char* expected;
  };
  const ButtonCase buttons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, "up"},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "down"},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left"},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "right"},
      {SDL_CONTROLLER_BUTTON_A, "a"},
      {SDL_CONTROLLER_BUTTON_START, "start"},
      {SDL_CONTROLLER_BUTTON_B, ""},
      {SDL_CONTROLLER_BUTTON_BACK, ""},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ""},
  };
  std::string seen;
  for (const ButtonCase& c : buttons) {
    SCOPED_TRACE(c.button);
    pad.Button(c.button, true);
    // A button with no part in the snapshot: give it the time another takes.
    PollFor([&] { return (seen = PadText(platform::ReadGamepads())) == c.expected && *c.expected; },
            *c.expected ? 2000 : 200);
    EXPECT_EQ(seen, c.expected);
    pad.Button(c.button, false);
    PollFor([&] { return (seen = PadText(platform::ReadGamepads())).empty(); }, 2000);
    EXPECT_EQ(seen, "");
  }
  struct AxisCase {
    SDL_GameControllerAxis axis;
    Sint16 value;
    const char* expected;
  };
  const AxisCase axes[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, 32767, "x=32767"},
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, "x=-32768"},
      {SDL_CONTROLLER_AXIS_LEFTY, 20000, "y=20000"},
      {SDL_CONTROLLER_AXIS_RIGHTX, 32767, ""},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, ""},
  };
  for (const AxisCase& c : axes) {
    SCOPED_TRACE(::testing::Message() << "axis " << c.axis << " at " << c.value);
    pad.Axis(c.axis, c.value);
    PollFor([&] { return (seen = PadText(platform::ReadGamepads())) == c.expected && *c.expected; },
            *c.expected ? 2000 : 200);
    EXPECT_EQ(seen, c.expected);
    pad.Axis(c.axis, 0);
    PollFor([&] { return (seen = PadText(platform::ReadGamepads())).empty(); }, 2000);
  }

  // Two pads: a button down on either counts; the stick pushed farther wins.
  virtual_pad::Pad second(true);
  ASSERT_TRUE(second.Attached());
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 10000);
  second.Button(SDL_CONTROLLER_BUTTON_A, true);
  second.Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
  PollFor([&] { return (seen = PadText(platform::ReadGamepads())) == "up a x=-20000"; });
  EXPECT_EQ(seen, "up a x=-20000");
  // Unplugged, its buttons are up.
  second.Detach();
  PollFor([&] { return (seen = PadText(platform::ReadGamepads())) == "up x=10000"; });
  EXPECT_EQ(seen, "up x=10000");

  // A pad that SDL cannot map is not read.
  virtual_pad::Pad unknown(false);
  ASSERT_TRUE(unknown.Attached());
  unknown.Button(SDL_CONTROLLER_BUTTON_A, true);
  unknown.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(PadText(platform::ReadGamepads()), "up x=10000");

  // Without the focus everything is released; with it again, the pad reads
  // as it is.
  const std::size_t from = EventCount();
  Shell("xdotool windowminimize " + ClientId());
  ASSERT_TRUE(WaitFor([&] { return EventSince(from, platform::EventKind::FocusLost); }));
  EXPECT_EQ(PadText(platform::ReadGamepads()), "");
  Activate();
  PollFor([&] { return (seen = PadText(platform::ReadGamepads())) == "up x=10000"; });
  EXPECT_EQ(seen, "up x=10000");
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
}

TEST(Window, LosingTheFocusReleasesEveryKeyAndCancelsEveryPointer) {
  if (WithoutWindowManager) GTEST_SKIP() << "no window manager to take the focus";
  Activate();
  Shell("xdotool keydown a");
  ASSERT_TRUE(PollFor([] { return platform::KeyIsDown(platform::KeyA); }, 2000));
  // The mouse and a finger down on the client area.
  const Geometry client = XGeometry(ClientId());
  SDL_Event finger = FingerEvent(SDL_FINGERDOWN, 7, 1, 0.5f, 0.5f);
  const std::size_t pressed = EventCount();
  Shell("xdotool mousemove " + std::to_string(client.x + 20) + " " + std::to_string(client.y + 20) +
        " mousedown 1");
  SDL_PushEvent(&finger);
  ASSERT_TRUE(PollFor([&] { return PointerEventsSince(pressed).size() >= 2; }, 2000));
  const std::size_t from = EventCount();
  Shell("xdotool windowminimize " + ClientId());
  EXPECT_TRUE(WaitFor([&] { return EventSince(from, platform::EventKind::FocusLost); }));
  EXPECT_FALSE(platform::KeyIsDown(platform::KeyA));
  {
    // Each pointer is cancelled, before the focus loss is told.
    std::lock_guard<std::mutex> guard(hostLock);
    std::vector<std::string> before;
    for (std::size_t i = from; i < events.size(); ++i) {
      if (events[i].event.kind == platform::EventKind::FocusLost) break;
      if (IsPointer(events[i].event)) before.push_back(PointerText(events[i].event));
    }
    EXPECT_EQ(before, std::vector<std::string>({"cancel 0", "cancel 1"}));
  }
  // Their releases come to nothing.
  const std::size_t released = EventCount();
  Shell("xdotool mouseup 1");
  SDL_Event up = FingerEvent(SDL_FINGERUP, 7, 1, 0.5f, 0.5f);
  SDL_PushEvent(&up);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(PointerEventsSince(released), std::vector<std::string>());
  Shell("xdotool keyup a");
  // Restored, the window is painted again.
  const std::size_t restored = EventCount();
  Shell("timeout 5 xdotool windowactivate --sync " + ClientId());
  EXPECT_TRUE(WaitFor([&] { return EventSince(restored, platform::EventKind::Paint); }));
  EXPECT_FALSE(platform::KeyIsDown(platform::KeyA));
}

TEST(Window, ErrorBoxFromTheGameThreadWaitsUntilDismissed) {
  if (WithoutWindowManager) GTEST_SKIP() << "no window manager to close the box";
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([done] {
    platform::ShowErrorBox(window, "glimtor error box", "Something went wrong.");
    done->store(true);
  }).detach();
  EXPECT_TRUE(
      PollFor([&] { return Shell("wmctrl -l").find("glimtor error box") != std::string::npos; }));
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_FALSE(done->load()) << "returned before it was dismissed";
  Shell("wmctrl -c \"glimtor error box\"");
  EXPECT_TRUE(PollFor([&] { return done->load(); }));
}

TEST(Window, ClosingThroughTheWindowManagerIsAClose) {
  if (WithoutWindowManager) GTEST_SKIP() << "no window manager to close the window";
  const std::size_t from = EventCount();
  Shell("wmctrl -i -c " + ClientId());
  EXPECT_TRUE(WaitFor([&] { return EventSince(from, platform::EventKind::Close); }));
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  ::testing::InitGoogleTest(&argc, argv);
  return platform::RunProgram([] {
    platform::StartWindowThread(HostLoop);
    int rc = 3;
    if (WaitFor([] { return window != nullptr; }, 10000)) rc = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    platform::EndProcess(rc);
  });
}
