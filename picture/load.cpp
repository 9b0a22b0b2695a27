// Loading a picture file into a slot: the kind is told by the file's first
// bytes, never by its name; the size in the header is checked before any
// decoder allocates.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "picture/picture.h"

namespace picture {

namespace {

std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint32_t Be16(const std::uint8_t* p) {
  return (p[0] << 8) | p[1];
}
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool SizeAllowed(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= MaxPictureSide && h <= MaxPictureSide && w * h <= MaxPicturePixels;
}

// A file's bytes; what could not be read stays 0.
using FileBytes = std::vector<std::uint8_t, host::ZeroedAllocator<std::uint8_t>>;

// An open picture file, closed when it goes. It is read without a buffer of
// its own: each read goes straight into the caller's memory, once.
struct OpenFile {
  std::FILE* handle = nullptr;
  std::int64_t size = 0;  // as found when it was opened
  ~OpenFile() {
    if (handle != nullptr) std::fclose(handle);
  }
};

// Opens an existing regular file for reading; directories, pipes and the like
// count as files that cannot be opened (and a pipe is never opened, which
// could wait for a writer for ever).
bool Open(const char* name, OpenFile& file) {
  const std::string path = platform::NativePath(name);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);  // regular files only
  if (error) return false;
  file.handle = std::fopen(path.c_str(), "rb");
  if (file.handle == nullptr) return false;
  std::setvbuf(file.handle, nullptr, _IONBF, 0);
  file.size = std::int64_t(std::min<std::uintmax_t>(size, std::uintmax_t(INT64_MAX)));
  return true;
}

// Reads the whole file (at most MaxPictureFileBytes), whose first `count`
// bytes were read already into `first`. False when the file is too large or
// the memory cannot be had.
bool ReadWhole(OpenFile& file, const std::uint8_t* first, std::size_t count, FileBytes& bytes) {
  if (file.size > MaxPictureFileBytes) return false;
  try {
    bytes.resize(std::max<std::size_t>(std::size_t(file.size), count));  // zero-filled
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::copy(first, first + count, bytes.begin());
  if (bytes.size() > count) {
    const std::size_t got = std::fread(bytes.data() + count, 1, bytes.size() - count, file.handle);
    (void)got;  // a short read leaves zeros, and the decoder decides
  }
  return true;
}

// The picture size a BMP header claims.
bool BmpHeaderSize(const FileBytes& b, std::int64_t& w, std::int64_t& h) {
  if (b.size() < 26) return false;
  const std::uint32_t infoSize = Le32(&b[14]);
  if (infoSize == 12) {
    w = Le16(&b[18]);
    h = Le16(&b[20]);
  } else {
    w = std::int32_t(Le32(&b[18]));
    h = std::int32_t(Le32(&b[22]));
    if (h < 0) h = -h;  // a top-down bitmap
  }
  return true;
}

// The sizes a GIF claims: its logical screen and its first image.
bool GifHeaderSize(const FileBytes& b, std::int64_t& w, std::int64_t& h) {
  if (b.size() < 13) return false;
  w = Le16(&b[6]);
  h = Le16(&b[8]);
  if (!SizeAllowed(w, h)) return false;
  std::size_t at = 13;
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);  // global colour table
  while (at < b.size()) {
    if (b[at] == 0x2C) {  // image descriptor
      if (at + 10 > b.size()) return false;
      w = Le16(&b[at + 5]);
      h = Le16(&b[at + 7]);
      return true;
    }
    if (b[at] != 0x21 || at + 2 > b.size()) return false;  // only extensions may come first
    at += 2;
    while (at < b.size() && b[at] != 0) at += std::size_t(b[at]) + 1;
    at += 1;
  }
  return false;
}

// The size in a JPEG's start-of-frame segment.
bool JpegHeaderSize(const FileBytes& b, std::int64_t& w, std::int64_t& h) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return false;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame before the scan
    const std::size_t length = Be16(&b[at + 2]);
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) return false;
      h = Be16(&b[at + 5]);
      w = Be16(&b[at + 7]);
      return true;
    }
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

// A progressive JPEG is decoded once per scan, over the whole picture, so a
// file of a few kilobytes holding thousands of empty scans keeps the decoder
// busy for minutes. Ordinary pictures have one scan per colour, or about ten
// when progressive.
constexpr int MaxJpegScans = 100;

