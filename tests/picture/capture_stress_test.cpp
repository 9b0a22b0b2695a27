// The capture path under load: slots loaded, loaded again, stopped and
// destroyed thousands of times, with captures small enough to end while the
// load that handed them over is still returning, captures stopped before any
// worker took them, and slots destroyed in the middle of a capture. A capture
// left alone must end with every pixel of its picture; a stopped one must
// leave its slot without pixels; destroying a slot must wait for its capture,
// run or not, and nothing may touch a slot once it is gone (the sanitizer
// builds see to that part).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "picture/picture.h"
#include "tests/support/fixtures.h"

namespace {

// The pictures: one pixel (its capture ends at once), a tall narrow one (a
// yield after each of its 40 rows) and a square one.
struct TestPicture {
  const char* file;
  int width;
  int height;
  std::uint32_t colour;  // 0x00RRGGBB as written
};
const TestPicture Tiny{"tiny.g_", 1, 1, 0x00102030};
const TestPicture Tall{"tall.g_", 3, 40, 0x00405060};
const TestPicture Square{"square.g_", 16, 16, 0x00708090};

// The captured value of a pixel: red in the lowest byte.
std::uint32_t Captured(std::uint32_t rgb) {
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// What is done with one slot in a round, and what it must hold at the end.
enum class Step {
  LoadAndLeave,       // the capture runs to its end
  LoadAndStop,        // stopped at once: waiting, running or just ended
  LoadTwice,          // the second load stops the first capture
  LoadAndDestroy,     // the slot goes at once, its capture waiting or running
  LoadWithNoCapture,  // a negative delay: nothing is handed over
};

// Waits for the slot's capture to be done; false when it never is. A capture
// of these pictures takes microseconds: a minute means it was lost.
bool Finishes(picture::Picture& slot) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!slot.CaptureDone()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(CaptureStress, ThousandsOfLoadsStopsAndDestroyedSlots) {
  fixtures::TempDir dir;
  for (const TestPicture& p : {Tiny, Tall, Square}) {
    fixtures::WriteFile(p.file, fixtures::SolidBmp(p.width, p.height, p.colour));
  }
  constexpr int Rounds = 600;
  constexpr int SlotsARound = 24;
  std::mt19937 random(20261225);
  std::uniform_int_distribution<int> anyStep(0, 4);
  std::uniform_int_distribution<int> anyPicture(0, 2);
  const TestPicture* pictures[] = {&Tiny, &Tall, &Square};

  for (int round = 0; round < Rounds; ++round) {
    std::vector<std::unique_ptr<picture::Picture>> slots(SlotsARound);
    std::vector<Step> steps(SlotsARound);
    std::vector<const TestPicture*> last(SlotsARound);
    for (int i = 0; i < SlotsARound; ++i) {
      slots[i] = std::make_unique<picture::Picture>();
      picture::Picture& slot = *slots[i];
      steps[i] = Step(anyStep(random));
      last[i] = pictures[anyPicture(random)];
      if (steps[i] == Step::LoadWithNoCapture) {
        ASSERT_EQ(slot.SetCaptureDelay(-1), 1);
      }
      if (steps[i] == Step::LoadTwice) {
        ASSERT_EQ(slot.LoadFromFile(pictures[anyPicture(random)]->file), 1);
      }
      ASSERT_EQ(slot.LoadFromFile(last[i]->file), 1);
      if (steps[i] == Step::LoadAndStop) slot.StopCapture();
      if (steps[i] == Step::LoadAndDestroy) slots[i].reset();  // waits for its capture
    }
    for (int i = 0; i < SlotsARound; ++i) {
      if (!slots[i]) continue;
      picture::Picture& slot = *slots[i];
      const std::string where =
          "round " + std::to_string(round) + ", slot " + std::to_string(i) + ": ";
      switch (steps[i]) {
        case Step::LoadAndLeave:
        case Step::LoadTwice: {
          ASSERT_TRUE(Finishes(slot)) << where << "the capture never ended";
          const host::Pixels want(std::size_t(last[i]->width) * last[i]->height,
                                  Captured(last[i]->colour));
          ASSERT_EQ(slot.pixels, want) << where << last[i]->file;
          break;
        }
        case Step::LoadAndStop:
          // A stop waits for the capture's end and leaves nothing of it.
          ASSERT_FALSE(slot.CaptureDone()) << where;
          ASSERT_TRUE(slot.pixels.empty()) << where;
          ASSERT_EQ(slot.captureThread, nullptr) << where;
          break;
        case Step::LoadWithNoCapture:
          ASSERT_EQ(slot.captureThread, nullptr) << where;
          ASSERT_TRUE(slot.pixels.empty()) << where;
          break;
        case Step::LoadAndDestroy:
          break;
      }
    }
  }
}

}  // namespace
