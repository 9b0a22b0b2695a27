// Picture loading on any bytes: the kind from the first bytes, the probe
// with the size caps, every decoder behind it (the core's BMP and GIF ones,
// and the headless backend's JPEG one, libjpeg-turbo), the outcome left in the
// slot, drawing what loaded, and the capture it starts. The bytes are
// written to a file, since a slot loads from a file by name; each decoder is
// also given them as they are, whatever their signature says.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture/picture.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using picture::PictureKind;

PictureKind KindOf(const std::uint8_t* data, std::size_t size) {
  auto at = [&](std::size_t i) { return i < size ? data[i] : 0; };
  if (at(0) == 0x42 && at(1) == 0x4D) return PictureKind::Bmp;
  if (at(0) == 0x47 && at(1) == 0x49 && at(2) == 0x46) return PictureKind::Gif;
  if (at(0) == 0xFF && at(1) == 0xD8) return PictureKind::Jpeg;
  const std::uint8_t png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (std::size_t i = 0; i < 8; ++i) {
    if (at(i) != png[i]) return PictureKind::None;
  }
  return PictureKind::Png;
}

std::int32_t Be32At(const std::uint8_t* data, std::size_t size, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = at; i < at + 4; ++i) v = v << 8 | (i < size ? data[i] : 0);
  return std::int32_t(v);
}

void CheckBitmap(const host::Bitmap& b) {
  FUZZ_CHECK(b.width > 0 && b.height > 0);
  FUZZ_CHECK(b.width <= picture::MaxPictureSide && b.height <= picture::MaxPictureSide);
  FUZZ_CHECK(std::int64_t(b.width) * b.height <= picture::MaxPicturePixels);
  FUZZ_CHECK(b.pixels.size() == std::size_t(b.width) * std::size_t(b.height));
  for (const std::uint32_t p : b.pixels) FUZZ_CHECK((p >> 24) == 0);
}

std::string TempFile() {
  const char* shm = "/dev/shm";
  const std::string folder = access(shm, W_OK) == 0 ? shm : "/tmp";
  return folder + "/glimtor-fuzz-picture-" + std::to_string(getpid()) + ".g_";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FUZZ_CHECK(picture::DetectKind(data, size) == KindOf(data, size));

  // The probe, and each decoder on the bytes as they are, whatever their
  // signature says, at the size the probe found.
  const picture::PictureHeader header = picture::ProbePicture(data, size);
  FUZZ_CHECK(header.kind == KindOf(data, size));
  if (header.decodable) {
    const host::Bitmap probed{header.width, header.height, {}};
    FUZZ_CHECK(probed.width > 0 && probed.height > 0);
    FUZZ_CHECK(probed.width <= picture::MaxPictureSide && probed.height <= picture::MaxPictureSide);
    FUZZ_CHECK(std::int64_t(probed.width) * probed.height <= picture::MaxPicturePixels);
    host::Pixels pixels(std::size_t(header.width) * std::size_t(header.height));
    for (auto decode : {picture::DecodeBmp, picture::DecodeGif}) {
      if (decode(data, size, header.width, header.height, pixels.data())) {
        for (const std::uint32_t p : pixels) FUZZ_CHECK((p >> 24) == 0);
      }
    }
    platform::DecodeJpeg(data, size, header.width, header.height, pixels.data());
  } else if (header.kind != PictureKind::Png) {
    FUZZ_CHECK(header.width == 0 && header.height == 0);
  }
  if (const auto decoded = picture::DecodePicture(data, size)) {
    CheckBitmap(*decoded);
    FUZZ_CHECK(decoded->width == header.width && decoded->height == header.height);
  }

  // The whole load, through a file.
  static const std::string path = [] {
    const std::string p = TempFile();
    static std::string removeAtExit = p;
    std::atexit([] { std::remove(removeAtExit.c_str()); });
    return p;
  }();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  if (size > 0) FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);

  static picture::Picture slot;
  const int result = slot.LoadFromFile(path.c_str());
  const PictureKind kind = KindOf(data, size);
  FUZZ_CHECK(result == 0 || result == 1);
  FUZZ_CHECK(slot.file.kind == kind);
  if (result == 1) {
    FUZZ_CHECK(kind == PictureKind::Bmp || kind == PictureKind::Gif || kind == PictureKind::Jpeg);
    FUZZ_CHECK(slot.bitmap != nullptr && slot.bitmap == slot.file.DrawableBitmap());
    CheckBitmap(*slot.bitmap);
    FUZZ_CHECK(slot.file.width == slot.bitmap->width && slot.file.height == slot.bitmap->height);

    // Drawing at its own size and stretched, partly outside the target.
    host::Bitmap target{24, 20, host::Pixels(24 * 20, 0xABCDEF)};
    const int x = size > 0 ? int(data[size - 1] % 40) - 20 : 0;
    const int y = size > 1 ? int(data[size - 2] % 40) - 20 : 0;
    FUZZ_CHECK(slot.Draw(x, y, 0, 0, 0, &target) == 1);
    FUZZ_CHECK(slot.Draw(y, x, 7, 0, 0, &target) == 1);
    FUZZ_CHECK(slot.Draw(x, y, 0, 5, 0, &target) == 1);
    FUZZ_CHECK(target.pixels.size() == 24 * 20);
    // The capture runs on its own thread meanwhile; stop it part way, or
    // after it has finished.
    if (size % 2 == 0) {
      while (!slot.CaptureDone()) platform::SleepMs(0);
      FUZZ_CHECK(slot.pixels.size() == slot.bitmap->pixels.size());
    }
    slot.StopCapture();
    FUZZ_CHECK(slot.pixels.empty() && !slot.CaptureDone());
  } else {
    FUZZ_CHECK(slot.bitmap == nullptr);
    FUZZ_CHECK(slot.file.DrawableBitmap() == nullptr);
    if (kind == PictureKind::Png) {
      FUZZ_CHECK(slot.file.width == Be32At(data, size, 16));
      FUZZ_CHECK(slot.file.height == Be32At(data, size, 20));
    } else {
      FUZZ_CHECK(slot.file.width == 0 && slot.file.height == 0);
    }
  }
  return 0;
}
