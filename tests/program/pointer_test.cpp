// The device's keys under a mouse button or a finger, through the real key
// map and the window thread: which key a press holds at 1x and 3x, how long
// it holds it, and a whole stage played by pointer alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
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
using shown_picture::Cap;
using shown_picture::FindCap;
using shown_picture::ReadCaps;

// Every key the game's polls see down now.
std::set<int> KeysDown() {
  std::set<int> down;
  for (int key = 1; key < 256; ++key) {
    if (io::KeyIsDown(key)) down.insert(key);
  }
  return down;
}

// The key a cap's name stands for, as a player reads the cap; 0 for caps of
// keys the game never asks for.
int KeyOfName(const std::string& name) {
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return 48 + (name[0] - '0');
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return 65 + (name[0] - 'A');
  if (name == "ENTER") return platform::KeyEnter;
  if (name == "UP") return platform::KeyUp;
  if (name == "DOWN") return platform::KeyDown;
  if (name == "LEFT") return platform::KeyLeft;
  if (name == "RIGHT") return platform::KeyRight;
  return 0;
}

// A pointer pressed at client pixel (x, y) and what the polls see meanwhile;
// released again afterwards.
std::set<int> HeldByPressAt(int x, int y) {
  headless::PointerDown(1, x, y);
  EXPECT_TRUE(headless::RunFor(1));
  const std::set<int> held = KeysDown();
  headless::PointerUp(1, x, y);
  EXPECT_TRUE(headless::RunFor(1));
  return held;
}

class CapsAtZoom : public testing::TestWithParam<int> {};

// At the title (where no key but Enter does anything), each cap pressed at
// its centre and at its corner pixels holds exactly its key; just outside
// its left and right edges it does not. Enter comes last and starts the game.
TEST_P(CapsAtZoom, EveryCapHoldsItsKeyFromEdgeToEdge) {
  const int z = GetParam();
  const std::string settings = "1,0," + std::to_string(z);
  GameInFolder game(&settings, OnScreen(4000, 2000));
  ASSERT_TRUE(headless::RunUntilSleep(1));
  ASSERT_EQ(headless::WindowPixels().width, 1290 * z);

  std::vector<Cap> caps = ReadCaps("res/keys.txt");
  std::set<std::string> named;
  for (const Cap& cap : caps) named.insert(cap.name);
  for (const char* name : {"8", "4", "6", "2", "ENTER", "UP", "DOWN", "LEFT", "RIGHT", "SHIFT"}) {
    EXPECT_EQ(named.count(name), 1u) << "no cap " << name;
  }
  // Enter last: it starts the game.
  std::stable_partition(caps.begin(), caps.end(), [](const Cap& c) { return c.name != "ENTER"; });

  for (const Cap& cap : caps) {
    SCOPED_TRACE(cap.name);
    const int key = KeyOfName(cap.name);
    const std::set<int> expected = key ? std::set<int>{key} : std::set<int>{};
    const platform::Rect r{cap.rect.x * z, cap.rect.y * z, cap.rect.width * z, cap.rect.height * z};
    EXPECT_EQ(HeldByPressAt(r.x + r.width / 2, r.y + r.height / 2), expected) << "centre";
    EXPECT_EQ(HeldByPressAt(r.x, r.y), expected) << "top-left pixel";
    EXPECT_EQ(HeldByPressAt(r.x + r.width - 1, r.y + r.height - 1), expected)
        << "bottom-right pixel";
    if (key != 0) {
      EXPECT_EQ(HeldByPressAt(r.x - 1, r.y + r.height / 2).count(key), 0u) << "left of it";
      EXPECT_EQ(HeldByPressAt(r.x + r.width, r.y + r.height / 2).count(key), 0u) << "right of it";
    }
  }
  // The ENTER cap started the game: its banner shows for a second.
  EXPECT_EQ(ReadRow(shown_picture::Unzoomed(headless::WindowPixels(), z), 1),
            "     STAGE 1        ");
}

INSTANTIATE_TEST_SUITE_P(Zoom, CapsAtZoom, testing::Values(1, 3),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "x";
                         });

// One step of a pointer script and the keys held after it.
struct Step {
  const char* what;
  enum { Down, Move, Up, Cancel, LoseFocus } action;
  int pointer;
  const char* cap;  // the cap whose centre it is at, or null for (x, y)
  int x, y;         // with a cap: an offset from its centre, in 1x pixels
  std::set<int> held;
};

