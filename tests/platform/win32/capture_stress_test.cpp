// The capture path of the picture slots, many thousands of times over, while
// every thread's end is slow (slow_thread_exit.cpp): slots loaded, their
// captures waited for, stopped, replaced by a second load and left to the
// slot's destruction, in a seeded random mix. A thread the program starts that
// ends before its starter is done with it shows here as a capture that never
// runs or never ends, a wrong or missing picture, a crash, or a thread object
// that cannot be detached.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "picture/picture.h"
#include "tests/platform/win32/slow_thread_exit.h"
#include "tests/support/fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the run is, for the watchdog's message.
std::atomic<long> progress{0};
std::atomic<long> currentRound{0};

// Ends the process with a message when the run stops moving: a stop or a
// slot's destruction waiting for a capture that never ends would otherwise
// hang until the test's timeout, with nothing said. A thread of the system's
// own, so that it does not depend on the thread library under test.
DWORD WINAPI Watchdog(LPVOID) {
  long seen = -1;
  int still = 0;
  for (;;) {
    Sleep(1000);
    const long now = progress.load();
    still = now == seen ? still + 1 : 0;
    seen = now;
    if (still >= 20) {
      std::fprintf(stderr, "FAIL: no progress for 20 s in round %ld: a capture never ends\n",
                   currentRound.load());
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  }
}

// Ends the run at once: with a capture lost, the slots cannot be destroyed
// (each waits for its capture's end), so the process goes as it is.
[[noreturn]] void GiveUp(const std::string& what) {
  std::fprintf(stderr, "FAIL: %s (round %ld)\n", what.c_str(), currentRound.load());
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 1);
  std::abort();
}

struct TestPicture {
  const char* name;
  int width, height;
  std::uint32_t colour;  // 0x00RRGGBB
};

// Glyph-sized pictures, whose captures end within a few microseconds: most
// end before the code that started their thread is done with it.
constexpr TestPicture Pictures[] = {
    {"a.g_", 1, 1, 0x112233}, {"b.g_", 2, 3, 0x445566}, {"c.g_", 6, 8, 0x778899},
    {"d.g_", 8, 8, 0xAABBCC}, {"e.g_", 3, 1, 0xDDEEFF},
};
constexpr int PictureKinds = int(sizeof Pictures / sizeof Pictures[0]);

// A captured pixel: red in the lowest byte.
std::uint32_t CapturedValue(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// Waits for the slot's capture to be done, then checks every pixel.
void ExpectCaptured(picture::Picture& slot, const TestPicture& picture, int index) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!slot.CaptureDone()) {
    if (Clock::now() > until) {
      GiveUp("the capture of slot " + std::to_string(index) + " (" + picture.name +
             ") is not done after 10 s");
    }
    std::this_thread::yield();
  }
  const host::Pixels expected(std::size_t(picture.width) * std::size_t(picture.height),
                              CapturedValue(picture.colour));
  if (slot.pixels != expected) {
    GiveUp("slot " + std::to_string(index) + " captured " + std::to_string(slot.pixels.size()) +
           " pixels that are not those of " + picture.name);
  }
}

// What the loaders did, all told.
struct Counts {
  std::atomic<long> loads{0}, waited{0}, stopped{0}, left{0};
};

// Rounds of 16 slots until `until` or until `counts` holds `mostLoads`: each
// slot loaded, then its capture waited for, stopped, replaced by a second
// load, or left to the slot's destruction.
void LoadRounds(unsigned seed, Clock::time_point until, long mostLoads, Counts& counts) {
  std::mt19937 random(seed);
  constexpr int Slots = 16;
  enum Action { Wait, Stop, Reload, Leave };
  while (counts.loads.load() < mostLoads && Clock::now() < until) {
    currentRound.fetch_add(1);
    auto slots = std::make_unique<picture::Picture[]>(Slots);
    int shown[Slots];
    for (int i = 0; i < Slots; ++i) {
      shown[i] = int(random() % PictureKinds);
      if (slots[i].LoadFromFile(Pictures[shown[i]].name) != 1) GiveUp("a load failed");
      counts.loads.fetch_add(1);
    }
    for (int i = 0; i < Slots; ++i) {
      switch (Action(random() % 4)) {
        case Wait:
          ExpectCaptured(slots[i], Pictures[shown[i]], i);
          counts.waited.fetch_add(1);
          break;
        case Stop:
          slots[i].StopCapture();
          if (slots[i].CaptureDone() || !slots[i].pixels.empty()) {
            GiveUp("a stopped capture left pixels or said done");
          }
          counts.stopped.fetch_add(1);
          break;
        case Reload: {
          // The running capture is stopped and a new one started.
          const int next = int(random() % PictureKinds);
          if (slots[i].LoadFromFile(Pictures[next].name) != 1) GiveUp("a second load failed");
          counts.loads.fetch_add(1);
          ExpectCaptured(slots[i], Pictures[next], i);
          counts.waited.fetch_add(1);
          break;
        }
        case Leave:
          counts.left.fetch_add(1);  // the slot's destruction stops it
          break;
      }
      progress.fetch_add(1);
    }
    slots.reset();
    progress.fetch_add(1);
  }
}

TEST(CaptureUnderSlowThreadEnds, EveryCaptureEndsAsItsSlotAsks) {
  // The slow ends are in place: a thread that ends passes through them.
  const long before = slow_thread_exit::Count();
  std::thread([] {}).join();
  ASSERT_GT(slow_thread_exit::Count(), before) << "the slow thread end is not installed";

  HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
  ASSERT_NE(watchdog, nullptr);
  CloseHandle(watchdog);

  fixtures::TempDir dir;
  for (const TestPicture& p : Pictures) {
    fixtures::WriteFile(p.name, fixtures::SolidBmp(p.width, p.height, p.colour));
  }

  const char* seedText = std::getenv("GLIMTOR_STRESS_SEED");
  const unsigned seed =
      seedText != nullptr ? unsigned(std::strtoul(seedText, nullptr, 10)) : std::random_device()();
  std::printf("seed %u (GLIMTOR_STRESS_SEED repeats it)\n", seed);

  // Three loaders at once, each with slots of its own, so that captures
  // start and end at the pace of a start-up. Bounded by the number of
  // captures and by the time, whichever comes first: a slow machine does
  // fewer.
  constexpr int Loaders = 3;
  constexpr long MostLoads = 60000;
  const auto start = Clock::now();
  const auto until = start + std::chrono::seconds(30);
  const long exitsBefore = slow_thread_exit::Count();
  Counts counts;
  std::thread loaders[Loaders];
  for (int k = 0; k < Loaders; ++k) {
    loaders[k] = std::thread(LoadRounds, seed + unsigned(k), until, MostLoads, std::ref(counts));
  }
  for (std::thread& loader : loaders) loader.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf(
      "%ld loads in %ld rounds in %.1f s: %ld captures waited for, %ld stopped, %ld left to the "
      "slot's end; %ld slow thread ends\n",
      counts.loads.load(), currentRound.load(), seconds, counts.waited.load(),
      counts.stopped.load(), counts.left.load(), slow_thread_exit::Count() - exitsBefore);
  EXPECT_GT(counts.loads.load(), 1000);
}

}  // namespace
