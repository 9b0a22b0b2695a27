// After the window is closed the program has ended, but a test process goes
// on to its own exit, which destroys the picture slots and so joins their
// capture threads. A capture still running at the end must get to its next
// stop check, or that exit never comes.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/faults/play.h"

namespace {

std::atomic<bool> holdCaptures{true};
std::thread::id gameThread;

void Main() {
  gameThread = std::this_thread::get_id();
  game::MainSequence();
}

// Capture threads yield after every row; they wait here until the end.
void HoldCaptureThreads() {
  if (std::this_thread::get_id() == gameThread) return;
  while (holdCaptures.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ClosedDuringCapture, SlotsCanStillBeDestroyed) {
  headless::OnYield(HoldCaptureThreads);
  headless::Start(Main);
  ASSERT_TRUE(headless::RunUntilSleep(1, 60000));  // the title; captures held mid-way
  int capturing = 0;
  for (int slot = 0; slot < picture::PictureCount; ++slot) {
    capturing += !picture::PictureTable[slot].CaptureDone() &&
                 picture::PictureTable[slot].captureThread.joinable();
  }
  EXPECT_GT(capturing, 0);

  headless::CloseWindow();
  EXPECT_FALSE(headless::RunFor(10));
  EXPECT_EQ(headless::ExitCode(), 0);
  holdCaptures = false;

  // What the process's exit does, on a thread of its own so that a hang
  // shows as a failure rather than a test that never ends.
  std::atomic<bool> destroyed{false};
  std::thread([&destroyed] {
    picture::PictureTable.reset();
    destroyed = true;
  }).detach();
  for (int i = 0; i < 1000 && !destroyed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!destroyed) {
    ADD_FAILURE() << "destroying the slots hangs: a capture thread never stopped";
    std::fflush(stdout);
    std::_Exit(1);
  }
}

}  // namespace