// A press holds its key until its pointer goes up, is cancelled or leaves
// the cap, whatever other pointers do; the focus going lets everything go.
// At 2x, so that positions are divided by the zoom.
TEST(PointerRule, APressHoldsItsKeyUntilThePointerLetsGo) {
  const int z = 2;
  const std::string settings = "1,0,2";
  GameInFolder game(&settings, OnScreen(4000, 2000));
  ASSERT_TRUE(headless::RunUntilSleep(1));
  const std::vector<Cap> caps = ReadCaps("res/keys.txt");
  const int eight = platform::KeyDigit0 + 8, four = platform::KeyDigit0 + 4,
            six = platform::KeyDigit0 + 6, two = platform::KeyDigit0 + 2;
  const Cap eightCap = FindCap(caps, "8");

  const Step steps[] = {
      {"press 8", Step::Down, 1, "8", 0, 0, {eight}},
      {"move within the cap", Step::Move, 1, "8", 20, 10, {eight}},
      {"drag off the cap", Step::Move, 1, "8", eightCap.rect.width, 0, {}},
      {"drag back onto it", Step::Move, 1, "8", 0, 0, {}},
      {"let go", Step::Up, 1, "8", 0, 0, {}},
      {"press 4", Step::Down, 1, "4", 0, 0, {four}},
      {"a second pointer presses 6", Step::Down, 2, "6", 0, 0, {four, six}},
      {"the first lets go outside the window", Step::Up, 1, nullptr, -30, -40, {six}},
      {"the second is dragged out of the window", Step::Move, 2, nullptr, 1290 * z + 5, 300, {}},
      {"it lets go there", Step::Up, 2, nullptr, 1290 * z + 5, 300, {}},
      {"press outside every cap (the screen)", Step::Down, 3, nullptr, 300, 200, {}},
      {"let go", Step::Up, 3, nullptr, 300, 200, {}},
      {"press 2", Step::Down, 4, "2", 0, 0, {two}},
      {"the system cancels it", Step::Cancel, 4, nullptr, 0, 0, {}},
      {"two pointers on 8", Step::Down, 5, "8", -10, 0, {eight}},
      {"...", Step::Down, 6, "8", 10, 0, {eight}},
      {"one lets go: the other still holds it", Step::Up, 5, "8", -10, 0, {eight}},
      {"the other lets go", Step::Up, 6, "8", 10, 0, {}},
      {"press UP", Step::Down, 7, "UP", 0, 0, {platform::KeyUp}},
      {"and 6", Step::Down, 8, "6", 0, 0, {platform::KeyUp, six}},
      {"the window loses the focus", Step::LoseFocus, 0, nullptr, 0, 0, {}},
      {"a release after it changes nothing", Step::Up, 7, "UP", 0, 0, {}},
  };
  for (const Step& s : steps) {
    int x = s.x, y = s.y;
    if (s.cap != nullptr) {
      const Cap cap = FindCap(caps, s.cap);
      ASSERT_GT(cap.rect.width, 0) << s.cap;
      x = (cap.CentreX() + s.x) * z;
      y = (cap.CentreY() + s.y) * z;
    }
    switch (s.action) {
      case Step::Down:
        headless::PointerDown(s.pointer, x, y);
        break;
      case Step::Move:
        headless::PointerMove(s.pointer, x, y);
        break;
      case Step::Up:
        headless::PointerUp(s.pointer, x, y);
        break;
      case Step::Cancel:
        headless::PointerCancel(s.pointer);
        break;
      case Step::LoseFocus:
        headless::LoseFocus();
        break;
    }
    ASSERT_TRUE(headless::RunFor(1));
    EXPECT_EQ(KeysDown(), s.held) << s.what;
  }
  headless::GainFocus();
}

// Stage 1 along a shortest route with nothing but taps on the drawn keys, at
// 2x: Enter at the title, then each key of the route, let go as its beep
// starts. The stage ends with the full score, as by the keyboard.
TEST(PointerPlay, AWholeStageByTapsOnTheDrawnKeys) {
  const int z = 2;
  const std::string settings = "1,0,2";
  GameInFolder game(&settings, OnScreen(4000, 2000));
  ASSERT_TRUE(headless::RunUntilSleep(1));
  const std::vector<Cap> caps = ReadCaps("res/keys.txt");
  const auto tap = [&](const std::string& name, int waitForSleep) {
    const Cap cap = FindCap(caps, name);
    ASSERT_GT(cap.rect.width, 0) << name;
    headless::PointerDown(1, cap.CentreX() * z, cap.CentreY() * z);
    ASSERT_TRUE(headless::RunUntilSleep(waitForSleep)) << name;
    headless::PointerUp(1, cap.CentreX() * z, cap.CentreY() * z);
  };

  tap("ENTER", 1000);  // the stage banner
  EXPECT_EQ(ReadRow(shown_picture::Unzoomed(headless::WindowPixels(), z), 1),
            "     STAGE 1        ");
  for (const routes::Key& k : routes::ShortestKeys(1)) {
    tap(std::string(1, char(k.vk)), 120);  // the key's beep
    if (testing::Test::HasFatalFailure()) return;
  }
  ASSERT_TRUE(headless::RunUntilSleep(1000));
  const host::Bitmap shown = shown_picture::Unzoomed(headless::WindowPixels(), z);
  EXPECT_EQ(ReadRow(shown, 0, 9, 13), "GOAL!");
  EXPECT_EQ(ReadRow(shown, 2, 11, 14), "100 ");
  EXPECT_EQ(game::Game.StageScores[0], 100);
}

}  // namespace