// The number of scans in a JPEG file, counted from its markers: segments are
// skipped by their length, and the coded data after a scan header runs up to
// the next 0xFF that is neither a stuffed 0x00, a fill byte nor a restart.
int JpegScanCount(const FileBytes& b) {
  int scans = 0;
  std::size_t at = 2;
  while (at + 1 < b.size()) {
    if (b[at] != 0xFF) {
      ++at;
      continue;
    }
    const std::uint8_t marker = b[at + 1];
    if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 ||
        marker == 0xD8) {
      at += marker == 0xFF ? 1 : 2;
      continue;
    }
    if (marker == 0xD9) break;  // the end of the picture
    if (marker == 0xDA) ++scans;
    if (at + 4 > b.size()) break;
    at += 2 + Be16(&b[at + 2]);
  }
  return scans;
}

// Decodes a BMP, JPEG or GIF file held in memory, refusing sizes past the cap.
std::unique_ptr<host::Bitmap> Decode(PictureKind kind, const FileBytes& b) {
  std::int64_t w = 0, h = 0;
  const bool header = kind == PictureKind::Bmp   ? BmpHeaderSize(b, w, h)
                      : kind == PictureKind::Gif ? GifHeaderSize(b, w, h)
                                                 : JpegHeaderSize(b, w, h);
  if (!header || !SizeAllowed(w, h)) return nullptr;
  if (kind == PictureKind::Jpeg && JpegScanCount(b) > MaxJpegScans) return nullptr;
  std::unique_ptr<host::Bitmap> out(new (std::nothrow) host::Bitmap);
  if (!out) return nullptr;
  const bool decoded = kind == PictureKind::Bmp ? platform::DecodeBmp(b.data(), b.size(), *out)
                                                : platform::DecodePicture(b.data(), b.size(), *out);
  if (!decoded || !SizeAllowed(out->width, out->height) ||
      out->pixels.size() != std::size_t(out->width) * std::size_t(out->height)) {
    return nullptr;
  }
  return out;
}

}  // namespace

PictureKind DetectKind(const std::uint8_t* firstBytes, std::size_t count) {
  std::uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < count && i < 8; ++i) b[i] = firstBytes[i];
  static const std::uint8_t png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (b[0] == 0x42 && b[1] == 0x4D) return PictureKind::Bmp;
  if (b[0] == 0x47 && b[1] == 0x49 && b[2] == 0x46) return PictureKind::Gif;
  if (b[0] == 0xFF && b[1] == 0xD8) return PictureKind::Jpeg;
  if (std::equal(b, b + 8, png)) return PictureKind::Png;
  return PictureKind::None;
}

void PictureFile::ReleasePicture() {
  ownBitmap.reset();
  kind = PictureKind::None;
  width = 0;
  height = 0;
}

const host::Bitmap* PictureFile::DrawableBitmap() const {
  if (kind == PictureKind::None || kind == PictureKind::Png) return nullptr;
  return ownBitmap.get();
}

int Picture::LoadFromFile(const char* name) {
  OpenFile opened;
  if (!Open(name, opened)) return 0;
  file.ReleasePicture();

  std::uint8_t first[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const std::size_t got = std::fread(first, 1, sizeof first, opened.handle);
  file.kind = DetectKind(first, got);

  int result = 0;
  switch (file.kind) {
    case PictureKind::None:
      break;
    case PictureKind::Png: {
      // Only the size of a PNG is read; it is not drawn.
      std::uint8_t size[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      if (std::fseek(opened.handle, 16, SEEK_SET) == 0) {
        const std::size_t read = std::fread(size, 1, sizeof size, opened.handle);
        (void)read;
      }
      file.width = std::int32_t(Be32(size));
      file.height = std::int32_t(Be32(size + 4));
      break;
    }
    case PictureKind::Bmp:
    case PictureKind::Jpeg:
    case PictureKind::Gif: {
      FileBytes bytes;
      if (ReadWhole(opened, first, got, bytes)) file.ownBitmap = Decode(file.kind, bytes);
      if (file.ownBitmap) {
        file.width = file.ownBitmap->width;
        file.height = file.ownBitmap->height;
        result = 1;
      }
      break;
    }
  }

  const host::Bitmap* drawable = file.DrawableBitmap();
  if (result == 1) {
    StopCapture();
    bitmap = drawable;
    StartCapture(file.ownBitmap);
  } else {
    // The picture the slot drew before was released above.
    bitmap = nullptr;
  }
  return result;
}

}  // namespace picture
