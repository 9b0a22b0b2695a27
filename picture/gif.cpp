// The GIF decoder: the first image of the file, at its own size. Colours come
// from the image's own table, else the global one; an index past the table
// is black. Data that ends early leaves the rest of the picture at index 0.
// Every length and every code is checked, since a picture file is outside
// input (a library's GIF decoder was found writing past its buffers on
// broken files: an LZW code size below 2, an interlaced picture of a few
// rows).
#include <cstdint>

#include "picture/picture.h"
#include "platform/bytes.h"

namespace picture {

using platform::Le16;

namespace {

// The codes of the image, read bit by bit out of their data sub-blocks. A
// sub-block that claims more bytes than the file has ends with the file.
class CodeReader {
 public:
  CodeReader(const std::uint8_t* bytes, std::size_t size, std::size_t at)
      : bytes_(bytes), size_(size), at_(at) {}

  // The next code of `width` bits (at most 12); false when the data ends.
  bool Next(int width, int& code) {
    while (bitCount_ < width) {
      if (left_ == 0) {
        if (at_ >= size_) return false;
        left_ = bytes_[at_++];
        if (left_ == 0) {  // the empty sub-block that ends the data
          at_ = size_;
          return false;
        }
        if (left_ > size_ - at_) left_ = size_ - at_;
        if (left_ == 0) return false;
      }
      bits_ |= std::uint32_t(bytes_[at_++]) << bitCount_;
      bitCount_ += 8;
      --left_;
    }
    code = int(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    bitCount_ -= width;
    return true;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t at_;
  std::size_t left_ = 0;  // bytes left in the current sub-block
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
};

// Where the pixels of the image go, in the order the file holds them: rows
// from the top, or for an interlaced image in four passes (every 8th row
// from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
class PixelCursor {
 public:
  PixelCursor(int width, int height, bool interlaced, std::uint32_t* out)
      : width_(width), height_(height), interlaced_(interlaced), out_(out) {}

  bool Done() const { return row_ >= height_; }
  std::size_t Written() const { return written_; }

  void Put(std::uint32_t colour) {
    out_[std::size_t(row_) * std::size_t(width_) + std::size_t(x_)] = colour;
    ++written_;
    if (++x_ < width_) return;
    x_ = 0;
    if (!interlaced_) {
      ++row_;
      return;
    }
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    row_ += step[pass_];
    while (row_ >= height_ && pass_ < 3) row_ = start[++pass_];
  }

 private:
  int width_, height_;
  bool interlaced_;
  std::uint32_t* out_;
  int row_ = 0, x_ = 0, pass_ = 0;
  std::size_t written_ = 0;
};

}  // namespace

bool DecodeGif(const std::uint8_t* bytes, std::size_t size, int width, int height,
               std::uint32_t* out) {
  if (bytes == nullptr || out == nullptr || size < 13 || bytes[0] != 'G' || bytes[1] != 'I' ||
      bytes[2] != 'F') {
    return false;
  }
  std::size_t pos = 13;
  std::uint32_t palette[256];
  std::size_t colours = 0;
  auto readTable = [&](std::uint8_t flags) {
    const std::size_t count = std::size_t(2) << (flags & 7);
    if (size - pos < 3 * count) return false;
    for (std::size_t i = 0; i < count; ++i, pos += 3) {
      palette[i] =
          std::uint32_t(bytes[pos]) << 16 | std::uint32_t(bytes[pos + 1]) << 8 | bytes[pos + 2];
    }
    colours = count;
    return true;
  };
  if ((bytes[10] & 0x80) && !readTable(bytes[10])) return false;
  for (;;) {  // extensions up to the first image
    if (pos >= size) return false;
    const std::uint8_t block = bytes[pos++];
    if (block == 0x2C) break;
    if (block != 0x21 || ++pos >= size) return false;
    for (;;) {
      if (pos >= size) return false;
      const std::size_t length = bytes[pos++];
      if (length == 0) break;
      if (size - pos < length) return false;
      pos += length;
    }
  }
  if (size - pos < 9) return false;
  if (int(Le16(bytes + pos + 4)) != width || int(Le16(bytes + pos + 6)) != height || width <= 0 ||
      height <= 0) {
    return false;
  }
  const std::uint8_t flags = bytes[pos + 8];
  pos += 9;
  if ((flags & 0x80) && !readTable(flags)) return false;
  if (pos >= size) return false;
  const int minimum = bytes[pos++];
  if (minimum < 2 || minimum > 8) return false;
  auto colourOf = [&](std::uint8_t index) { return index < colours ? palette[index] : 0u; };

  CodeReader codes(bytes, size, pos);
  PixelCursor cursor(width, height, (flags & 0x40) != 0, out);
  std::uint16_t prefix[4096];
  std::uint8_t suffix[4096];
  std::uint8_t stack[4097];
  const int clear = 1 << minimum;
  int codeSize = minimum + 1;
  int next = clear + 2;
  int previous = -1;
  std::uint8_t first = 0;
  int code = 0;
  while (!cursor.Done() && codes.Next(codeSize, code)) {
    if (code == clear) {
      codeSize = minimum + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == clear + 1) break;  // the end code
    std::size_t depth = 0;
    int walk = code;
    if (previous < 0) {
      if (code > clear) break;  // a string before any was made
    } else if (code > next || (code == next && next >= 4096)) {
      break;  // a code not made yet: broken data
    } else if (code == next) {
      stack[depth++] = first;  // the previous string and its first byte
      walk = previous;
    }
    while (walk >= clear && depth < 4096) {
      stack[depth++] = suffix[walk];
      walk = prefix[walk];
    }
    if (walk >= clear) break;  // a loop in broken data
    stack[depth++] = std::uint8_t(walk);
    first = std::uint8_t(walk);
    while (depth > 0 && !cursor.Done()) cursor.Put(colourOf(stack[--depth]));
    if (previous >= 0 && next < 4096) {
      prefix[next] = std::uint16_t(previous);
      suffix[next] = first;
      ++next;
      if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    previous = code;
  }
  if (cursor.Written() == 0) return false;
  while (!cursor.Done()) cursor.Put(colourOf(0));
  return true;
}

}  // namespace picture
