// Stopping a capture that reads its last row just then: the stop asks the
// capture to end and waits for it, and a capture already past its last stop
// check ends by marking itself done. The stop must still leave the slot with
// no capture: not done, no pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "picture/picture.h"
#include "platform/headless/headless.h"

namespace {

std::atomic<int> rowsRead{0};
std::atomic<bool> stopping{false};

// The capture yields after each row; after the last it waits until the stop
// has begun, and a little longer, so that the stop's first step comes first.
void HoldTheLastRow() {
  if (++rowsRead != 2) return;
  while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(StopCapture, ACaptureEndingDuringTheStopLeavesNoneDone) {
  headless::OnYield(HoldTheLastRow);
  picture::Picture slot;
  slot.StartCapture(std::make_shared<const host::Bitmap>(host::Bitmap{1, 2, {0x112233, 0x445566}}));
  while (rowsRead < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stopping = true;
  slot.StopCapture();
  EXPECT_FALSE(slot.CaptureDone());
  EXPECT_TRUE(slot.pixels.empty());
  headless::OnYield(nullptr);
}

}  // namespace
