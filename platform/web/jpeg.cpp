// JPEG decoding by the browser's own image decoder.
//
// The browser decodes pictures only asynchronously and on its own threads:
// the calling thread hands the file to the page (page.h) and waits while the
// page decodes it (createImageBitmap) and draws it onto a canvas of its own,
// whose pixels it writes into the caller's buffer. The core has read the
// picture's size from the file's header and checked it against its caps
// before it calls this; a picture that decodes to another size is refused
// by the page before any pixel is written.
#include <emscripten/emscripten.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/platform.h"
#include "platform/web/page.h"

namespace platform::web {

namespace {

// The decode under way, one at a time. Guarded by `jpegLock`.
struct JpegRequest {
  int id = 0;                    // 0: none is waiting
  std::uint32_t* out = nullptr;  // the caller's pixels
  bool writing = false;          // the page is writing into `out`
  bool done = false;
  bool ok = false;
};

std::mutex oneDecode;  // held by the caller for its whole decode
std::mutex jpegLock;
std::condition_variable jpegChanged;
JpegRequest request;  // guarded by jpegLock
int lastId = 0;       // guarded by oneDecode

// How long a caller waits for the page's answer. A decode takes far less;
// a page that never answers (a browser that stopped the tab's work) must
// not hold the game for ever, and the picture then fails.
constexpr auto DecodeWait = std::chrono::seconds(30);

}  // namespace

}  // namespace platform::web

namespace platform {

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, int width, int height,
                std::uint32_t* out) {
  if (bytes == nullptr || out == nullptr || size < 2 || size > 0x7FFFFFFF || width <= 0 ||
      height <= 0) {
    return false;
  }
  std::lock_guard<std::mutex> one(web::oneDecode);
  const int id = ++web::lastId;
  {
    std::lock_guard<std::mutex> guard(web::jpegLock);
    web::request = {};
    web::request.id = id;
    web::request.out = out;
  }
  glimtor_page_decode_jpeg(bytes, int(size), width, height, id);
  std::unique_lock<std::mutex> lock(web::jpegLock);
  web::jpegChanged.wait_for(lock, web::DecodeWait, [] { return web::request.done; });
  // A page that is still writing the pixels is waited for: the buffer is
  // the caller's again only once the page has let go of it.
  web::jpegChanged.wait(lock, [] { return !web::request.writing; });
  const bool ok = web::request.done && web::request.ok;
  web::request = {};
  return ok;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// From the page (the browser's main thread), once decode `id` has ended.

extern "C" {

// The page has decoded picture `id` to the size asked for: where to write its
// pixels, or 0 when nobody waits for them any more. A non-zero answer must be
// followed by glimtor_jpeg_finished(id, ...).
EMSCRIPTEN_KEEPALIVE std::uint32_t* glimtor_jpeg_pixels(int id) {
  std::lock_guard<std::mutex> guard(platform::web::jpegLock);
  platform::web::JpegRequest& r = platform::web::request;
  if (r.id != id || r.done) return nullptr;
  r.writing = true;
  return r.out;
}

// Decode `id` has ended: `ok` when its pixels have been written.
EMSCRIPTEN_KEEPALIVE void glimtor_jpeg_finished(int id, int ok) {
  {
    std::lock_guard<std::mutex> guard(platform::web::jpegLock);
    platform::web::JpegRequest& r = platform::web::request;
    if (r.id != id) return;
    r.ok = ok != 0 && r.writing;
    r.writing = false;
    r.done = true;
  }
  platform::web::jpegChanged.notify_all();
}

}  // extern "C"
