// The zoom of the settings file's third field: the window the program asks
// for, and what it shows: every pixel of the game's own 1x picture as an
// exact block of zoom x zoom pixels, after an expose too.
#include <gtest/gtest.h>

#include <string>

#include "game/game.h"
#include "host/host.h"
#include "platform/headless/headless.h"
#include "tests/support/game_folder.h"
#include "tests/support/screen_reader.h"
#include "tests/support/shown_picture.h"

namespace {

using game_folder::GameInFolder;
using game_folder::OnScreen;
using shown_picture::Unzoomed;

struct ZoomCase {
  const char* name;
  const char* settings;  // null: no settings file
  platform::Size screen;
  int zoom;  // the zoom the window gets
  int preset = 0;
};

void PrintTo(const ZoomCase& c, std::ostream* out) {
  *out << c.name;
}

constexpr platform::Size Large{3840, 2160};
constexpr platform::Size Small{1920, 1080};

const ZoomCase ZoomCases[] = {
    {"no_file", nullptr, Large, 1},
    {"no_third_field", "0,0", Large, 1},
    {"two", "0,0,2", Large, 2},
    {"three_point_nine", "0,0,3.9", Large, 3},
    {"one", "0,0,1", Large, 1},
    {"zero", "0,0,0", Large, 1},
    {"minus_two", "0,0,-2", Large, 1},
    {"word", "0,0,abc", Large, 1},
    {"quoted", "0,0,\"2\"", Large, 1},
    // As large as fits: 2 x 890 x 359 fits 1920 x 1080, 3x would not.
    {"ninety_nine_on_a_small_screen", "0,0,99", Small, 2},
    {"large_window_as_large_as_fits", "1,0,99", Large, 2, 1},
    {"three_on_lines_of_their_own", "0\r\n1\r\n3\r\n", Large, 3},
};

class Zoom : public testing::TestWithParam<ZoomCase> {};

TEST_P(Zoom, WindowIsThePresetTimesTheZoomAndShowsExactBlocks) {
  const ZoomCase& c = GetParam();
  const std::string settings = c.settings ? c.settings : "";
  GameInFolder game(c.settings ? &settings : nullptr, OnScreen(c.screen.width, c.screen.height));
  ASSERT_TRUE(headless::RunUntilSleep(1));  // the title, waiting for Enter

  const platform::Size preset = host::PresetOuterSize(c.preset);
  const headless::WindowState window = headless::Window();
  EXPECT_EQ(window.outer.x, 0);
  EXPECT_EQ(window.outer.y, 0);
  EXPECT_EQ(window.outer.width, preset.width * c.zoom);
  EXPECT_EQ(window.outer.height, preset.height * c.zoom);

  const host::Bitmap shown = headless::WindowPixels();
  const host::Bitmap one = Unzoomed(shown, c.zoom);
  ASSERT_GT(one.width, 0) << "a pixel is not an exact block of " << c.zoom;
  EXPECT_EQ(screen_reader::ReadRow(one, 1), "     GLIMTOR        ");
  EXPECT_EQ(screen_reader::ReadRow(one, 3), "  PUSH [Enter] KEY  ");
}

INSTANTIATE_TEST_SUITE_P(SettingsField, Zoom, testing::ValuesIn(ZoomCases),
                         [](const testing::TestParamInfo<ZoomCase>& info) {
                           return std::string(info.param.name);
                         });

// At 3x a lit dot of the title is a 12 x 12 block: the 4 x 4 dot picture
// with each pixel tripled. After the window was covered and uncovered it
// shows exactly the same pixels, up to its right and bottom edges.
TEST(Zoom, LitDotIsTheDotPictureTripledAndSurvivesAnExpose) {
  const std::string settings = "0,0,3";
  GameInFolder game(&settings, OnScreen(Large.width, Large.height));
  ASSERT_TRUE(headless::RunUntilSleep(1));
  const host::Bitmap shown = headless::WindowPixels();
  const host::Bitmap one = Unzoomed(shown, 3);
  ASSERT_GT(one.width, 0);

  // The first lit dot of the title's row of cells.
  int dotX = -1, dotY = -1;
  for (int y = 8; y < 16 && dotX < 0; ++y) {
    for (int x = 0; x < 160 && dotX < 0; ++x) {
      if (screen_reader::ReadDot(one, x, y) == 1) dotX = x, dotY = y;
    }
  }
  ASSERT_GE(dotX, 0) << "no lit dot in the title";
  const host::Bitmap& dot = *screen_reader::Glyph(1);
  ASSERT_EQ(dot.width, 4);
  const int left = 3 * (screen::ScreenLeft + screen::DotPitch * dotX);
  const int top = 3 * (screen::ScreenTop + screen::DotPitch * dotY);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      ASSERT_EQ(shown.pixels[std::size_t(top + y) * shown.width + left + x],
                dot.pixels[std::size_t(y / 3) * dot.width + x / 3])
          << "pixel " << x << "," << y << " of the dot";
    }
  }

  headless::CoverWindow();
  ASSERT_TRUE(headless::RunFor(10));
  headless::ExposeWindow();
  ASSERT_TRUE(headless::RunFor(10));
  const host::Bitmap again = headless::WindowPixels();
  ASSERT_EQ(again.width, shown.width);
  ASSERT_EQ(again.height, shown.height);
  EXPECT_TRUE(again.pixels == shown.pixels);
}

}  // namespace
