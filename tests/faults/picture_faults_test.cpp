// Broken picture files: the program reaches the title and plays stage 1 with
// whatever loaded. Each case breaks the same five slots (the device, the
// blank panel, the lit dot, the letter G and the view's side wall) in one way
// and leaves every other file good.
#include <functional>
#include <random>

#include "tests/faults/faults.h"

namespace {

namespace fs = std::filesystem;
using faults::Bytes;
using faults::Cut;
using faults::Entry;
using faults::Fixed;
using faults::Make;
using faults::Write;
using picture::PictureKind;

const int BrokenSlots[] = {1, 'G', 135, picture::LcdPanel, picture::DeviceBody};

enum class Expect {
  Empty,   // the slot holds no drawable picture
  Loads,   // the slot holds the picture
  Either,  // the decoder may keep what it could read; nothing else matters
};

// What each broken slot must hold after start-up.
struct Outcome {
  Expect expect = Expect::Empty;
  PictureKind kind = PictureKind::None;  // the kind the load saw, when Empty
};
using Case = faults::Case<Outcome>;
using PictureFault = faults::FaultSuite<Outcome>;
using MissingPictures = faults::InGoodFolder;

void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// An 8-bit 32 x 32 BMP whose palette has two colours and whose every pixel
// names colour 200. With `rle` the pixels are RLE8 runs that overrun a row.
Bytes PaletteBmp(bool rle) {
  Bytes b = {'B', 'M'};
  Bytes pixels;
  if (rle) {
    for (int i = 0; i < 40; ++i) pixels.insert(pixels.end(), {255, 1});  // 255 of colour 1
    pixels.insert(pixels.end(), {0, 1});                                 // end of the picture
  } else {
    pixels.assign(32 * 32, 200);
  }
  fixtures::Put32(b, std::uint32_t(14 + 40 + 8 + pixels.size()));
  fixtures::Put32(b, 0);
  fixtures::Put32(b, 14 + 40 + 8);
  fixtures::Put32(b, 40);
  fixtures::Put32(b, 32);
  fixtures::Put32(b, 32);
  fixtures::Put16(b, 1);
  fixtures::Put16(b, 8);
  fixtures::Put32(b, rle ? 1 : 0);
  fixtures::Put32(b, std::uint32_t(pixels.size()));
  fixtures::Put32(b, 2835);
  fixtures::Put32(b, 2835);
  fixtures::Put32(b, 2);  // colours used
  fixtures::Put32(b, 0);
  fixtures::Put32(b, 0x000000);
  fixtures::Put32(b, 0xFFFFFF);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// A 2 x 2 GIF with a two-colour table whose LZW codes name colour 200 (code
// size 8: clear 256, end 257, nine bits a code).
Bytes GifWithIndexOutOfRange() {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  b.insert(b.end(), {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 8});
  Bytes data;
  std::uint32_t bits = 0;
  int count = 0;
  for (const int code : {256, 200, 200, 200, 200, 257}) {
    bits |= std::uint32_t(code) << count;
    count += 9;
    while (count >= 8) {
      data.push_back(std::uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) data.push_back(std::uint8_t(bits));
  b.push_back(std::uint8_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  b.insert(b.end(), {0, 0x3B});
  return b;
}

// The tiny GIF with its picture data replaced by noise.
Bytes GifWithNoise() {
  Bytes b = Cut(fixtures::TinyGif(), 38);  // up to the LZW code size
  std::mt19937 noise(7);
  b.push_back(200);
  for (int i = 0; i < 200; ++i) b.push_back(std::uint8_t(noise()));
  b.insert(b.end(), {0, 0x3B});
  return b;
}

Bytes WithGifSizes(Bytes b, std::uint16_t screen, std::uint16_t frame) {
  b[6] = b[8] = std::uint8_t(screen);
  b[7] = b[9] = std::uint8_t(screen >> 8);
  b[32] = b[34] = std::uint8_t(frame);  // the image descriptor starts at 27
  b[33] = b[35] = std::uint8_t(frame >> 8);
  return b;
}

// The tiny JPEG with `edit` applied to its frame header (at the FF C0).
Bytes JpegFrame(const std::function<void(Bytes&, std::size_t)>& edit) {
  Bytes b = fixtures::TinyJpeg();
  for (std::size_t i = 0; i + 8 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      edit(b, i);
      break;
    }
  }
  return b;
}

// A progressive grey JPEG of 4096 x 4096 whose 20000 scans hold no data:
// each is still decoded over the whole picture.
Bytes JpegOfEmptyScans() {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  b.resize(b.size() + 64, 1);
  b.insert(b.end(), {0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x10, 0x00, 0x10, 0x00, 0x01, 0x01, 0x11, 0x00});
  b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1});
  b.resize(b.size() + 15, 0);
  b.push_back(0);
  for (int i = 0; i < 20000; ++i) {
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// A real one-pixel PNG, which the game recognises but never draws.
const Bytes OnePixelPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                           0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                           0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
                           0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00,
                           0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49,
                           0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

const Case Cases[] = {
    // Missing, or not a readable file at all.
    {"missing", faults::Remove()},
    {"directory", Make(Entry::Directory)},
    {"fifo", Make(Entry::Fifo)},
    {"read_error", Make(Entry::ReadError)},
    {"dangling_link", Make(Entry::DanglingLink)},
    {"link_loop", Make(Entry::LinkLoop)},
    // No signature, or too short for one.
    {"empty", Fixed({})},
    {"one_byte", Fixed({'B'})},
    {"noise", Write([](Bytes) {
       std::mt19937 noise(1);
       Bytes b(4096);
       for (auto& byte : b) byte = std::uint8_t(noise() % 64);  // never a signature
       return b;
     })},
    // BMP.
    {"bmp_header_cut", Write([](Bytes good) { return Cut(good, 20); }), Expect::Empty,
     PictureKind::Bmp},
    {"bmp_info_header_cut", Write([](Bytes good) { return Cut(good, 40); }), Expect::Empty,
     PictureKind::Bmp},
    {"bmp_pixels_cut", Write([](Bytes good) { return Cut(good, good.size() / 2); }),
     Expect::Either},
    {"bmp_pixel_offset_past_end", Write([](Bytes good) {
       Set32(good, 10, 0x7FFFFFF0);
       return good;
     }),
     Expect::Empty, PictureKind::Bmp},
    {"bmp_file_size_lies", Write([](Bytes good) {
       Set32(good, 2, 0xFFFFFFFF);
       return good;
     }),
     Expect::Either},
    {"bmp_huge_claim", Write([](Bytes good) {
       Set32(good, 18, 100000);
       Set32(good, 22, 100000);
       return good;
     }),
     Expect::Empty, PictureKind::Bmp},
    {"bmp_top_down_huge_claim", Write([](Bytes good) {
       Set32(good, 18, 30000);
       Set32(good, 22, std::uint32_t(-30000));
       return good;
     }),
     Expect::Empty, PictureKind::Bmp},
    {"bmp_claim_at_the_cap_without_pixels", Write([](Bytes good) {
       Set32(good, 18, 4096);
       Set32(good, 22, 4096);
       return Cut(good, 54);
     }),
     Expect::Empty, PictureKind::Bmp},
    {"bmp_negative_width", Write([](Bytes good) {
       Set32(good, 18, std::uint32_t(-32));
       return good;
     }),
     Expect::Empty, PictureKind::Bmp},
    {"bmp_zero_bits_per_pixel", Write([](Bytes good) {
       good[28] = good[29] = 0;
       return good;
     }),
     Expect::Empty, PictureKind::Bmp},
    {"bmp_palette_index_out_of_range", Fixed(PaletteBmp(false)), Expect::Either},
    {"bmp_rle_runs_past_the_row", Fixed(PaletteBmp(true)), Expect::Either},
    // GIF.
    {"gif_header_cut", Fixed(Cut(fixtures::TinyGif(), 9)), Expect::Empty, PictureKind::Gif},
    {"gif_no_image", Fixed(Bytes{'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3B}),
     Expect::Empty, PictureKind::Gif},
    {"gif_huge_screen", Fixed(WithGifSizes(fixtures::TinyGif(), 65535, 2)), Expect::Empty,
     PictureKind::Gif},
    {"gif_huge_frame", Fixed(WithGifSizes(fixtures::TinyGif(), 2, 65535)), Expect::Empty,
     PictureKind::Gif},
    {"gif_data_cut", Fixed(Cut(fixtures::TinyGif(), 40)), Expect::Either},
    {"gif_lzw_noise", Fixed(GifWithNoise()), Expect::Either},
    {"gif_palette_index_out_of_range", Fixed(GifWithIndexOutOfRange()), Expect::Either},
    {"gif_lzw_code_size_0", Write([](Bytes) {
       Bytes b = fixtures::TinyGif();
       b[37] = 0;  // the LZW code size, 2 to 8 in a GIF
       return b;
     }),
     Expect::Empty, PictureKind::Gif},
    // JPEG.
    {"jpeg_signature_only", Fixed({0xFF, 0xD8}), Expect::Empty, PictureKind::Jpeg},
    {"jpeg_cut_before_the_frame", Fixed(Cut(fixtures::TinyJpeg(), 80)), Expect::Empty,
     PictureKind::Jpeg},
    {"jpeg_cut_in_the_scan", Fixed(Cut(fixtures::TinyJpeg(), fixtures::TinyJpeg().size() - 4)),
     Expect::Either},
    {"jpeg_huge_claim", Fixed(JpegFrame([](Bytes& b, std::size_t at) {
       b[at + 5] = b[at + 6] = b[at + 7] = b[at + 8] = 0xFF;
     })),
     Expect::Empty, PictureKind::Jpeg},
    {"jpeg_zero_height",
     Fixed(JpegFrame([](Bytes& b, std::size_t at) { b[at + 5] = b[at + 6] = 0; })), Expect::Empty,
     PictureKind::Jpeg},
    {"jpeg_segment_runs_past_the_end", Fixed(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0x4A}),
     Expect::Empty, PictureKind::Jpeg},
    {"jpeg_of_twenty_thousand_empty_scans", Fixed(JpegOfEmptyScans()), Expect::Empty,
     PictureKind::Jpeg},
    {"jpeg_progressive_with_its_ten_scans",
     Fixed(faults::ReadBytes(GLIMTOR_FUZZ_CORPUS "/picture/jpeg_progressive.g_")), Expect::Loads},
    {"jpeg_ten_components", Fixed(JpegFrame([](Bytes& b, std::size_t at) { b[at + 9] = 10; })),
     Expect::Empty, PictureKind::Jpeg},
    // PNG: recognised by its signature, never drawn.
    {"png", Fixed(OnePixelPng), Expect::Empty, PictureKind::Png},
    {"png_huge_header", Fixed(fixtures::PngHeader(0xFFFFFFFF, 0xFFFFFFFF)), Expect::Empty,
     PictureKind::Png},
};

TEST_P(PictureFault, ReachesTheTitleAndPlaysOn) {
  const Case& c = GetParam();
  for (const int slot : BrokenSlots) c.lay(faults::SlotFile(slot));

  std::set<int> broken;
  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle());
  for (int slot = 0; slot < picture::PictureCount; ++slot) {
    const picture::Picture& p = picture::PictureTable[slot];
    const bool isBroken =
        std::find(std::begin(BrokenSlots), std::end(BrokenSlots), slot) != std::end(BrokenSlots);
    if (!isBroken) {
      EXPECT_NE(p.bitmap, nullptr) << "good slot " << slot;
      continue;
    }
    broken.insert(slot);
    if (c.expect.expect == Expect::Empty) {
      EXPECT_EQ(p.bitmap, nullptr) << "slot " << slot;
      EXPECT_EQ(p.mirrorOn, 0) << "slot " << slot;
      EXPECT_EQ(p.file.kind, c.expect.kind) << "slot " << slot;
    } else if (c.expect.expect == Expect::Loads) {
      EXPECT_NE(p.bitmap, nullptr) << "slot " << slot;
    } else if (p.bitmap != nullptr) {
      // What a lenient decoder kept is a whole picture within the size cap.
      EXPECT_GT(p.bitmap->width, 0);
      EXPECT_LE(p.bitmap->width, picture::MaxPictureSide);
      EXPECT_EQ(p.bitmap->pixels.size(), std::size_t(p.bitmap->width) * p.bitmap->height);
    }
    if (c.expect.kind == PictureKind::Png) {
      EXPECT_EQ(p.file.width, c.name == std::string("png") ? 1 : -1) << "slot " << slot;
    }
  }
  faults::PlayFromTitle(broken);
}

INSTANTIATE_TEST_SUITE_P(Broken, PictureFault, testing::ValuesIn(Cases), faults::CaseName());

TEST_F(MissingPictures, EveryOneMissingPlaysOnBlack) {
  fs::remove_all("res");  // no pictures at all, nor sounds
  std::set<int> all;
  for (int code = 0; code < 256; ++code) all.insert(code);
  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle());
  EXPECT_EQ(faults::EmptySlots().size(), std::size_t(picture::PictureCount));
  faults::PlayFromTitle(all);
}

TEST_F(MissingPictures, EveryOtherGlyphMissing) {
  std::set<int> missing;
  for (int code = 1; code < 256; code += 2) {
    fs::remove(faults::SlotFile(code));
    missing.insert(code);
  }
  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle());
  EXPECT_EQ(faults::EmptySlots(), missing);
  faults::PlayFromTitle(missing);
}

}  // namespace
