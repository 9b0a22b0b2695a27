// Drawing slots into the BackBuffer: the drawn size, clipping, and what an
// empty or unattached slot does.
#include <gtest/gtest.h>

#include "host/host.h"
#include "picture/picture.h"
#include "tests/support/fixtures.h"

namespace {

// A side below 1 is worked out from the other and the source's proportions, rounded down: 2 wide
// from 3 x 7 gives 2 * 7 / 3 = 4. With both below 1 the source's own size is used; with both given
// the proportions are ignored.
TEST(FitSize, RequestedSizesBelowOneKeepTheProportions) {
  const struct {
    int w, h, sw, sh, wantW, wantH;
  } cases[] = {
      {100, 0, 40, 20, 100, 50},  {0, 30, 40, 20, 60, 30}, {0, 0, 40, 20, 40, 20},
      {100, 10, 40, 20, 100, 10}, {2, 0, 3, 7, 2, 4},      {-5, -5, 9, 4, 9, 4},
  };
  for (const auto& c : cases) {
    // FitSize changes its first two arguments in place, so it gets copies and the case stays
    // intact for the messages.
    int w = c.w, h = c.h;
    picture::FitSize(w, h, c.sw, c.sh);
    EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
  }
}

host::Bitmap Solid(int w, int h, std::uint32_t colour) {
  return {w, h, host::Pixels(std::size_t(w) * h, colour)};
}

int Count(const host::Bitmap& b, std::uint32_t colour) {
  return int(std::count(b.pixels.begin(), b.pixels.end(), colour));
}

// The returned rectangle is the part of the target really written. At (-2, -3) a 4 x 4 copy keeps
// columns 0 to 1 and row 0, hence {0, 0, 2, 1}. A copy wholly outside returns all zeros, not its
// clipped position.
TEST(StretchCopy, ClipsToTheTarget) {
  const host::Bitmap source = Solid(4, 4, 7);
  const struct {
    int x, y, w, h;
    platform::Rect changed;
  } cases[] = {
      {0, 0, 4, 4, {0, 0, 4, 4}},
      {8, 8, 4, 4, {8, 8, 2, 2}},
      {-2, -3, 4, 4, {0, 0, 2, 1}},
      {20, 0, 4, 4, {0, 0, 0, 0}},
      {0, -4, 4, 4, {0, 0, 0, 0}},
      {1, 1, 8, 2, {1, 1, 8, 2}},
      {-100000, 0, 200000, 1, {0, 0, 10, 1}},
  };
  for (const auto& c : cases) {
    host::Bitmap target = Solid(10, 10, 0);
    const platform::Rect r = picture::StretchCopy(source, target, c.x, c.y, c.w, c.h);
    // Source pixels are all 7 and the fresh target all 0, so counting the 7s gives the area
    // painted.
    EXPECT_EQ(r.width * r.height, Count(target, 7)) << c.x << "," << c.y;
    EXPECT_EQ(r.x, c.changed.x);
    EXPECT_EQ(r.y, c.changed.y);
    EXPECT_EQ(r.width, c.changed.width);
    EXPECT_EQ(r.height, c.changed.height);
  }
}

TEST(StretchCopy, NearestPixel) {
  const host::Bitmap source = {2, 1, {1, 2}};
  host::Bitmap target = Solid(4, 2, 0);
  picture::StretchCopy(source, target, 0, 0, 4, 2);
  // Each source column covers two target columns, and the single source row fills both target rows
  // without blending.
  EXPECT_EQ(target.pixels, (host::Pixels{1, 1, 2, 2, 1, 1, 2, 2}));
}

// PromptWindow and BackBuffer are globals that outlive a test, so each test starts from a blank
// 100 x 60 buffer with nothing dirty.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // No real window is opened: the address of a one-byte member takes its place, and the tests
    // look at the pointer alone.
    host::PromptWindow = reinterpret_cast<platform::Window*>(&windowStandIn);
    std::lock_guard<std::mutex> guard(host::BackBuffer.lock);
    host::BackBuffer.bitmap = Solid(100, 60, 0);
    host::BackBuffer.released = false;
    host::BackBuffer.dirty = {};
  }
  void TearDown() override { host::PromptWindow = nullptr; }
  char windowStandIn = 0;
  fixtures::TempDir dir;
};

