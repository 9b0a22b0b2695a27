// Start-up marks of the traced programs: the moment each step of the start-up
// ends, stamped with the steady clock by an observer of the start-up's steps
// (host/startup_observer.h) installed before the program starts. Linked only
// into the traced programs; the game itself installs no observer.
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

#include "bench/trace_marks.h"
#include "host/host.h"
#include "host/startup_observer.h"
#include "platform/platform.h"

namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The program's start, then one mark per host::StartupStep in its order.
constexpr int Count = 8;
constexpr const char* MarkNames[Count] = {"program",    "video",    "window-made", "shown",
                                          "paint-seen", "settings", "configured",  "loaded"};

// Each mark keeps its first stamp; 0 until then.
std::atomic<std::int64_t> marks[Count];

void Stamp(int mark) {
  std::int64_t unset = 0;
  marks[mark].compare_exchange_strong(unset, NowNs());
}

struct Marks final : host::StartupObserver {
  void StepEnded(host::StartupStep step) override { Stamp(1 + static_cast<int>(step)); }
};

Marks observer;

// Installed before main() runs, so the first step is already seen.
const bool installed = (Stamp(0), host::ActiveStartupObserver = &observer, true);

}  // namespace

namespace bench {

void WriteStartupMarks(std::FILE* file) {
  for (int i = 0; i < Count; ++i) {
    const std::int64_t at = marks[i].load();
    if (at != 0) std::fprintf(file, "mark %s %lld\n", MarkNames[i], static_cast<long long>(at));
  }
  // Called on the window thread while the window still exists.
  std::fprintf(file, "screen %d %d\n", host::Screen.width, host::Screen.height);
  const platform::Size client = platform::ClientSize(host::PromptWindow);
  std::fprintf(file, "zoom %d\nclient %d %d\n", host::WindowZoom.load(), client.width,
               client.height);
}

}  // namespace bench
