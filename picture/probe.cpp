// The header of a picture file: its kind, told by its first bytes, and the
// size of the picture it holds, checked against the caps before any decoder
// allocates. Every decoder, the core's and the backends', relies on this one
// reading, so a header that claims a gigantic picture costs nothing.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "picture/picture.h"
#include "platform/bytes.h"

namespace picture {

using platform::Be16;
using platform::Le16;
using platform::Le32;

namespace {

bool SizeAllowed(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= MaxPictureSide && h <= MaxPictureSide && w * h <= MaxPicturePixels;
}

// The size in a BMP's info header: 16-bit fields in the old 12-byte core
// header, signed 32-bit ones (a negative height: rows from the top) in the
// info header and all its later versions.
bool BmpSize(const std::uint8_t* b, std::size_t size, std::int64_t& w, std::int64_t& h) {
  if (size < 26) return false;
  const std::uint32_t infoSize = Le32(b + 14);
  if (infoSize == 12) {
    w = Le16(b + 18);
    h = Le16(b + 20);
    return true;
  }
  if (infoSize < 40 || size < 30) return false;
  w = std::int32_t(Le32(b + 18));
  h = std::int32_t(Le32(b + 22));
  if (h < 0) h = -h;
  return true;
}

// The size of a GIF's first image, which is what it decodes to. Extension
// blocks before it are skipped. The logical screen is not the picture's
// size, and may be 0 x 0 (some encoders write that), but a screen past the
// caps is a claim no honest file makes.
bool GifSize(const std::uint8_t* b, std::size_t size, std::int64_t& w, std::int64_t& h) {
  if (size < 13) return false;
  const std::int64_t screenWidth = Le16(b + 6);
  const std::int64_t screenHeight = Le16(b + 8);
  if (screenWidth > MaxPictureSide || screenHeight > MaxPictureSide ||
      screenWidth * screenHeight > MaxPicturePixels) {
    w = screenWidth;  // the size claimed, which the caps refuse
    h = screenHeight;
    return true;
  }
  std::size_t at = 13;
  if (b[10] & 0x80) at += std::size_t(3) << ((b[10] & 7) + 1);  // the global colour table
  for (;;) {
    if (at >= size) return false;
    const std::uint8_t block = b[at++];
    if (block == 0x2C) {  // image descriptor: left, top, width, height, flags
      if (size - at < 9) return false;
      w = Le16(b + at + 4);
      h = Le16(b + at + 6);
      return true;
    }
    if (block != 0x21) return false;  // the trailer, or no GIF block at all
    if (++at >= size) return false;   // the extension's label
    for (;;) {                        // data sub-blocks up to an empty one
      if (at >= size) return false;
      const std::size_t length = b[at++];
      if (length == 0) break;
      at += length;
    }
  }
}

bool IsJpegFrameMarker(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// The size in a JPEG's frame header (any SOFn marker), which comes before
// the first scan.
bool JpegSize(const std::uint8_t* b, std::size_t size, std::int64_t& w, std::int64_t& h) {
  std::size_t at = 2;
  for (;;) {
    if (at >= size || b[at] != 0xFF) return false;
    while (at < size && b[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) return false;
    const std::uint8_t marker = b[at++];
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return false;  // the end, or a scan before any frame
    if (size - at < 2) return false;
    const std::size_t length = Be16(b + at);
    if (length < 2) return false;
    if (IsJpegFrameMarker(marker)) {
      if (length < 7 || size - at < 7) return false;
      h = Be16(b + at + 3);
      w = Be16(b + at + 5);
      return true;
    }
    at += length;
  }
}

// The number of scans in a JPEG file, counted from its markers: segments are
// skipped by their length, and the coded data after a scan header runs up to
// the next 0xFF that is neither a stuffed 0x00, a fill byte nor a restart.
int JpegScanCount(const std::uint8_t* b, std::size_t size) {
  int scans = 0;
  std::size_t at = 2;
  while (at + 1 < size) {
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
    if (at + 4 > size) break;
    at += 2 + Be16(b + at + 2);
  }
  return scans;
}

}  // namespace

std::string TooBigPictureFile() {
  return "too big (picture files of at most " + std::to_string(MaxPictureFileBytes >> 20) +
         " MiB are read)";
}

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

PictureHeader ProbePicture(const std::uint8_t* bytes, std::size_t size) {
  PictureHeader header;
  if (bytes == nullptr) size = 0;
  header.kind = DetectKind(bytes, size);
  std::int64_t w = 0, h = 0;
  bool read = false;
  switch (header.kind) {
    case PictureKind::None:
      header.refusal = size == 0 ? "empty file" : "unknown format (not BMP, JPEG or GIF)";
      return header;
    case PictureKind::Png: {
      header.refusal = "PNG is not supported (BMP, JPEG or GIF only)";
      // Only the size is read: two big-endian numbers at offset 16, missing
      // bytes counting 0.
      std::uint8_t field[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      for (std::size_t i = 16; i < size && i < 24; ++i) field[i - 16] = bytes[i];
      header.width = std::int32_t(Be16(field) << 16 | Be16(field + 2));
      header.height = std::int32_t(Be16(field + 4) << 16 | Be16(field + 6));
      return header;
    }
    case PictureKind::Bmp:
      read = BmpSize(bytes, size, w, h);
      break;
    case PictureKind::Gif:
      read = GifSize(bytes, size, w, h);
      break;
    case PictureKind::Jpeg:
      read = JpegSize(bytes, size, w, h);
      if (read && JpegScanCount(bytes, size) > MaxJpegScans) {
        header.refusal = "JPEG of more than " + std::to_string(MaxJpegScans) + " scans";
        return header;
      }
      break;
  }
  if (!read) {
    header.refusal = "truncated or broken header";
    return header;
  }
  if (!SizeAllowed(w, h)) {
    header.refusal = "picture of " + std::to_string(w) + " x " + std::to_string(h) + " (at most " +
                     std::to_string(MaxPictureSide) + " pixels a side, " +
                     std::to_string(MaxPicturePixels >> 20) + " Mi pixels in all)";
    return header;
  }
  if (std::uint64_t(size) > std::uint64_t(MaxPictureFileBytes)) {
    header.refusal = TooBigPictureFile();
    return header;
  }
  header.width = std::int32_t(w);
  header.height = std::int32_t(h);
  header.decodable = true;
  return header;
}

std::unique_ptr<host::Bitmap> DecodePicture(const std::uint8_t* bytes, std::size_t size,
                                            std::string* why) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  PictureHeader header = ProbePicture(bytes, size);
  if (!header.decodable) {
    *why = std::move(header.refusal);
    return nullptr;
  }
  *why = "not enough memory for its pixels";
  std::unique_ptr<host::Bitmap> out(new (std::nothrow) host::Bitmap);
  if (!out) return nullptr;
  try {
    out->pixels.resize(std::size_t(header.width) * std::size_t(header.height));  // zeroed
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  out->width = header.width;
  out->height = header.height;
  std::uint32_t* pixels = out->pixels.data();
  bool decoded = false;
  switch (header.kind) {
    case PictureKind::Bmp:
      decoded = DecodeBmp(bytes, size, out->width, out->height, pixels);
      break;
    case PictureKind::Gif:
      decoded = DecodeGif(bytes, size, out->width, out->height, pixels);
      break;
    case PictureKind::Jpeg:
      decoded = platform::DecodeJpeg(bytes, size, out->width, out->height, pixels);
      break;
    default:
      break;
  }
  // Every decoder, the backends' JPEG decoders too, leaves each pixel's top
  // byte 0.
  if (!decoded) {
    *why = "truncated or broken picture data";
    return nullptr;
  }
  why->clear();
  return out;
}

}  // namespace picture
