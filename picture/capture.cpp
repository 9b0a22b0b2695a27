// Pixel capture: after each successful load a capture worker reads every
// pixel of the picture into the slot's `pixels`, row by row.
#include <deque>
#include <exception>
#include <new>
#include <thread>

#include "picture/picture.h"

namespace picture {

namespace {

// The colour value of a captured pixel: red in the lowest byte, then green,
// then blue.
std::uint32_t ColourValue(std::uint32_t xrgb) {
  return ((xrgb >> 16) & 0xFF) | (xrgb & 0xFF00) | ((xrgb & 0xFF) << 16);
}

// The capture workers: a few threads that take the slots' captures in the
// order the loads hand them over and run each to its end. A worker is started
// when a capture finds none free, up to MaxWorkers, and then lives as long as
// the process, waiting for the next capture: no thread is started or ended per
// capture, and so none can end while the code that started it still holds its
// thread object. At most MaxWorkers captures run at a time: the start-up's
// loads come faster than their captures end, and each running capture takes
// a processor's turn after every row. A capture stopped while it waits needs
// no worker: it ended when it was stopped.
class CaptureWorkers {
 public:
  static constexpr int MaxWorkers = 4;

  // False when the capture cannot be taken: no worker runs and none can be
  // started.
  bool Add(Picture* slot, std::shared_ptr<CaptureThreadState> state) {
    std::lock_guard<std::mutex> guard(lock);
    waiting.push_back({slot, std::move(state)});
    if (int(waiting.size()) > workers - busy && workers < MaxWorkers) {
      try {
        // The worker never ends, so letting go of its thread object here is
        // safe whenever it is done; its first step waits for this lock.
        std::thread(&CaptureWorkers::Run, this).detach();
        ++workers;
      } catch (const std::exception&) {
        // The workers there are take the capture in turn; with none, no one
        // would.
        if (workers == 0) {
          waiting.pop_back();
          return false;
        }
      }
    }
    captureAdded.notify_one();
    return true;
  }

 private:
  struct Request {
    Picture* slot;
    std::shared_ptr<CaptureThreadState> state;
  };

  [[noreturn]] void Run() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      captureAdded.wait(guard, [this] { return !waiting.empty(); });
      Request next = std::move(waiting.front());
      waiting.pop_front();
      ++busy;
      guard.unlock();
      // Nothing of the slot is read before the capture is known to be still
      // wanted: a slot whose capture was stopped while it waited may be gone.
      if (next.state->MarkStarted()) Picture::CaptureThread(next.slot, next.state);
      next.state.reset();
      guard.lock();
      --busy;
    }
  }

  std::mutex lock;
  std::condition_variable captureAdded;
  std::deque<Request> waiting;  // guarded by `lock`
  int workers = 0;              // started, never ended; guarded by `lock`
  int busy = 0;                 // workers running a capture; guarded by `lock`
};

// Lives as long as the process, like its workers: it is never destroyed.
CaptureWorkers& Workers() {
  static CaptureWorkers* workers = new CaptureWorkers;
  return *workers;
}

}  // namespace

bool CaptureThreadState::MarkStarted() {
  std::lock_guard<std::mutex> guard(lock);
  if (stopRequested.load(std::memory_order_relaxed) || ended) return false;
  started = true;
  return true;
}

void CaptureThreadState::RequestStop() {
  stopRequested.store(true, std::memory_order_relaxed);
  bool endedNow = false;
  {
    std::lock_guard<std::mutex> guard(lock);
    // Still waiting for a worker: it never gets one, and ends here.
    if (!started && !ended) ended = endedNow = true;
  }
  if (endedNow) endedChanged.notify_all();
}

bool CaptureThreadState::Ended() {
  std::lock_guard<std::mutex> guard(lock);
  return ended;
}

void CaptureThreadState::WaitUntilEnded() {
  std::unique_lock<std::mutex> guard(lock);
  endedChanged.wait(guard, [this] { return ended; });
}

void CaptureThreadState::MarkEnded() {
  {
    std::lock_guard<std::mutex> guard(lock);
    ended = true;
  }
  endedChanged.notify_all();
}

int Picture::SetCaptureDelay(std::int32_t delay) {
  if (captureThread && !captureThread->Ended()) return 0;
  captureDelay = delay;
  return 1;
}

void Picture::StopCapture() {
  {
    std::lock_guard<std::mutex> guard(lock);
    captureDone = 0;
  }
  // The capture checks for a stop request after every row; it is never
  // killed, so it never leaves the lock or its memory held.
  if (captureThread) {
    captureThread->RequestStop();
    captureThread->WaitUntilEnded();
    captureThread.reset();
    // A capture already past its last stop check has marked itself done
    // meanwhile; its pixels go below, so it is not done.
    std::lock_guard<std::mutex> guard(lock);
    captureDone = 0;
  }
  captureCopy.reset();
  pixels = host::Pixels();  // frees the memory too
  bitmap = nullptr;
}

void Picture::StartCapture(std::shared_ptr<const host::Bitmap> source) {
  if (captureDelay < 0 || source == nullptr) return;
  captureCopy = std::move(source);
  try {
    captureThread = std::make_shared<CaptureThreadState>();
    if (Workers().Add(this, captureThread)) return;
  } catch (const std::exception&) {
  }
  // No memory or no worker to be had: the slot stays without a capture.
  captureThread.reset();
  captureCopy.reset();
}

void Picture::CaptureThread(Picture* slot, std::shared_ptr<CaptureThreadState> state) {
  const host::Bitmap& copy = *slot->captureCopy;  // set before it was handed over
  const int w = copy.width;
  const int h = copy.height;
  bool filled = true;
  try {
    slot->pixels.resize(std::size_t(w) * std::size_t(h));  // zero-filled
  } catch (const std::bad_alloc&) {
    filled = false;  // no array: no pixels are written
  }
  for (int y = 0; filled && y < h; ++y) {
    const std::size_t row = std::size_t(y) * w;
    for (int x = 0; x < w; ++x) slot->pixels[row + x] = ColourValue(copy.pixels[row + x]);
    if (state->stopRequested.load(std::memory_order_relaxed)) {
      filled = false;
      break;
    }
    platform::SleepMs(slot->captureDelay);
  }
  slot->captureCopy.reset();  // the picture has served
  if (filled) {
    std::lock_guard<std::mutex> guard(slot->lock);
    slot->captureDone = 1;
  }
  // The last touch of the slot is above: once ended, the slot may go.
  state->MarkEnded();
}

bool Picture::CaptureDone() {
  std::lock_guard<std::mutex> guard(lock);
  return captureDone == 1;
}

Picture::~Picture() {
  if (captureThread) {
    captureThread->RequestStop();
    captureThread->WaitUntilEnded();
  }
}

std::unique_ptr<Picture[]> PictureTable;

void ConstructPictureTable() {
  PictureTable.reset(new Picture[PictureCount]);
}

void Picture::AttachToWindow() {
  window = host::PromptWindow;
  mirrorDc = &host::BackBuffer;
  mirrorOn = 1;
}

}  // namespace picture
