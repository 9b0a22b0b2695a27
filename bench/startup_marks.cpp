// Start-up marks of the traced programs: the moment each step of the start-up
// ends, stamped with the steady clock. Linked only into the traced programs,
// whose link wraps the calls below (--wrap, see CMakeLists.txt), so the game
// is built exactly as it ships and carries none of it.
//
// The steps, in the order the game takes them:
//   program      the program's own code runs (static start-up, after the
//                dynamic loader)
//   video        the window thread has the video system up (ScreenSize)
//   window made  the window exists (CreateMainWindow)
//   shown        the window has been asked to show (ShowMainWindow)
//   paint seen   the main sequence has seen the first paint: it constructs
//                the picture slots next (ConstructPictureTable)
//   settings     the settings file has been read (ReadSettings)
//   configured   caption, icon, frame and placement are done or handed over
//                (ConfigureWindow)
//   loaded       the device picture, the panel and the glyphs are loaded
//                (LoadScreenPictures)
// The first paint and the title's present come from the present trace. When
// the window closes, the marks are written into the trace's file, with the
// screen size the window thread read, the window's zoom and its client size.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/trace_marks.h"
#include "host/host.h"
#include "platform/platform.h"

namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

enum Mark : int {
  Program,
  Video,
  WindowMade,
  Shown,
  PaintSeen,
  Settings,
  Configured,
  Loaded,
  Count
};

constexpr const char* MarkNames[Count] = {"program",    "video",    "window-made", "shown",
                                          "paint-seen", "settings", "configured",  "loaded"};

// Each mark keeps its first stamp; 0 until then.
std::atomic<std::int64_t> marks[Count];

void Stamp(Mark mark) {
  std::int64_t unset = 0;
  marks[mark].compare_exchange_strong(unset, NowNs());
}

const bool programMarked = (Stamp(Program), true);

std::atomic<int> screenWidth{0}, screenHeight{0};

}  // namespace

namespace bench {

void WriteStartupMarks(std::FILE* file) {
  for (int i = 0; i < Count; ++i) {
    const std::int64_t at = marks[i].load();
    if (at != 0) std::fprintf(file, "mark %s %lld\n", MarkNames[i], static_cast<long long>(at));
  }
  std::fprintf(file, "screen %d %d\n", screenWidth.load(), screenHeight.load());
  // Called on the window thread while the window still exists.
  const platform::Size client = platform::ClientSize(host::PromptWindow);
  std::fprintf(file, "zoom %d\nclient %d %d\n", host::WindowZoom.load(), client.width,
               client.height);
}

}  // namespace bench

// The wrapped calls: each runs the real one, then stamps its mark (the slots'
// construction is stamped as it begins).
extern "C" {

platform::Size __real__ZN8platform10ScreenSizeEv();
platform::Window* __real__ZN8platform16CreateMainWindowEPKc(const char* caption);
void __real__ZN8platform14ShowMainWindowEPNS_6WindowE(platform::Window* window);
void __real__ZN7picture21ConstructPictureTableEv();
int __real__ZN2io12ReadSettingsEv();
void __real__ZN4host15ConfigureWindowERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPFNS_14WindowSettingsEvE(
    const std::string& caption, host::WindowSettings (*readSettings)());
void __real__ZN6screen18LoadScreenPicturesEv();

platform::Size __wrap__ZN8platform10ScreenSizeEv() {
  const platform::Size size = __real__ZN8platform10ScreenSizeEv();
  Stamp(Video);
  screenWidth = size.width;
  screenHeight = size.height;
  return size;
}

platform::Window* __wrap__ZN8platform16CreateMainWindowEPKc(const char* caption) {
  platform::Window* window = __real__ZN8platform16CreateMainWindowEPKc(caption);
  Stamp(WindowMade);
  return window;
}

void __wrap__ZN8platform14ShowMainWindowEPNS_6WindowE(platform::Window* window) {
  __real__ZN8platform14ShowMainWindowEPNS_6WindowE(window);
  Stamp(Shown);
}

void __wrap__ZN7picture21ConstructPictureTableEv() {
  Stamp(PaintSeen);
  __real__ZN7picture21ConstructPictureTableEv();
}

int __wrap__ZN2io12ReadSettingsEv() {
  const int preset = __real__ZN2io12ReadSettingsEv();
  Stamp(Settings);
  return preset;
}

void __wrap__ZN4host15ConfigureWindowERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPFNS_14WindowSettingsEvE(
    const std::string& caption, host::WindowSettings (*readSettings)()) {
  __real__ZN4host15ConfigureWindowERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPFNS_14WindowSettingsEvE(
      caption, readSettings);
  Stamp(Configured);
}

void __wrap__ZN6screen18LoadScreenPicturesEv() {
  __real__ZN6screen18LoadScreenPicturesEv();
  Stamp(Loaded);
}

}  // extern "C"
