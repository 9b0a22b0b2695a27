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
FullscreenState Fullscreen;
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

void CopyPresented(const Bitmap* source, const Presentation& shown, const platform::Rect& area,
                   std::uint32_t* out, std::size_t stride) {
  if (area.width <= 0 || area.height <= 0) return;
  const long long zoom = std::max(shown.zoom, 1);
  const std::size_t width = std::size_t(area.width);
  const bool valid = source != nullptr && source->width > 0 && source->height > 0 &&
                     source->pixels.size() >= std::size_t(source->width) * source->height;
  // The part of the source that is shown, from its top-left corner.
  long long shownWidth = valid ? source->width : 0;
  long long shownHeight = valid ? source->height : 0;
  if (shown.picture.width > 0 && shown.picture.height > 0) {
    shownWidth = std::min<long long>(shownWidth, shown.picture.width);
    shownHeight = std::min<long long>(shownHeight, shown.picture.height);
  }
  // Client pixels [coverLeft, coverRight) x [coverTop, coverBottom) show a
  // source pixel; the rest is black. Within the area's columns: `lead` black
  // pixels, `covered` shown ones, then black again.
  const long long coverLeft = shown.x;
  const long long coverTop = shown.y;
  const long long coverRight = coverLeft + shownWidth * zoom;
  const long long coverBottom = coverTop + shownHeight * zoom;
  const long long areaRight = (long long)area.x + area.width;
  const long long firstX = std::max<long long>(area.x, coverLeft);
  const long long endX = std::min(areaRight, coverRight);
  const std::size_t lead = endX > firstX ? std::size_t(firstX - area.x) : width;
  const std::size_t covered = endX > firstX ? std::size_t(endX - firstX) : 0;
  const long long pictureX = firstX - coverLeft;  // first shown column, in client pixels
  const std::uint32_t* previousSource = nullptr;
  std::uint32_t* previousRow = nullptr;
  for (int row = 0; row < area.height; ++row) {
    std::uint32_t* to = out + std::size_t(row) * stride;
    const long long y = (long long)area.y + row;
    if (covered == 0 || y < coverTop || y >= coverBottom) {
      std::memset(to, 0, width * sizeof(std::uint32_t));
      previousSource = nullptr;
      continue;
    }
    const std::uint32_t* from =
        source->pixels.data() + std::size_t((y - coverTop) / zoom) * std::size_t(source->width);
    if (from == previousSource) {
      // The same source row as the row above: a copy of it.
      std::memcpy(to, previousRow, width * sizeof(std::uint32_t));
      continue;
    }
    if (lead > 0) std::memset(to, 0, std::min(lead, width) * sizeof(std::uint32_t));
    std::uint32_t* shownPart = to + lead;
    if (zoom == 1) {
      std::memcpy(shownPart, from + pictureX, covered * sizeof(std::uint32_t));
    } else {
      // Each source pixel becomes `zoom` client pixels; the first may be cut
      // by the area's left edge.
      std::size_t x = 0;
      long long sx = pictureX / zoom;
      long long run = zoom - pictureX % zoom;
      while (x < covered) {
        const std::uint32_t pixel = from[sx++];
        const std::size_t end = std::min(covered, x + std::size_t(run));
        for (; x < end; ++x) shownPart[x] = pixel;
        run = zoom;
      }
    }
    const std::size_t after = lead + covered;
    if (after < width) std::memset(to + after, 0, (width - after) * sizeof(std::uint32_t));
    previousSource = from;
    previousRow = to;
  }
}

void CopyScaled(const Bitmap* source, int zoom, const platform::Rect& area, std::uint32_t* out,
                std::size_t stride) {
  CopyPresented(source, {zoom, 0, 0, {}}, area, out, stride);
}

bool PictureAt(const Presentation& shown, int x, int y, int& px, int& py) {
  const long long zoom = std::max(shown.zoom, 1);
  const long long dx = (long long)x - shown.x;
  const long long dy = (long long)y - shown.y;
  if (dx < 0 || dy < 0) return false;
  const long long sx = dx / zoom;
  const long long sy = dy / zoom;
  if (shown.picture.width > 0 && shown.picture.height > 0 &&
      (sx >= shown.picture.width || sy >= shown.picture.height)) {
    return false;
  }
  px = int(sx);
  py = int(sy);
  return true;
}

Presentation CurrentPresentation() {
  if (Fullscreen.on) return Fullscreen.shown;
  return {std::max(WindowZoom.load(std::memory_order_relaxed), 1), 0, 0, {}};
}

void PresentArea(platform::Window* window, const platform::Rect& area, PresentKind kind,
                 unsigned long long coveredDraws) {
  const platform::Rect clipped = ClipToClient(area, platform::ClientSize(window));
  if (clipped.width <= 0) return;
  const Presentation shown = CurrentPresentation();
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
      CopyPresented(BackBuffer.drawnInto ? &BackBuffer.bitmap : nullptr, shown, part, band.get(),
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
  // The dirty part at 1x, cut to the part of the BackBuffer that is shown,
  // and where it lies on the client area.
  const Presentation shown = CurrentPresentation();
  long long right = (long long)dirty.x + dirty.width;
  long long bottom = (long long)dirty.y + dirty.height;
  if (shown.picture.width > 0 && shown.picture.height > 0) {
    right = std::min<long long>(right, shown.picture.width);
    bottom = std::min<long long>(bottom, shown.picture.height);
  }
  if (right <= dirty.x || bottom <= dirty.y) return;
  const long long zoom = std::max(shown.zoom, 1);
  const auto place = [zoom](long long v, int offset) {
    return int(std::clamp<long long>(v * zoom + offset, -(1ll << 30), 1ll << 30));
  };
  const int left = place(dirty.x, shown.x);
  const int top = place(dirty.y, shown.y);
  PresentArea(window, {left, top, place(right, shown.x) - left, place(bottom, shown.y) - top},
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
