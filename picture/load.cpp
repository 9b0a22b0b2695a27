// Loading a picture file into a slot: the kind is told by the file's first
// bytes, never by its name; the whole file is read and handed to the probe
// and the decoders (probe.cpp), which check its size before they allocate.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "picture/picture.h"
#include "platform/refused.h"

namespace picture {

namespace {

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
// could wait for a writer for ever). On failure `why` says what stood in the
// way.
bool Open(const std::string& path, OpenFile& file, std::string& why) {
  if (const char* notRegular = platform::NotARegularFile(path)) {
    why = notRegular;
    return false;
  }
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);  // regular files only
  why = "cannot be opened";
  if (error) return false;
  file.handle = std::fopen(path.c_str(), "rb");
  if (file.handle == nullptr) return false;
  std::setvbuf(file.handle, nullptr, _IONBF, 0);
  file.size = std::int64_t(std::min<std::uintmax_t>(size, std::uintmax_t(INT64_MAX)));
  return true;
}

// Reads the whole file (at most MaxPictureFileBytes), whose first `count`
// bytes were read already into `first`. False when the file is too large or
// the memory cannot be had; `why` then says which.
bool ReadWhole(OpenFile& file, const std::uint8_t* first, std::size_t count, FileBytes& bytes,
               std::string& why) {
  if (file.size > MaxPictureFileBytes) {
    why = TooBigPictureFile();
    return false;
  }
  try {
    bytes.resize(std::max<std::size_t>(std::size_t(file.size), count));  // zero-filled
  } catch (const std::bad_alloc&) {
    why = "not enough memory to read it";
    return false;
  }
  std::copy(first, first + count, bytes.begin());
  if (bytes.size() > count) {
    const std::size_t got = std::fread(bytes.data() + count, 1, bytes.size() - count, file.handle);
    (void)got;  // a short read leaves zeros, and the decoder decides
  }
  return true;
}

}  // namespace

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
  // A file the game does not use gets a line saying why (platform/refused.h).
  const std::string path = platform::NativePath(name);
  std::string why;
  OpenFile opened;
  if (!Open(path, opened, why)) {
    platform::ReportRefused(path, why);
    return 0;
  }
  file.ReleasePicture();

  // Enough for the kind and for a PNG's size, which is all that is read of it.
  std::uint8_t first[24] = {};
  const std::size_t got = std::fread(first, 1, sizeof first, opened.handle);
  file.kind = DetectKind(first, got);

  int result = 0;
  switch (file.kind) {
    case PictureKind::None:
      why = std::ferror(opened.handle) ? "cannot be read" : ProbePicture(first, got).refusal;
      break;
    case PictureKind::Png: {
      const PictureHeader header = ProbePicture(first, got);
      file.width = header.width;
      file.height = header.height;
      why = header.refusal;
      break;
    }
    case PictureKind::Bmp:
    case PictureKind::Jpeg:
    case PictureKind::Gif: {
      FileBytes bytes;
      if (ReadWhole(opened, first, got, bytes, why)) {
        file.ownBitmap = DecodePicture(bytes.data(), bytes.size(), &why);
      }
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
    platform::ReportRefused(path, why);
  }
  return result;
}

}  // namespace picture
