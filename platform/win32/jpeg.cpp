// The Win32 backend's JPEG decoder: the system's OLE picture services.
// The core has checked the file's kind and the size in its header.
#include "platform/win32/win32.h"  // windows.h, before the OLE headers

#include <ole2.h>
#include <olectl.h>

#include <climits>
#include <cstring>

#include "platform/pixels.h"
#include "platform/platform.h"

namespace platform::win32 {

namespace {

// COM is started once on each thread that decodes, in the thread's own
// apartment, and kept for the thread's life.
bool ComReady() {
  thread_local const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return SUCCEEDED(started) || started == RPC_E_CHANGED_MODE;
}

// Reads the decoded bitmap's pixels into `out` when it has exactly the size
// the core expects.
bool CopyPixels(HBITMAP bitmap, int width, int height, std::uint32_t* out) {
  BITMAP shape{};
  if (GetObjectW(bitmap, sizeof shape, &shape) != int(sizeof shape)) return false;
  if (shape.bmWidth != width || shape.bmHeight != height) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  const int rows = GetDIBits(screen, bitmap, 0, UINT(height), out, &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != height) return false;
  ClearTopBytes(out, std::size_t(width) * std::size_t(height));
  return true;
}

}  // namespace

}  // namespace platform::win32

namespace platform {

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, int width, int height,
                std::uint32_t* out) {
  if (bytes == nullptr || out == nullptr || size == 0 || size > std::size_t(LONG_MAX) ||
      width <= 0 || height <= 0 || !win32::ComReady()) {
    return false;
  }
  // The bytes in a global memory block, as a stream that frees the block when
  // it is released.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return false;
  void* at = GlobalLock(block);
  if (at == nullptr) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(at, bytes, size);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || stream == nullptr) {
    GlobalFree(block);
    return false;
  }
  IPicture* picture = nullptr;
  const HRESULT loaded =
      OleLoadPicture(stream, LONG(size), TRUE, IID_IPicture, reinterpret_cast<void**>(&picture));
  stream->Release();
  if (FAILED(loaded) || picture == nullptr) return false;

  bool ok = false;
  SHORT type = PICTYPE_UNINITIALIZED;
  OLE_HANDLE handle = 0;
  if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_BITMAP &&
      SUCCEEDED(picture->get_Handle(&handle)) && handle != 0) {
    ok = win32::CopyPixels(reinterpret_cast<HBITMAP>(std::uintptr_t(handle)), width, height, out);
  }
  picture->Release();
  return ok;
}

}  // namespace platform
