// Fullscreen: F11 shows the game's 1x picture at the largest whole factor
// that fits the monitor, centred with black around it; F11 again or Esc gives
// the window back as it was. The game never sees either key, and pointer
// presses map through the factor and the offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game.h"
#include "io/io.h"
#include "platform/headless/headless.h"
#include "platform/headless/input.h"
#include "tests/support/game_folder.h"
#include "tests/support/routes.h"
#include "tests/support/screen_reader.h"
#include "tests/support/shown_picture.h"

namespace {

using game_folder::GameInFolder;
using game_folder::OnScreen;
using screen_reader::ReadRow;
using shown_picture::Crop;
using shown_picture::LitOutside;
using shown_picture::Unzoomed;

// A key as the window sees it from the keyboard: down, then up.
void Type(int key) {
  headless::PressKey(key);
  ASSERT_TRUE(headless::RunFor(1));
  headless::ReleaseKey(key);
  ASSERT_TRUE(headless::RunFor(1));
}

struct MonitorCase {
  const char* name;
  const char* settings;
  platform::Size monitor;
  int factor;
  int x, y;  // where the picture's top-left corner lies
};

void PrintTo(const MonitorCase& c, std::ostream* out) {
  *out << c.name;
}

// The small window's client area is 890 x 359 at 1x on headless, the large
// one's 1290 x 589.
const MonitorCase MonitorCases[] = {
    {"small_on_1920x1080", "0,0", {1920, 1080}, 2, 70, 181},
    {"small_on_1921x1081_rounds_down", "0,0", {1921, 1081}, 2, 70, 181},
    {"small_on_1366x768", "0,0", {1366, 768}, 1, 238, 204},
    {"small_on_3840x2160", "0,0", {3840, 2160}, 4, 140, 362},
    {"small_zoomed_2_on_3840x2160", "0,0,2", {3840, 2160}, 4, 140, 362},
    {"large_on_1920x1080", "1,0", {1920, 1080}, 1, 315, 245},
    {"large_on_2560x1440", "1,0", {2560, 1440}, 1, 635, 425},
    {"large_on_3840x2160", "1,0", {3840, 2160}, 2, 630, 491},
    {"large_zoomed_2_on_3840x2160", "1,0,2", {3840, 2160}, 2, 630, 491},
    // Narrower than the window: from the left edge, as the window shows it.
    {"large_on_1280x1024", "1,0", {1280, 1024}, 1, 0, 217},
};

class Fullscreen : public testing::TestWithParam<MonitorCase> {};

TEST_P(Fullscreen, ShowsThePictureAtTheLargestWholeFactorCentredAndGivesTheWindowBack) {
  const MonitorCase& c = GetParam();
  const std::string settings = c.settings;
  GameInFolder game(&settings, OnScreen(c.monitor.width, c.monitor.height));
  headless::SetMonitorSize(c.monitor.width, c.monitor.height);
  ASSERT_TRUE(headless::RunUntilSleep(1));  // the title
  const headless::WindowState window = headless::Window();
  const host::Bitmap before = headless::WindowPixels();
  const int zoom = window.outer.width / (settings[0] == '1' ? 1290 : 890);
  const host::Bitmap picture = Unzoomed(before, zoom);
  ASSERT_GT(picture.width, 0);

  Type(platform::KeyF11);
  ASSERT_TRUE(headless::IsFullscreen());
  const host::Bitmap shown = headless::WindowPixels();
  ASSERT_EQ(shown.width, c.monitor.width);
  ASSERT_EQ(shown.height, c.monitor.height);
  // The part of the picture that fits, as exact blocks, and black around.
  const int width = std::min(picture.width * c.factor, c.monitor.width - c.x);
  const int height = std::min(picture.height * c.factor, c.monitor.height - c.y);
  const platform::Rect place{c.x, c.y, width - width % c.factor, height - height % c.factor};
  const host::Bitmap one = Unzoomed(Crop(shown, place), c.factor);
  ASSERT_GT(one.width, 0) << "not exact blocks of " << c.factor << " at " << c.x << "," << c.y;
  EXPECT_TRUE(one.pixels == Crop(picture, {0, 0, one.width, one.height}).pixels);
  EXPECT_EQ(LitOutside(shown, place), 0);
  EXPECT_EQ(ReadRow(one, 1), "     GLIMTOR        ");

  Type(platform::KeyF11);
  EXPECT_FALSE(headless::IsFullscreen());
  EXPECT_EQ(headless::Window().outer.x, window.outer.x);
  EXPECT_EQ(headless::Window().outer.y, window.outer.y);
  EXPECT_EQ(headless::Window().outer.width, window.outer.width);
  EXPECT_EQ(headless::Window().outer.height, window.outer.height);
  EXPECT_TRUE(headless::WindowPixels().pixels == before.pixels) << "not as it was";
}

INSTANTIATE_TEST_SUITE_P(Monitors, Fullscreen, testing::ValuesIn(MonitorCases),
                         [](const testing::TestParamInfo<MonitorCase>& info) {
                           return std::string(info.param.name);
                         });

// In a stage, neither F11 nor Esc is a key of the game: no beep, no move, and
// what the game draws meanwhile shows at the fullscreen factor. Esc in a
// window does nothing.
TEST(Fullscreen, TheGameNeverSeesTheKeysAndGoesOnDrawing) {
  const std::string settings = "0,0";
  GameInFolder game(&settings, OnScreen(1920, 1080));
  ASSERT_TRUE(headless::RunUntilSleep(1));
  headless::TapKey(platform::KeyEnter);
  ASSERT_TRUE(headless::RunUntilSleep(1000));  // the stage banner
  ASSERT_TRUE(headless::RunUntilSleep(5));     // the stage, waiting for a key
  const std::size_t sounds = headless::Sleeps().size();
  const double x = game::Game.X, y = game::Game.Y, r = game::Game.R;
  const host::Bitmap inWindow = headless::WindowPixels();

  Type(platform::KeyEscape);
  EXPECT_FALSE(headless::IsFullscreen());
  Type(platform::KeyF11);
  ASSERT_TRUE(headless::IsFullscreen());
  ASSERT_TRUE(headless::RunFor(500));
  // 890 x 359 at 2x on 1920 x 1080, at (70, 181).
  const platform::Rect place{70, 181, 1780, 718};
  host::Bitmap one = Unzoomed(Crop(headless::WindowPixels(), place), 2);
  ASSERT_GT(one.width, 0);
  EXPECT_TRUE(one.pixels == inWindow.pixels);

  EXPECT_EQ(game::Game.X, x);
  EXPECT_EQ(game::Game.Y, y);
  EXPECT_EQ(game::Game.R, r);

  // The first key of a shortest route, while fullscreen: drawn there.
  const routes::Key first = routes::ShortestKeys(1).front();
  headless::TapKey(first.vk);
  ASSERT_TRUE(headless::RunFor(1000));
  one = Unzoomed(Crop(headless::WindowPixels(), place), 2);
  ASSERT_GT(one.width, 0);
  EXPECT_EQ(LitOutside(headless::WindowPixels(), place), 0);
  EXPECT_EQ(screen_reader::ReadDot(one, first.at.x + 67, 32 - first.at.y), 1) << "the map dot";

  Type(platform::KeyEscape);
  EXPECT_FALSE(headless::IsFullscreen());
  ASSERT_TRUE(headless::RunFor(500));
  const host::Bitmap window = headless::WindowPixels();
  EXPECT_EQ(window.width, 890);
  EXPECT_TRUE(one.pixels == Crop(window, {0, 0, 890, 359}).pixels);

  // Only the route's key beeped; the window's keys moved nothing.
  int beeps = 0;
  const std::vector<headless::SleepRecord> sleeps = headless::Sleeps();
  for (std::size_t i = sounds; i < sleeps.size(); ++i) beeps += sleeps[i].ms == 120;
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(game::Game.X, first.at.x);
  EXPECT_EQ(game::Game.Y, first.at.y);
}

// Pointer presses in fullscreen land on the keys through the factor and the
// offset; the black border around the picture holds no key.
TEST(Fullscreen, PointerPressesMapThroughTheFactorAndTheOffset) {
  const std::string settings = "1,0";
  GameInFolder game(&settings, OnScreen(3840, 2160));
  ASSERT_TRUE(headless::RunUntilSleep(1));
  Type(platform::KeyF11);
  ASSERT_TRUE(headless::IsFullscreen());
  const shown_picture::Cap eight =
      shown_picture::FindCap(shown_picture::ReadCaps("res/keys.txt"), "8");
  ASSERT_GT(eight.rect.width, 0);
  // 1290 x 589 at 2x on 3840 x 2160, at (630, 491).
  struct Press {
    const char* what;
    int x, y;
    bool holds;
  };
  const Press presses[] = {
      {"8 through the offset", 630 + 2 * eight.CentreX(), 491 + 2 * eight.CentreY(), true},
      {"8's top-left pixel", 630 + 2 * eight.rect.x, 491 + 2 * eight.rect.y, true},
      {"one pixel left of it", 630 + 2 * eight.rect.x - 1, 491 + 2 * eight.CentreY(), false},
      {"where 8 lies without the offset", 2 * eight.CentreX(), 2 * eight.CentreY(), false},
      {"where 8 lies at 1x", eight.CentreX(), eight.CentreY(), false},
      {"the black border", 10, 10, false},
  };
  for (const Press& p : presses) {
    headless::PointerDown(1, p.x, p.y);
    ASSERT_TRUE(headless::RunFor(1));
    EXPECT_EQ(io::KeyIsDown(platform::KeyDigit0 + 8), p.holds) << p.what;
    headless::PointerUp(1, p.x, p.y);
    ASSERT_TRUE(headless::RunFor(1));
  }
}

}  // namespace
