// Pixel capture: after each successful load a thread of the slot's own reads
// every pixel of a private copy of the picture into `pixels`, row by row.
#include <new>

#include "picture/picture.h"

namespace picture {

namespace {

// The colour value of a captured pixel: red in the lowest byte, then green,
// then blue.
std::uint32_t ColourValue(std::uint32_t xrgb) {
  return ((xrgb >> 16) & 0xFF) | (xrgb & 0xFF00) | ((xrgb & 0xFF) << 16);
}

}  // namespace

int Picture::SetCaptureDelay(std::int32_t delay) {
  if (captureThread.joinable() && !captureFinished.load(std::memory_order_acquire)) return 0;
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
  if (captureThread.joinable()) {
    captureStopRequested.store(true, std::memory_order_relaxed);
    captureThread.join();
    // A thread already past its last stop check has marked its capture done
    // meanwhile; its pixels go below, so it is not done.
    std::lock_guard<std::mutex> guard(lock);
    captureDone = 0;
  }
  captureCopy.reset();
  pixels = platform::Pixels();  // frees the memory too
  bitmap = nullptr;
}

void Picture::StartCapture(const platform::Bitmap* source) {
  if (captureDelay < 0 || source == nullptr) return;
  captureCopy.reset(new (std::nothrow) platform::Bitmap);
  bool copied = false;
  if (captureCopy) {
    try {
      *captureCopy = *source;
      copied = true;
    } catch (const std::bad_alloc&) {
    }
  }
  if (!copied) {
    platform::ShowErrorBox(window, "エラー",
                           "ピクセル情報の取得に失敗。与えられたHBITMAPが新規DCに結合できない。");
    // The capture goes on with a copy that holds no picture: black pixels of
    // the picture's size, or nothing at all when even that cannot be had.
    if (!captureCopy) return;
    try {
      captureCopy->width = source->width;
      captureCopy->height = source->height;
      captureCopy->pixels.assign(std::size_t(source->width) * source->height, 0u);
    } catch (const std::bad_alloc&) {
      captureCopy.reset();
      return;
    }
  }
  captureStopRequested.store(false, std::memory_order_relaxed);
  captureFinished.store(false, std::memory_order_relaxed);
  captureThread = std::thread(&Picture::CaptureThread, this);
}

void Picture::CaptureThread() {
  const platform::Bitmap& copy = *captureCopy;  // set before the thread starts
  const int w = copy.width;
  const int h = copy.height;
  bool filled = true;
  try {
    pixels.resize(std::size_t(w) * std::size_t(h));  // zero-filled
  } catch (const std::bad_alloc&) {
    filled = false;  // no array: no pixels are written
  }
  for (int y = 0; filled && y < h; ++y) {
    const std::size_t row = std::size_t(y) * w;
    for (int x = 0; x < w; ++x) pixels[row + x] = ColourValue(copy.pixels[row + x]);
    if (captureStopRequested.load(std::memory_order_relaxed)) {
      filled = false;
      break;
    }
    platform::SleepMs(captureDelay);
  }
  captureCopy.reset();  // the copy has served
  if (filled) {
    std::lock_guard<std::mutex> guard(lock);
    captureDone = 1;
  }
  captureFinished.store(true, std::memory_order_release);
}

bool Picture::CaptureDone() {
  std::lock_guard<std::mutex> guard(lock);
  return captureDone == 1;
}

Picture::~Picture() {
  if (captureThread.joinable()) {
    captureStopRequested.store(true, std::memory_order_relaxed);
    captureThread.join();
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
