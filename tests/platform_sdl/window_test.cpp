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

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const bool kNoWindowManager = [] {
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
  constexpr int kW = 200, kH = 150, kAreaW = 300, kAreaH = 200;
  ASSERT_TRUE(OnWindowThread([&] {
    PresentPart(window, Solid(client.width, client.height, 0xFFFFFF),
                {0, 0, client.width, client.height});
    for (int y = 0; y < backBuffer.height; ++y) {
      for (int x = 0; x < backBuffer.width; ++x) {
        backBuffer.pixels[std::size_t(y) * backBuffer.width + x] =
            x < kW && y < kH ? PatternPixel(x, y) : 0;
      }
    }
    PresentPart(window, backBuffer, {0, 0, kAreaW, kAreaH});
  }));

  std::vector<std::uint32_t> seen;
  std::vector<std::uint32_t> expected;
  for (int y = 0; y < kAreaH; ++y) {
    for (int x = 0; x < kAreaW; ++x) expected.push_back(x < kW && y < kH ? PatternPixel(x, y) : 0);
  }
  // The X server has the pixels once the update is through.
  PollFor([&] {
    seen = ScreenPixels(client.x, client.y, kAreaW, kAreaH);
    return seen == expected;
  });
  ASSERT_EQ(seen.size(), expected.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) wrong += seen[i] != expected[i];
  EXPECT_EQ(wrong, 0u) << "pixels that differ of " << seen.size();
  // Beyond the area the white stays.
  const std::vector<std::uint32_t> beside = ScreenPixels(client.x + kAreaW, client.y, 10, 10);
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
    if (kNoWindowManager) {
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
  if (!kNoWindowManager) {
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
  if (kNoWindowManager) GTEST_SKIP() << "no window manager to stop";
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
  if (kNoWindowManager) GTEST_SKIP() << "no window manager to give the focus";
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
  Shell("xdotool key space Escape F1 shift");
  std::this_thread::sleep_for(milliseconds(200));
  std::lock_guard<std::mutex> guard(hostLock);
  EXPECT_FALSE(EventSince(from, platform::EventKind::KeyDown));
}

TEST(Window, LosingTheFocusReleasesEveryKey) {
  if (kNoWindowManager) GTEST_SKIP() << "no window manager to take the focus";
  Shell("timeout 5 xdotool windowactivate --sync " + ClientId());
  Shell("xdotool keydown a");
  ASSERT_TRUE(PollFor([] { return platform::KeyIsDown(platform::KeyA); }, 2000));
  const std::size_t from = EventCount();
  Shell("xdotool windowminimize " + ClientId());
  EXPECT_TRUE(WaitFor([&] { return EventSince(from, platform::EventKind::FocusLost); }));
  EXPECT_FALSE(platform::KeyIsDown(platform::KeyA));
  Shell("xdotool keyup a");
  // Restored, the window is painted again.
  const std::size_t restored = EventCount();
  Shell("timeout 5 xdotool windowactivate --sync " + ClientId());
  EXPECT_TRUE(WaitFor([&] { return EventSince(restored, platform::EventKind::Paint); }));
  EXPECT_FALSE(platform::KeyIsDown(platform::KeyA));
}

TEST(Window, ErrorBoxFromTheGameThreadWaitsUntilDismissed) {
  if (kNoWindowManager) GTEST_SKIP() << "no window manager to close the box";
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
  if (kNoWindowManager) GTEST_SKIP() << "no window manager to close the window";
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
