// Whole games on the headless backend, played by keys on the virtual clock
// and read back from the window as a player sees it. No settings file lies in
// the build folder, so sound is off and every beep is a 120 ms pause.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "game/game.h"
#include "platform/headless/headless.h"
#include "tests/support/routes.h"
#include "tests/support/screen_reader.h"

namespace {

using routes::Cell;
using routes::Key;
using routes::Keys;
using routes::Route;
using screen_reader::ReadCodes;
using screen_reader::ReadDot;
using screen_reader::ReadRow;

constexpr int Beep = 120;
constexpr int Pause = 1000;
constexpr int IdlePoll = 5;
constexpr int SlideFrame = 40;

// The map dot of cell c.
bool MapDotLit(const host::Bitmap& shown, Cell c) {
  return ReadDot(shown, c.x + 67, 32 - c.y) == 1;
}

// The view area (columns 0-7 of rows 0-3) as codes.
std::vector<std::vector<int>> View(const host::Bitmap& shown) {
  std::vector<std::vector<int>> rows;
  for (int r = 0; r < 4; ++r) rows.push_back(ReadCodes(shown, r, 0, 7));
  return rows;
}

std::vector<int> Repeat(int code, int count) {
  return std::vector<int>(std::size_t(count), code);
}
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The frame, the divider and the player marker that every stage shows.
void ExpectFrameAndMarker(const host::Bitmap& shown) {
  for (int y = 0; y <= 31; ++y) EXPECT_EQ(ReadDot(shown, 64, y), 1) << "divider " << y;
  for (int i = 68; i <= 79; ++i) {
    EXPECT_EQ(ReadDot(shown, i, 20), 1) << "map frame top " << i;
    EXPECT_EQ(ReadDot(shown, i, 31), 1) << "map frame bottom " << i;
    EXPECT_EQ(ReadDot(shown, 68, i - 48), 1) << "map frame left " << i;
    EXPECT_EQ(ReadDot(shown, 79, i - 48), 1) << "map frame right " << i;
  }
  for (const Cell d : {Cell{28, 29}, Cell{29, 28}, Cell{30, 27}, Cell{31, 26}, Cell{32, 26},
                       Cell{33, 27}, Cell{34, 28}, Cell{35, 29}}) {
    EXPECT_EQ(ReadDot(shown, d.x, d.y), 1) << "marker " << d.x << "," << d.y;
  }
}

// Checks the eight frames of a turning slide against the pictures before and
// after it: the new picture enters from the left on a left turn, from the
// right on a right turn, one column a frame. Rows 0-2 only: row 3 holds the
// turn marker in the frames and the player marker's dots otherwise.
void ExpectSlide(bool left, const std::vector<std::vector<int>> (&frames)[8],
                 const std::vector<std::vector<int>>& before,
                 const std::vector<std::vector<int>>& after) {
  for (int f = 0; f < 8; ++f) {
    for (int r = 0; r < 3; ++r) {
      const std::vector<int> joined = left ? Join(after[r], before[r]) : Join(before[r], after[r]);
      const int i = left ? 7 - f : f;
      const std::vector<int> want(joined.begin() + i, joined.begin() + i + 8);
      EXPECT_EQ(frames[f][r], want) << (left ? "left" : "right") << " frame " << f << " row " << r;
    }
  }
}

// Plays `keys` by taps, stopping at every beep to check the map dot, and at
// the first turn each way to check the eight frames of its slide.
void Walk(const std::vector<Key>& keys, Cell from, bool checkSlides) {
  for (const Key& k : keys) headless::TapKey(k.vk);
  Cell at = from;
  bool slideSeen[2] = {!checkSlides, !checkSlides};
  bool atBeep = false;
  for (const Key& k : keys) {
    if (!atBeep) {
      ASSERT_TRUE(headless::RunUntilSleep(Beep));  // the key's beep: the view before it
    }
    atBeep = false;
    const host::Bitmap before = headless::WindowPixels();
    EXPECT_TRUE(MapDotLit(before, at)) << at.x << "," << at.y;
    const bool left = k.vk == platform::KeyDigit0 + 4;
    if ((left || k.vk == platform::KeyDigit0 + 6) && !slideSeen[left]) {
      slideSeen[left] = true;
      std::vector<std::vector<int>> frames[8];
      for (auto& frame : frames) {
        ASSERT_TRUE(headless::RunUntilSleep(SlideFrame));
        const host::Bitmap shown = headless::WindowPixels();
        frame = View(shown);
        EXPECT_EQ(ReadRow(shown, 3, 3, 4), left ? "< " : " >");
      }
      // The next key is always a step, whose beep shows the final picture.
      ASSERT_TRUE(headless::RunUntilSleep(Beep));
      const host::Bitmap after = headless::WindowPixels();
      ExpectSlide(left, frames, View(before), View(after));
      ExpectFrameAndMarker(after);  // the final picture overwrote the turn marker
      atBeep = true;
    }
    at = k.at;
  }
}

TEST(WholeGame, ThreeStagesScoredAndANewGameBegins) {
  headless::Start(game::MainSequence);
  ASSERT_TRUE(headless::RunUntilSleep(1));  // the title
  const Cell start{2, 2}, up{0, 1};

  // ---- Stage 1 along a shortest route, every key pressed as soon as the
  // game polls: no idle poll at all.
  headless::TapKey(platform::KeyEnter);
  ASSERT_TRUE(headless::RunUntilSleep(Pause));
  host::Bitmap shown = headless::WindowPixels();
  EXPECT_EQ(ReadRow(shown, 0), std::string(20, ' '));
  EXPECT_EQ(ReadRow(shown, 1), "     STAGE 1        ");
  EXPECT_EQ(ReadRow(shown, 2), "     START          ");
  EXPECT_EQ(ReadRow(shown, 3), std::string(20, ' '));

  const std::vector<Key> keys1 = Keys(start, up, Route(1, start));
  headless::TapKey(keys1.front().vk);
  ASSERT_TRUE(headless::RunUntilSleep(Beep));  // the first key's beep
  shown = headless::WindowPixels();
  const std::vector<std::vector<int>> stage1Start = {
      Join({135}, Repeat(254, 7)), Join({135}, Repeat(254, 7)),
      Join(Join({135}, Repeat(254, 6)), {32}), Join({231, 32, 32}, {-1, -1, 32, 32, 32})};
  EXPECT_EQ(View(shown), stage1Start);
  EXPECT_TRUE(MapDotLit(shown, start));
  EXPECT_EQ(ReadDot(shown, 69, 30), 1);
  ExpectFrameAndMarker(shown);
  EXPECT_EQ(ReadRow(shown, 0, 9, 19), std::string(11, ' '));

  Walk(std::vector<Key>(keys1.begin() + 1, keys1.end()), keys1.front().at, true);
  ASSERT_TRUE(headless::RunUntilSleep(Pause));
  shown = headless::WindowPixels();
  EXPECT_EQ(ReadRow(shown, 0, 9, 13), "GOAL!");
  EXPECT_EQ(ReadRow(shown, 1, 9, 13), "SCORE");
  EXPECT_EQ(ReadRow(shown, 2, 11, 14), "100 ");
  EXPECT_TRUE(MapDotLit(shown, Cell{11, 11}));
  EXPECT_EQ(ReadDot(shown, 78, 21), 1);
  EXPECT_EQ(game::Game.StageScores[0], 100);

  // ---- Stage 2: a bump into the wall ahead, then exactly 200 idle polls.
  ASSERT_TRUE(headless::RunUntilSleep(Pause));
  EXPECT_EQ(ReadRow(headless::WindowPixels(), 1), "     STAGE 2        ");
  ASSERT_TRUE(headless::RunUntilSleep(IdlePoll));  // idle poll 1
  const host::Bitmap beforeBump = headless::WindowPixels();
  const std::int64_t bumpAt = headless::Now();
  headless::TapKey(platform::KeyDigit0 + 8);
  ASSERT_TRUE(headless::RunUntilSleep(IdlePoll));                 // idle poll 2, after the bump
  EXPECT_EQ(headless::Now(), bumpAt + IdlePoll + 2 * Beep);       // beeps of both kinds
  EXPECT_EQ(headless::WindowPixels().pixels, beforeBump.pixels);  // a bump redraws nothing
  EXPECT_EQ(game::Game.S1, 1);
  ASSERT_TRUE(headless::RunFor(IdlePoll * 198));  // polls 2-199 done, poll 200 under way
  const std::vector<Key> keys2 = Keys(start, up, Route(2, start));
  Walk(keys2, start, false);
  ASSERT_TRUE(headless::RunUntilSleep(Pause));
  EXPECT_EQ(game::Game.S2, 100);
  EXPECT_EQ(ReadRow(headless::WindowPixels(), 2, 11, 14), "96.1");  // 34 / 35 x 100 - 1

  // ---- Stage 3: 8 held down walks two cells, one idle poll before it.
  ASSERT_TRUE(headless::RunUntilSleep(Pause));
  EXPECT_EQ(ReadRow(headless::WindowPixels(), 1), "     STAGE 3        ");
  ASSERT_TRUE(headless::RunUntilSleep(IdlePoll));
  shown = headless::WindowPixels();
  const std::vector<std::vector<int>> stage3Start = {{135, 135, 135, 231, 230, 254, 135, 135},
                                                     {135, 135, 231, 32, 32, 32, 135, 135},
                                                     {135, 231, 32, 32, 32, 32, 230, 135},
                                                     {231, 32, 32, -1, -1, 32, 32, 230}};
  EXPECT_EQ(View(shown), stage3Start);
  const std::int64_t held = headless::Now();
  headless::PressKey(platform::KeyDigit0 + 8);
  ASSERT_TRUE(headless::RunUntil(held + IdlePoll + 2 * Beep - 10));  // in the second step's beep
  headless::ReleaseKey(platform::KeyDigit0 + 8);
  shown = headless::WindowPixels();
  EXPECT_TRUE(MapDotLit(shown, Cell{2, 3}));  // the second step is drawn after its beep
  EXPECT_EQ(ReadDot(shown, 69, 30), 0);
  const Cell afterHold{2, 4};
  Walk(Keys(afterHold, up, Route(3, afterHold)), afterHold, false);
  ASSERT_TRUE(headless::RunUntilSleep(Pause));
  EXPECT_EQ(game::Game.S1, 28);
  EXPECT_EQ(game::Game.S2, 0.5);
  EXPECT_EQ(ReadRow(headless::WindowPixels(), 2, 11, 14), "99.9");

  // ---- Game over: the average, then Enter starts stage 1 again.
  ASSERT_TRUE(headless::RunUntilSleep(Pause));
  shown = headless::WindowPixels();
  EXPECT_EQ(ReadRow(shown, 0), "     GAME OVER      ");
  EXPECT_EQ(ReadRow(shown, 1), std::string(20, ' '));
  EXPECT_EQ(ReadRow(shown, 2), "   AVERAGE SCORE    ");
  EXPECT_EQ(ReadRow(shown, 3), "        98.6        ");
  ASSERT_TRUE(headless::RunUntilSleep(1));  // waiting for Enter; no stage is read
  EXPECT_EQ(game::DataList.readPosition, 45);
  ASSERT_TRUE(headless::RunFor(3000));
  EXPECT_EQ(game::DataList.readPosition, 45);

  headless::TapKey(platform::KeyEnter);
  ASSERT_TRUE(headless::RunUntilSleep(Pause));
  EXPECT_EQ(ReadRow(headless::WindowPixels(), 1), "     STAGE 1        ");
  EXPECT_EQ(game::DataList.readPosition, 15);
  EXPECT_EQ(game::Game.StageScores[0], 100);  // kept until stage 1 ends again
  EXPECT_EQ(game::Game.S1, 0);
  ASSERT_TRUE(headless::RunUntilSleep(IdlePoll));
  EXPECT_EQ(View(headless::WindowPixels()), stage1Start);

  headless::CloseWindow();
  EXPECT_FALSE(headless::RunFor(10));
  EXPECT_EQ(headless::ExitCode(), 0);
}

}  // namespace
