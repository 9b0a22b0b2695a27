// The program from its start to the title screen, on the headless backend.
// Each test starts the program once and so runs in a process of its own.
#include <gtest/gtest.h>

#include "game/game.h"
#include "picture/picture.h"
#include "platform/headless/headless.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_reader.h"

namespace {

using screen_reader::ReadRow;

bool AllBlack(const host::Bitmap& b) {
  return std::all_of(b.pixels.begin(), b.pixels.end(), [](std::uint32_t p) { return p == 0; });
}

// True when the window shows `picture` with its top-left corner at (x, y),
// over the part of it inside the window and outside `hole`.
bool Shows(const host::Bitmap& shown, const host::Bitmap& picture, int x, int y,
           platform::Rect hole = {}) {
  for (int py = 0; py < picture.height; ++py) {
    for (int px = 0; px < picture.width; ++px) {
      const int wx = x + px, wy = y + py;
      if (wx >= shown.width || wy >= shown.height) continue;
      if (wx >= hole.x && wx < hole.x + hole.width && wy >= hole.y && wy < hole.y + hole.height) {
        continue;
      }
      if (shown.pixels[std::size_t(wy) * shown.width + wx] !=
          picture.pixels[std::size_t(py) * picture.width + px]) {
        return false;
      }
    }
  }
  return true;
}

TEST(StartUp, WindowIsBlackUntilTheGameDraws) {
  headless::Start(game::MainSequence);
  ASSERT_TRUE(headless::RunUntil(0));
  const headless::WindowState window = headless::Window();
  EXPECT_TRUE(window.shown);
  EXPECT_EQ(window.caption, "BASIC PROMPT");
  EXPECT_GE(window.paints, 1);
  EXPECT_TRUE(AllBlack(headless::WindowPixels()));
  EXPECT_EQ(picture::PictureTable, nullptr);  // slots come after the first paint
}

TEST(StartUp, ReachesTheTitleScreen) {
  headless::Start(game::MainSequence);
  ASSERT_TRUE(headless::RunUntilSleep(1));  // polling for Enter
  EXPECT_EQ(headless::Now(), 20);           // one 20 ms wait for the first paint

  const headless::WindowState window = headless::Window();
  EXPECT_EQ(window.caption, "MORVEX GLIMTOR");
  EXPECT_TRUE(window.fixedFrame);
  EXPECT_EQ(window.outer.x, 0);
  EXPECT_EQ(window.outer.y, 0);
  EXPECT_EQ(window.outer.width, 890);  // no settings file: the small window
  EXPECT_EQ(window.outer.height, 359);

  ASSERT_NE(picture::PictureTable, nullptr);
  for (int slot = 0; slot < picture::PictureCount; ++slot) {
    EXPECT_EQ(picture::PictureTable[slot].mirrorOn, 1) << slot;
  }
  const host::Bitmap shown = headless::WindowPixels();
  const host::Bitmap& device = *picture::PictureTable[picture::DeviceBody].bitmap;
  const host::Bitmap& panel = *picture::PictureTable[picture::LcdPanel].bitmap;
  EXPECT_TRUE(Shows(shown, device, 0, 0, {115, 78, panel.width, panel.height}));
  EXPECT_TRUE(Shows(shown, panel, 115, 78, {123, 86, 640, 128}));

  EXPECT_EQ(ReadRow(shown, 0), std::string(20, ' '));
  EXPECT_EQ(ReadRow(shown, 1), "     GLIMTOR        ");
  EXPECT_EQ(ReadRow(shown, 2), std::string(20, ' '));
  EXPECT_EQ(ReadRow(shown, 3), "  PUSH [Enter] KEY  ");

  // Covering and uncovering the window shows it all again.
  headless::CoverWindow();
  headless::ExposeWindow();
  ASSERT_TRUE(headless::RunFor(5));
  EXPECT_EQ(headless::WindowPixels().pixels, shown.pixels);
}

TEST(StartUp, EnterPassesTheTitle) {
  headless::Start(game::MainSequence);
  ASSERT_TRUE(headless::RunUntil(100));
  headless::TapKey(platform::KeyEnter);
  ASSERT_TRUE(headless::RunUntil(200));
  EXPECT_EQ(headless::PendingTaps(), 0);
  EXPECT_EQ(ReadRow(headless::WindowPixels(), 1), "     STAGE 1        ");
}

TEST(StartUp, EnterHeldBeforeTheTitlePassesItAtOnce) {
  headless::PressKey(platform::KeyEnter);
  headless::Start(game::MainSequence);
  ASSERT_TRUE(headless::RunUntil(500));
  const std::vector<headless::SleepRecord> sleeps = headless::Sleeps();
  ASSERT_GE(sleeps.size(), 2u);
  EXPECT_EQ(sleeps[0].ms, 20);
  EXPECT_EQ(sleeps[1].start, 20);  // no 1 ms poll: the banner's pause follows at once
  EXPECT_EQ(sleeps[1].ms, 1000);
}

TEST(StartUp, WithEveryPictureMissingReachesTheTitleOnBlack) {
  fixtures::TempDir empty;
  headless::Start(game::MainSequence);
  ASSERT_TRUE(headless::RunUntilSleep(1));
  EXPECT_TRUE(AllBlack(headless::WindowPixels()));
  for (int slot = 0; slot < picture::PictureCount; ++slot) {
    EXPECT_EQ(picture::PictureTable[slot].mirrorOn, 0) << slot;
    EXPECT_EQ(picture::PictureTable[slot].bitmap, nullptr) << slot;
  }
  EXPECT_EQ(headless::Window().caption, "MORVEX GLIMTOR");
}

TEST(StartUp, ClosingEndsTheProgramWithCodeZero) {
  for (const std::int64_t moment : {0, 20, 500}) {
    SCOPED_TRACE(moment);
    if (moment == 0) headless::Start(game::MainSequence);
    ASSERT_TRUE(headless::RunUntil(moment));
  }
  headless::CloseWindow();
  EXPECT_FALSE(headless::RunFor(10));
  EXPECT_TRUE(headless::Ended());
  EXPECT_EQ(headless::ExitCode(), 0);
  EXPECT_FALSE(headless::Window().created);
}

}  // namespace

// A screen whose size cannot be read gives no BackBuffer to draw into: the
// program says so and ends, as when no window can be made, instead of
// running behind a black window.
TEST(StartUp, UnreadableScreenSizeEndsWithAMessage) {
  headless::Options options;
  options.screenWidth = 0;
  options.screenHeight = 0;
  headless::Start(game::MainSequence, options);
  EXPECT_FALSE(headless::RunFor(1000));
  EXPECT_TRUE(headless::Ended());
  EXPECT_EQ(headless::ExitCode(), 1);
  EXPECT_FALSE(headless::Window().created);
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].text, "The game window could not be created.");
}
