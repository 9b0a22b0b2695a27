/*
 * Paints on images in memory, encodes them as BMP, PNG or ICO bytes and writes bytes to disk.
 * Painting keeps inside the image by testing each pixel or cutting the ranges first, and colours
 * are blended through Mix, which rounds and limits each channel. The encoders return whole byte
 * vectors and touch no file; WriteFileAtomically takes such a vector, so a failed encoding leaves
 * the old output as it was.
 */
#include "tools/image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace assets {

namespace {

// Low byte first, as BMP and ICO files need it: 0x1234 becomes 34 12. Higher bits are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::uint8_t Channel(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Signed distance from (px, py) to the edge of the box: negative inside.
double BoxDistance(const RoundedBox& b, double px, double py) {
  const double r = std::min(b.radius, std::min(b.width, b.height) / 2);
  const double cx = b.x + b.width / 2, cy = b.y + b.height / 2;
  // Distances are taken from the box shrunk by r on each side, and r is taken off at the end,
  // which rounds the corners. For a box of 20 by 10 with r 2, the centre gives qx -8 and qy -3, so
  // the result is -3 - 2 = -5, the way to the nearest edge.
  const double qx = std::abs(px - cx) - (b.width / 2 - r);
  const double qy = std::abs(py - cy) - (b.height / 2 - r);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - r;
}

// The BITMAPINFOHEADER and pixel rows of a 16-colour icon image: the colour
// rows, then the transparency mask (all opaque), both bottom-up.
std::vector<std::uint8_t> IconImageBytes(const IndexedImage& image) {
  std::vector<std::uint8_t> out;
  // Rows fill whole groups of 4 bytes: a width of 16 takes 8 bytes of colour and 4 of mask.
  const int colourRow = ((image.width * 4 + 31) / 32) * 4;
  const int maskRow = ((image.width + 31) / 32) * 4;
  Put32(out, 40);
  Put32(out, image.width);
  Put32(out, image.height * 2);  // colour rows and mask rows together
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, 0);  // BI_RGB
  Put32(out, (colourRow + maskRow) * image.height);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 16);
  Put32(out, 0);
  for (int i = 0; i < 16; ++i) {
    const Rgb c = i < int(image.palette.size()) ? image.palette[i] : Rgb{};
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(colourRow, 0);
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t index = image.indices[std::size_t(y) * image.width + x] & 0x0F;
      // Two pixels share a byte, the left one in the high half. The row starts as zeros, so or-ing
      // works and the padding stays 0.
      row[x / 2] |= (x % 2 == 0) ? std::uint8_t(index << 4) : index;
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  out.insert(out.end(), std::size_t(maskRow) * image.height, 0);
  return out;
}

}  // namespace

Rgb Mix(Rgb a, Rgb b, double t) {
  return {Channel(a.r + (b.r - a.r) * t), Channel(a.g + (b.g - a.g) * t),
          Channel(a.b + (b.b - a.b) * t)};
}

void Blend(Image& image, int x, int y, Rgb colour, double alpha) {
  if (!image.Inside(x, y) || alpha <= 0) return;
  Rgb& p = image.At(x, y);
  p = Mix(p, colour, std::min(alpha, 1.0));
}

void Paste(Image& target, const Image& source, int x, int y) {
  for (int sy = 0; sy < source.height; ++sy) {
    for (int sx = 0; sx < source.width; ++sx) {
      if (target.Inside(x + sx, y + sy)) target.At(x + sx, y + sy) = source.At(sx, sy);
    }
  }
}

