// Pixel capture: after each successful load a thread of the slot's own reads
// every pixel of the picture into `pixels`, row by row.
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

}  // namespace

bool CaptureThreadState::Ended() {
  std::lock_guard<std::mutex> guard(lock);
  return ended;
}

void CaptureThreadState::WaitUntilEnded() {
  std::unique_lock<std::mutex> guard(lock);
  endedChanged.wait(guard, [this] { return ended; });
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
    captureThread->stopRequested.store(true, std::memory_order_relaxed);
    captureThread->WaitUntilEnded();
    captureThread.reset();
    // A thread already past its last stop check has marked its capture done
    // meanwhile; its pixels go below, so it is not done.
    std::lock_guard<std::mutex> guard(lock);
    captureDone = 0;
  }
  captureCopy.reset();
  pixels = platform::Pixels();  // frees the memory too
  bitmap = nullptr;
}

void Picture::StartCapture(std::shared_ptr<const platform::Bitmap> source) {
  if (captureDelay < 0 || source == nullptr) return;
  captureCopy = std::move(source);
  try {
    captureThread = std::make_shared<CaptureThreadState>();
    std::thread(&Picture::CaptureThread, this, captureThread).detach();
  } catch (const std::exception&) {
    // No memory or no thread to be had: the slot stays without a capture.
    captureThread.reset();
    captureCopy.reset();
  }
}

void Picture::CaptureThread(Picture* slot, std::shared_ptr<CaptureThreadState> state) {
  // Nothing waits for a capture: it takes only time that nothing else wants.
  platform::LowerThreadPriority();
  const platform::Bitmap& copy = *slot->captureCopy;  // set before the thread starts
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
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->ended = true;
  }
  state->endedChanged.notify_all();
}

bool Picture::CaptureDone() {
  std::lock_guard<std::mutex> guard(lock);
  return captureDone == 1;
}

Picture::~Picture() {
  if (captureThread) {
    captureThread->stopRequested.store(true, std::memory_order_relaxed);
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
