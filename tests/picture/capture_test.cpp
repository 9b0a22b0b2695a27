// Pixel capture, off the game thread.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "picture/picture.h"
#include "tests/support/fixtures.h"

namespace {

void WaitForCapture(picture::Picture& slot) {
  while (!slot.CaptureDone()) std::this_thread::yield();
}

TEST(Capture, ReadsEveryPixelAsAColourValue) {
  fixtures::TempDir dir;
  std::vector<std::uint32_t> pixels(64);
  for (int i = 0; i < 64; ++i) pixels[i] = std::uint32_t(i) << 16 | 0x0000AA11;  // red = i
  fixtures::WriteFile("p.g_", fixtures::Bmp(8, 8, pixels));
  picture::Picture slot;
  ASSERT_EQ(slot.LoadFromFile("p.g_"), 1);
  WaitForCapture(slot);
  ASSERT_EQ(slot.pixels.size(), 64u);
  for (int i = 0; i < 64; ++i) {
    // Red in the lowest byte, then green, then blue.
    EXPECT_EQ(slot.pixels[i], std::uint32_t(0x0011AA00 | i)) << i;
  }
  EXPECT_EQ(slot.captureCopy, nullptr);  // the copy is gone once the capture is done
}

TEST(Capture, NegativeDelayStartsNoCapture) {
  fixtures::TempDir dir;
  fixtures::WriteFile("p.g_", fixtures::SolidBmp(8, 8, 1));
  picture::Picture slot;
  EXPECT_EQ(slot.SetCaptureDelay(-1), 1);  // never loaded: no thread runs
  ASSERT_EQ(slot.LoadFromFile("p.g_"), 1);
  EXPECT_EQ(slot.captureThread, nullptr);
  EXPECT_TRUE(slot.pixels.empty());
  EXPECT_FALSE(slot.CaptureDone());
}

TEST(Capture, RunningCaptureRefusesANewDelayAndASecondLoadReplacesIt) {
  fixtures::TempDir dir;
  // 2000 rows at 5 ms each: the capture runs for seconds unless stopped.
  fixtures::WriteFile("tall.g_", fixtures::SolidBmp(1, 2000, 1));
  fixtures::WriteFile("small.g_", fixtures::SolidBmp(2, 2, 2));
  picture::Picture slot;
  ASSERT_EQ(slot.SetCaptureDelay(5), 1);
  ASSERT_EQ(slot.LoadFromFile("tall.g_"), 1);
  EXPECT_EQ(slot.SetCaptureDelay(-1), 0);
  EXPECT_EQ(slot.captureDelay, 5);

  ASSERT_EQ(slot.LoadFromFile("small.g_"), 1);  // stops the first capture at its next row
  WaitForCapture(slot);
  EXPECT_EQ(slot.pixels, host::Pixels(4, 0x00020000));
  // The capture marks itself ended a moment after its pixels are done; from
  // then on a new delay is accepted.
  bool accepted = false;
  for (int tries = 0; tries < 10000 && !accepted; ++tries) {
    accepted = slot.SetCaptureDelay(-1) == 1;
    if (!accepted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(accepted);
}

TEST(Capture, FailedSecondLoadKeepsTheFirstCapture) {
  fixtures::TempDir dir;
  fixtures::WriteFile("p.g_", fixtures::SolidBmp(2, 2, 3));
  fixtures::WriteFile("bad.g_", {0x42, 0x4D, 0, 0});
  picture::Picture slot;
  ASSERT_EQ(slot.LoadFromFile("p.g_"), 1);
  WaitForCapture(slot);
  EXPECT_EQ(slot.LoadFromFile("bad.g_"), 0);
  EXPECT_TRUE(slot.CaptureDone());
  EXPECT_EQ(slot.pixels.size(), 4u);
}

TEST(Capture, SlotsGoingRightAfterTheirLoadsEndTheirCaptures) {
  fixtures::TempDir dir;
  fixtures::WriteFile("p.g_", fixtures::SolidBmp(4, 64, 5));
  // Most of these captures are still waiting for a worker when their slot
  // goes: each must end, run or not, before its slot is gone.
  for (int round = 0; round < 20; ++round) {
    auto slots = std::make_unique<picture::Picture[]>(64);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(slots[i].LoadFromFile("p.g_"), 1);
    slots.reset();
  }
}

}  // namespace