void FillRoundedBox(Image& image, const RoundedBox& box) {
  // At least half a pixel, so the divisions by soft below cannot be by zero.
  const double soft = std::max(box.soft, 0.5);
  const int x0 = std::max(0, int(std::floor(box.x - soft)));
  const int y0 = std::max(0, int(std::floor(box.y - soft)));
  const int x1 = std::min(image.width, int(std::ceil(box.x + box.width + soft)));
  const int y1 = std::min(image.height, int(std::ceil(box.y + box.height + soft)));
  for (int y = y0; y < y1; ++y) {
    const double t = box.height > 1 ? std::clamp((y + 0.5 - box.y) / box.height, 0.0, 1.0) : 0;
    const Rgb colour = Mix(box.top, box.bottom, t);
    for (int x = x0; x < x1; ++x) {
      const double d = BoxDistance(box, x + 0.5, y + 0.5);
      // Half covered on the edge itself, fading over a band `soft` wide: with soft 6, full at d =
      // -3 and gone at d = 3.
      double cover = std::clamp(0.5 - d / soft, 0.0, 1.0);
      // Takes away the same box shrunk by the ring's width. With ring 2 and soft 1, d = -1 keeps
      // full cover and d = -3 drops to 0.
      if (box.ring > 0) cover -= std::clamp(0.5 - (d + box.ring) / soft, 0.0, 1.0);
      Blend(image, x, y, colour, cover * box.alpha);
    }
  }
}

std::vector<std::uint8_t> EncodeBmp(const Image& image) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
  const int rowBytes = (image.width * 3 + 3) / 4 * 4;
  const std::uint32_t dataSize = std::uint32_t(rowBytes) * image.height;
  std::vector<std::uint8_t> out;
  out.reserve(54 + dataSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + dataSize);  // file size
  Put32(out, 0);
  Put32(out, 54);  // offset of the pixels
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, image.width);
  Put32(out, image.height);  // positive: rows bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, dataSize);
  Put32(out, 2835);  // 72 dots an inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb& p = image.At(x, y);
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
    out.insert(out.end(), rowBytes - image.width * 3, 0);
  }
  return out;
}

std::vector<std::uint8_t> EncodePng(const IndexedImage& image) {
  // Everything with a destructor is made before libpng starts: libpng reports
  // errors by a long jump, which must not skip a destructor.
  std::vector<std::uint8_t> out;
  std::vector<png_color> palette;
  for (const Rgb& c : image.palette) palette.push_back({c.r, c.g, c.b});
  std::vector<std::vector<png_byte>> rows(image.height,
                                          std::vector<png_byte>((image.width + 1) / 2, 0));
  std::vector<png_bytep> rowPointers;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t index = image.indices[std::size_t(y) * image.width + x] & 0x0F;
      rows[y][x / 2] |= (x % 2 == 0) ? png_byte(index << 4) : index;
    }
    // The pointers stay good because `rows` has its full size from the start and is not resized.
    rowPointers.push_back(rows[y].data());
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) throw SourceError("libpng could not start");
  png_infop info = png_create_info_struct(png);
  // An error inside libpng jumps back to this setjmp, which then returns a nonzero value, so the
  // cleanup and throw here serve the calls below too.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw SourceError("libpng could not write a picture");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* sink = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        sink->insert(sink->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_set_rows(png, info, rowPointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> EncodeIco(const std::vector<IndexedImage>& images) {
  std::vector<std::vector<std::uint8_t>> bodies;
  for (const IndexedImage& image : images) bodies.push_back(IconImageBytes(image));
  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, std::uint32_t(images.size()));
  // The directory comes before the images, so offsets start after 6 bytes and 16 for each entry.
  // With icons of 32 and 16 pixels, the first starts at 38 and, being 744 bytes long, puts the
  // second at 782.
  std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(std::uint8_t(images[i].width));
    out.push_back(std::uint8_t(images[i].height));
    out.push_back(16);  // colours
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits a pixel
    Put32(out, std::uint32_t(bodies[i].size()));
    Put32(out, offset);
    offset += std::uint32_t(bodies[i].size());
  }
  for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path target(path);
  std::error_code error;
  // An error here is passed over, since opening the file below then fails and is reported.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  // Written beside the target, so that the rename stays within one directory and the target's name
  // does not show a half-written file.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // Tested after close, as the last bytes may fail only when they are flushed.
    if (!out) {
      std::filesystem::remove(temporary, error);
      throw SourceError(path + ": cannot be written");
    }
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw SourceError(path + ": cannot be written");
  }
}

}  // namespace assets
