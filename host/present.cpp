// Presenting the BackBuffer on the window. The part to show is copied out of
// the BackBuffer under its lock, scaled by the window's zoom and filled with
// black where the game has drawn nothing, and then handed to the platform
// outside the lock: a slow display never holds up the game's draws.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "host/host.h"
#include "host/present_observer.h"

namespace host {

std::atomic<int> WindowZoom{1};
PresentObserver* ActivePresentObserver = nullptr;

namespace {

// A present is copied out and handed over in bands of whole rows of at most
// this many pixels (256 KiB), so that the copy costs a bounded amount of
// memory whatever the window's size and zoom. Each band handed over costs the
// platform one update of the screen: at 1x a band holds a fifth of the small
// window, and most presents of the game's drawing whole.
constexpr std::size_t BandPixels = 64 * 1024;

// Window thread only: the band being handed over, made as large as the
// largest present needed so far (no larger: it is memory the game keeps).
std::unique_ptr<std::uint32_t[]> band;
std::size_t bandSize = 0;

// `area` clipped to a client area of `client`; width 0 when nothing is left.
platform::Rect ClipToClient(const platform::Rect& area, platform::Size client) {
  const long long left = std::max<long long>(area.x, 0);
  const long long top = std::max<long long>(area.y, 0);
  const long long right = std::min<long long>((long long)area.x + area.width, client.width);
  const long long bottom = std::min<long long>((long long)area.y + area.height, client.height);
  if (right <= left || bottom <= top) return {};
  return {int(left), int(top), int(right - left), int(bottom - top)};
}

}  // namespace

void CopyScaled(const Bitmap* source, int zoom, const platform::Rect& area, std::uint32_t* out,
                std::size_t stride) {
  if (area.width <= 0 || area.height <= 0) return;
  zoom = std::max(zoom, 1);
  const std::size_t width = std::size_t(area.width);
  const bool valid = source != nullptr && source->width > 0 && source->height > 0 &&
                     source->pixels.size() >= std::size_t(source->width) * source->height;
  // Window pixels [area.x, coverRight) x [area.y, coverBottom) have a source
  // pixel; the rest is black.
  const long long coverRight =
      valid ? std::min<long long>((long long)area.x + area.width, (long long)source->width * zoom)
            : 0;
  const long long coverBottom = valid ? (long long)source->height * zoom : 0;
  const std::size_t covered =
      coverRight > area.x ? std::size_t(coverRight - area.x) : std::size_t(0);
  const std::uint32_t* previousSource = nullptr;
  std::uint32_t* previousRow = nullptr;
  for (int row = 0; row < area.height; ++row) {
    std::uint32_t* to = out + std::size_t(row) * stride;
    const long long y = (long long)area.y + row;
    if (covered == 0 || y >= coverBottom) {
      std::memset(to, 0, width * sizeof(std::uint32_t));
      previousSource = nullptr;
      continue;
    }
    const std::uint32_t* from =
        source->pixels.data() + std::size_t(y / zoom) * std::size_t(source->width);
    if (from == previousSource) {
      // The same source row as the row above: a copy of it.
      std::memcpy(to, previousRow, width * sizeof(std::uint32_t));
    } else if (zoom == 1) {
      std::memcpy(to, from + area.x, covered * sizeof(std::uint32_t));
    } else {
      // Each source pixel becomes `zoom` window pixels; the first may be cut
      // by the area's left edge.
      std::size_t x = 0;
      long long sx = area.x / zoom;
      int run = zoom - int(area.x % zoom);
      while (x < covered) {
        const std::uint32_t pixel = from[sx++];
        const std::size_t end = std::min(covered, x + std::size_t(run));
        for (; x < end; ++x) to[x] = pixel;
        run = zoom;
      }
    }
    if (covered < width) std::memset(to + covered, 0, (width - covered) * sizeof(std::uint32_t));
    previousSource = from;
    previousRow = to;
  }
}

void PresentArea(platform::Window* window, const platform::Rect& area, PresentKind kind,
                 unsigned long long coveredDraws) {
  const platform::Rect clipped = ClipToClient(area, platform::ClientSize(window));
  if (clipped.width <= 0) return;
  const int zoom = std::max(WindowZoom.load(std::memory_order_relaxed), 1);
  const std::size_t width = std::size_t(clipped.width);
  const int bandRows = int(std::clamp<std::size_t>(BandPixels / width, 1, clipped.height));
  const std::size_t needed = width * std::size_t(bandRows);
  if (bandSize < needed) {
    // The old band goes first, so the two never take memory together.
    band.reset();
    bandSize = 0;
    band.reset(new (std::nothrow) std::uint32_t[needed]);
    if (!band) return;  // nothing shown now; the next paint tries again
    bandSize = needed;
  }
  for (int top = 0; top < clipped.height; top += bandRows) {
    const platform::Rect part{clipped.x, clipped.y + top, clipped.width,
                              std::min(bandRows, clipped.height - top)};
    {
      std::lock_guard<std::mutex> guard(BackBuffer.lock);
      if (BackBuffer.released) return;
      // Until the game has drawn anything the BackBuffer is all black: the
      // band is made black without reading it, since reading its untouched
      // memory would map every page in.
      CopyScaled(BackBuffer.drawnInto ? &BackBuffer.bitmap : nullptr, zoom, part, band.get(),
                 width);
    }
    platform::Present(window, part.x, part.y, {band.get(), part.width, part.height, int(width)});
  }
  if (PresentObserver* observer = ActivePresentObserver) {
    observer->PresentFinished(coveredDraws, kind);
  }
}

void PresentDirty(platform::Window* window) {
  platform::Rect dirty;
  unsigned long long covered = 0;
  {
    std::lock_guard<std::mutex> guard(BackBuffer.lock);
    dirty = BackBuffer.dirty;
    BackBuffer.dirty = {};
    if (BackBuffer.released || dirty.width <= 0 || dirty.height <= 0) return;
    if (PresentObserver* observer = ActivePresentObserver) covered = observer->DrawsCopiedLocked();
  }
  const long long zoom = std::max(WindowZoom.load(std::memory_order_relaxed), 1);
  const auto scaled = [zoom](long long v) {
    return int(std::clamp<long long>(v * zoom, -(1ll << 30), 1ll << 30));
  };
  PresentArea(window, {scaled(dirty.x), scaled(dirty.y), scaled(dirty.width), scaled(dirty.height)},
              PresentKind::Dirty, covered);
}

void PaintFromBackBuffer(platform::Window* window, const platform::Rect& area) {
  unsigned long long covered = 0;
  if (PresentObserver* observer = ActivePresentObserver) {
    std::lock_guard<std::mutex> guard(BackBuffer.lock);
    covered = observer->DrawsCopiedLocked();
  }
  PresentArea(window, area, PresentKind::Paint, covered);
}

}  // namespace host
