// Pixel capture: after each successful load a thread of the slot's own reads
// every pixel of the picture into `pixels`, row by row.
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

// Starts the capture threads for the slots. Starting a thread costs its
// starter 30 to 90 microseconds on a small machine, about 20 ms for the 258
// captures of the start-up, so a slot only hands its capture over and this
// starter, a thread of its own, starts them in order.
// At most MaxRunning capture threads run at a time: the start-up's loads come
// faster than their captures end, and each running thread holds a stack and
// a processor's turn. A capture stopped before its thread started needs none.
// The starter ends when it has nothing left to start and is started again
// when needed.
class CaptureStarter {
 public:
  static constexpr int MaxRunning = 4;

  // False when the starter cannot be started (no thread to be had).
  bool Add(Picture* slot, std::shared_ptr<CaptureThreadState> state) {
    std::lock_guard<std::mutex> guard(lock);
    waiting.push_back({slot, std::move(state)});
    if (starterRuns) return true;
    try {
      std::thread(&CaptureStarter::Run, this).detach();
    } catch (const std::exception&) {
      waiting.pop_back();
      return false;
    }
    starterRuns = true;
    return true;
  }

  // The last step of every capture thread that this starter started.
  void CaptureEnded() {
    {
      std::lock_guard<std::mutex> guard(lock);
      --running;
    }
    roomMade.notify_one();
  }

 private:
  struct Request {
    Picture* slot;
    std::shared_ptr<CaptureThreadState> state;
  };

  void Run() {
    std::unique_lock<std::mutex> guard(lock);
    while (!waiting.empty()) {
      roomMade.wait(guard, [this] { return running < MaxRunning; });
      Request next = std::move(waiting.front());
      waiting.pop_front();
      ++running;
      guard.unlock();
      const bool started = Start(next);
      guard.lock();
      if (!started) --running;
    }
    starterRuns = false;
  }

  // True when a thread was started for the request. Reads nothing of the
  // slot before it is known to still be wanted: a slot whose capture was
  // stopped while it waited may be gone.
  static bool Start(Request& request) {
    if (request.state->MarkStarted()) {
      try {
        std::thread(&Picture::CaptureThread, request.slot, request.state).detach();
        return true;
      } catch (const std::exception&) {
        // No thread to be had: the capture ends here, not done.
      }
      request.state->MarkEnded();
    }
    return false;
  }

  std::mutex lock;
  std::condition_variable roomMade;
  std::deque<Request> waiting;  // guarded by `lock`
  int running = 0;              // capture threads started and not ended; guarded by `lock`
  bool starterRuns = false;     // guarded by `lock`
};

// Lives as long as the process: a starter may still be running while the
// process ends, so it is never destroyed.
CaptureStarter& Starter() {
  static CaptureStarter* starter = new CaptureStarter;
  return *starter;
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
    // Still waiting for its thread: it never gets one, and ends here.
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
  // The thread checks for a stop request after every row; it is never killed,
  // so it never leaves the lock or its memory held.
  if (captureThread) {
    captureThread->RequestStop();
    captureThread->WaitUntilEnded();
    captureThread.reset();
    // A thread already past its last stop check has marked its capture done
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
    if (Starter().Add(this, captureThread)) return;
  } catch (const std::exception&) {
  }
  // No memory or no thread to be had: the slot stays without a capture.
  captureThread.reset();
  captureCopy.reset();
}

void Picture::CaptureThread(Picture* slot, std::shared_ptr<CaptureThreadState> state) {
  const host::Bitmap& copy = *slot->captureCopy;  // set before the thread starts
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
  Starter().CaptureEnded();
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