TEST_F(Drawing, AttachedSlotDrawsIntoTheBackBufferAndMarksItDirty) {
  fixtures::WriteFile("p.g_", fixtures::SolidBmp(40, 20, 5));
  picture::Picture slot;
  ASSERT_EQ(slot.LoadFromFile("p.g_"), 1);
  slot.AttachToWindow();
  slot.AttachToWindow();  // a second attach stores the same values
  EXPECT_EQ(slot.window, host::PromptWindow);
  EXPECT_EQ(slot.mirrorDc, &host::BackBuffer);
  EXPECT_NE(slot.DrawAt(10, 5, 0), 0);
  EXPECT_EQ(Count(host::BackBuffer.bitmap, 5), 40 * 20);
  EXPECT_EQ(host::BackBuffer.dirty.x, 10);
  EXPECT_EQ(host::BackBuffer.dirty.width, 40);
  // Height 0 follows from the width: 100 * 20 / 40 = 50. This area covers the earlier 40 x 20
  // drawing completely, so the count below is 5000 with nothing added.
  EXPECT_NE(slot.Draw(0, 0, 100, 0, 0, nullptr), 0);  // 100 x 50
  EXPECT_EQ(Count(host::BackBuffer.bitmap, 5), 100 * 50);
}

// Each slot lacks one thing: the first has a window but no picture, the second a picture but no
// window, and the third has both but meets a released buffer.
TEST_F(Drawing, EmptyUnattachedOrReleasedDrawsNothing) {
  fixtures::WriteFile("p.g_", fixtures::SolidBmp(4, 4, 5));
  picture::Picture empty, unattached, attached;
  EXPECT_EQ(empty.LoadFromFile("missing.g_"), 0);
  empty.AttachToWindow();
  EXPECT_EQ(empty.DrawAt(0, 0, 0), 0);
  ASSERT_EQ(unattached.LoadFromFile("p.g_"), 1);
  EXPECT_EQ(unattached.DrawAt(0, 0, 0), 0);
  EXPECT_EQ(Count(host::BackBuffer.bitmap, 5), 0);

  ASSERT_EQ(attached.LoadFromFile("p.g_"), 1);
  attached.AttachToWindow();
  {
    // The guard ends with this block, before DrawAt: a std::mutex can't be locked twice by one
    // thread.
    std::lock_guard<std::mutex> guard(host::BackBuffer.lock);
    host::BackBuffer.released = true;
  }
  EXPECT_EQ(attached.DrawAt(0, 0, 0), 0);
  EXPECT_EQ(Count(host::BackBuffer.bitmap, 5), 0);
}

TEST_F(Drawing, ExplicitTargetLeavesTheBackBufferAlone) {
  fixtures::WriteFile("p.g_", fixtures::SolidBmp(4, 4, 5));
  picture::Picture slot;
  ASSERT_EQ(slot.LoadFromFile("p.g_"), 1);
  slot.AttachToWindow();
  host::Bitmap target = Solid(8, 8, 0);
  // Width and height 0 draw the picture at its own 4 x 4 size, which fits whole at (2, 2): 16
  // pixels.
  EXPECT_NE(slot.Draw(2, 2, 0, 0, 0, &target), 0);
  EXPECT_EQ(Count(target, 5), 16);
  EXPECT_EQ(Count(host::BackBuffer.bitmap, 5), 0);
  // Still the empty rectangle from SetUp, so nothing was marked for the window either.
  EXPECT_EQ(host::BackBuffer.dirty.width, 0);
}

}  // namespace
