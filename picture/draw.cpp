// Drawing a slot: a copy of its whole picture, at its own size or stretched
// by the nearest pixel, into the BackBuffer, which the window thread then
// presents.
#include <algorithm>
#include <cstring>

#include "host/present_observer.h"
#include "picture/picture.h"

namespace picture {

void FitSize(int& w, int& h, int sw, int sh) {
  if (w < 1 && h < 1) {
    w = sw;
    h = sh;
    return;
  }
  if (h < 1 && sw != 0) h = int((double(sh) / double(sw)) * w);
  if (w < 1 && sh != 0) w = int((double(sw) / double(sh)) * h);
}

platform::Rect StretchCopy(const host::Bitmap& source, host::Bitmap& target, int x, int y, int w,
                           int h) {
  if (w <= 0 || h <= 0 || source.width <= 0 || source.height <= 0) return {};
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = int(std::min<long long>(target.width, (long long)x + w));
  const int bottom = int(std::min<long long>(target.height, (long long)y + h));
  if (left >= right || top >= bottom) return {};
  if (w == source.width && h == source.height) {
    // At its own size (every draw of the game): one block copy per row, with
    // the row pointers kept at hand, since a glyph is only 32 rows of 128 bytes.
    const std::size_t sourceStride = std::size_t(source.width);
    const std::size_t targetStride = std::size_t(target.width);
    const std::size_t rowBytes = std::size_t(right - left) * sizeof(std::uint32_t);
    const std::uint32_t* from =
        source.pixels.data() + std::size_t(top - y) * sourceStride + std::size_t(left - x);
    std::uint32_t* to = target.pixels.data() + std::size_t(top) * targetStride + std::size_t(left);
    for (int rows = bottom - top; rows > 0; --rows) {
      std::memcpy(to, from, rowBytes);
      from += sourceStride;
      to += targetStride;
    }
    return {left, top, right - left, bottom - top};
  }
  for (int ty = top; ty < bottom; ++ty) {
    const int sy = int((long long)(ty - y) * source.height / h);
    const std::uint32_t* from = &source.pixels[std::size_t(sy) * source.width];
    std::uint32_t* to = &target.pixels[std::size_t(ty) * target.width];
    for (int tx = left; tx < right; ++tx) {
      to[tx] = from[(long long)(tx - x) * source.width / w];
    }
  }
  return {left, top, right - left, bottom - top};
}

int Picture::DrawAt(int x, int y, std::uint32_t rasterOperation) {
  return Draw(x, y, 0, 0, rasterOperation, nullptr);
}

int Picture::Draw(int x, int y, int width, int height, std::uint32_t rasterOperation,
                  host::Bitmap* target) {
  if (bitmap == nullptr) return 0;
  // Every drawing in the game is a plain copy of the source, whatever the
  // raster operation asks for.
  (void)rasterOperation;
  FitSize(width, height, bitmap->width, bitmap->height);
  if (target != nullptr) {
    StretchCopy(*bitmap, *target, x, y, width, height);
    return 1;
  }
  // Only an attached slot reaches the window.
  if (window == nullptr || mirrorOn != 1 || mirrorDc == nullptr) return 0;
  host::PresentObserver* const observer = host::ActivePresentObserver;
  unsigned long long traced = 0;
  {
    std::lock_guard<std::mutex> guard(mirrorDc->lock);
    if (mirrorDc->released) return 0;
    const platform::Rect changed = StretchCopy(*bitmap, mirrorDc->bitmap, x, y, width, height);
    host::AddDirtyLocked(changed);
    if (observer) traced = observer->DrawCopiedLocked(changed);
  }
  host::RequestPresent();
  if (observer) observer->DrawReturned(traced);
  return 1;
}

}  // namespace picture
