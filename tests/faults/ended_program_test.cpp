// Closing the window in the middle of what the game does. After the window
// is closed the program has ended, but a test process goes on to its own
// exit, which destroys the picture slots and so joins their capture threads:
// a capture still running at the end must get to its next stop check, or
// that exit never comes. And a close in the middle of a line of dots
// releases the BackBuffer between two of them: the rest draw nothing.
#include <atomic>
#include <chrono>
#include <thread>

#include "screen/screen.h"
#include "tests/faults/faults.h"

namespace {

std::atomic<bool> holdCaptures{true};
std::atomic<bool> closeAtADot{false};
std::atomic<int> dotsBeforeClose{10};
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

// The game thread yields after every dot of a line: at the tenth once armed,
// the window is closed and the game goes on only when the program has ended.
void CloseBetweenTwoDots() {
  if (std::this_thread::get_id() != gameThread || !closeAtADot) return;
  if (--dotsBeforeClose != 0) return;
  headless::CloseWindow();
  while (!headless::Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ClosedDuringCapture, SlotsCanStillBeDestroyed) {
  headless::OnYield(HoldCaptureThreads);
  headless::Start(Main);
  ASSERT_TRUE(headless::RunUntilSleep(1, 60000));  // the title; captures held mid-way
  int capturing = 0;
  for (int slot = 0; slot < picture::PictureCount; ++slot) {
    capturing += !picture::PictureTable[slot].CaptureDone() &&
                 picture::PictureTable[slot].captureThread != nullptr;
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

TEST(ClosedDuringDrawing, TheRestOfTheLineDrawsNothing) {
  headless::OnYield(CloseBetweenTwoDots);
  headless::Start(Main);
  ASSERT_TRUE(headless::RunUntilSleep(1, 60000));  // the title
  closeAtADot = true;
  headless::TapKey(platform::KeyEnter);  // the stage's divider is a line of dots
  EXPECT_FALSE(headless::RunFor(5000));
  EXPECT_EQ(dotsBeforeClose, 0);
  EXPECT_EQ(headless::ExitCode(), 0);
  {
    std::lock_guard<std::mutex> lock(host::BackBuffer.lock);
    EXPECT_TRUE(host::BackBuffer.released);
    EXPECT_TRUE(host::BackBuffer.bitmap.pixels.empty());
  }
  EXPECT_EQ(picture::PictureTable[1].DrawAt(screen::ScreenLeft, screen::ScreenTop, 0), 0);
}

}  // namespace
