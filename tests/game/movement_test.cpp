// NextMove on the headless backend: the facing table (every turn from every
// facing), steps forward and back, bumps into walls, and idle keys. The keys
// are tapped on the virtual clock; beeps are told apart by their sound file.
//
// One program runs per process, so the whole table is played by one game
// thread: it sets up each case, calls NextMove as the stage loop would and
// records what it left behind.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "game/game.h"
#include "io/io.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

struct Facing {
  double TurnIndex;
  const char* KeyDirections;
  double R;
};
const Facing LargerY{1, "2468", 3};
const Facing SmallerX{5, "6284", -1};
const Facing SmallerY{9, "8642", -3};
const Facing LargerX{13, "4826", 1};

constexpr int Key(char c) {
  return c == '\r' ? int{platform::KeyEnter} : int{c};
}

struct MoveCase {
  const char* name;
  int stage;  // 1-3: that stage's maze; 0: an open floor inside the border
  double x, y;
  Facing facing;
  std::string keys;  // tapped one after the other; '\r' is Enter
  int returns;       // how often NextMove returns on these keys
  // After the last return:
  double X, Y;
  Facing after;
  const char* TurnMarker;
  double K2, S1, S2;
  const char* beeps;  // the kinds in order
};

const std::vector<MoveCase>& Cases() {
  static const std::vector<MoveCase> cases = {
      // Quarter turns on the spot, two from each facing.
      {"LeftFromLargerY", 0, 5, 5, LargerY, "4", 1, 5, 5, SmallerX, "< ", 4, 0, 0, "0"},
      {"RightFromLargerY", 0, 5, 5, LargerY, "6", 1, 5, 5, LargerX, " >", 6, 0, 0, "0"},
      {"LeftFromSmallerX", 0, 5, 5, SmallerX, "4", 1, 5, 5, SmallerY, "< ", 4, 0, 0, "0"},
      {"RightFromSmallerX", 0, 5, 5, SmallerX, "6", 1, 5, 5, LargerY, " >", 6, 0, 0, "0"},
      {"LeftFromSmallerY", 0, 5, 5, SmallerY, "4", 1, 5, 5, LargerX, "< ", 4, 0, 0, "0"},
      {"RightFromSmallerY", 0, 5, 5, SmallerY, "6", 1, 5, 5, SmallerX, " >", 6, 0, 0, "0"},
      {"LeftFromLargerX", 0, 5, 5, LargerX, "4", 1, 5, 5, LargerY, "< ", 4, 0, 0, "0"},
      {"RightFromLargerX", 0, 5, 5, LargerX, "6", 1, 5, 5, SmallerY, " >", 6, 0, 0, "0"},
      {"FourLeftTurns", 0, 5, 5, LargerY, "4444", 4, 5, 5, LargerY, "< ", 4, 0, 0, "0000"},
      {"FourRightTurns", 0, 5, 5, LargerY, "6666", 4, 5, 5, LargerY, " >", 6, 0, 0, "0000"},
      // Steps into open cells keep the facing.
      {"ForwardFacingLargerY", 0, 5, 5, LargerY, "8", 1, 5, 6, LargerY, "", 8, 1, 0, "0"},
      {"ForwardFacingSmallerX", 0, 5, 5, SmallerX, "8", 1, 4, 5, SmallerX, "", 8, 1, 0, "0"},
      {"ForwardFacingSmallerY", 0, 5, 5, SmallerY, "8", 1, 5, 4, SmallerY, "", 8, 1, 0, "0"},
      {"ForwardFacingLargerX", 0, 5, 5, LargerX, "8", 1, 6, 5, LargerX, "", 8, 1, 0, "0"},
      {"BackFacingLargerY", 0, 5, 5, LargerY, "2", 1, 5, 4, LargerY, "", 2, 1, 0, "0"},
      {"BackFacingSmallerX", 0, 5, 5, SmallerX, "2", 1, 6, 5, SmallerX, "", 2, 1, 0, "0"},
      {"BackFacingSmallerY", 0, 5, 5, SmallerY, "2", 1, 5, 6, SmallerY, "", 2, 1, 0, "0"},
      {"BackFacingLargerX", 0, 5, 5, LargerX, "2", 1, 4, 5, LargerX, "", 2, 1, 0, "0"},
      // At the start of stage 1 the cells ahead and behind are walls: each
      // bump beeps twice and counts as a move, and NextMove goes on polling
      // until the turn.
      {"BumpsForwardAndBackAtStageOneStart", 1, 2, 2, LargerY, "826", 1, 2, 2, LargerX, " >", 6, 2,
       0, "01010"},
      // A turn toward a wall turns all the same.
      {"TurnTowardAWall", 1, 2, 2, LargerY, "4", 1, 2, 2, SmallerX, "< ", 4, 0, 0, "0"},
      // Facing smaller X: a bump along X, then a step back into the open cell.
      {"BumpAlongXThenStepBack", 1, 2, 2, SmallerX, "82", 1, 3, 2, SmallerX, "", 2, 2, 0, "010"},
      // Other digits, a letter and Enter are idle polls of 0.5 each.
      {"IdleKeysThenATurn", 1, 2, 2, LargerY, "013579A\r6", 1, 2, 2, LargerX, " >", 6, 0, 4, "0"},
  };
  return cases;
}

struct Outcome {
  double X, Y, R, S, TurnIndex, K2, S1, S2;
  std::string KeyDirections, TurnMarker, beeps;
};

std::mutex outcomesLock;
std::vector<Outcome> outcomes;

void LoadMaze(int stage) {
  game::FillDataList();
  for (int r = 0; r < 14; ++r) {
    if (stage > 0) {
      game::Game.MazeRows[r] = game::DataList.items[15 * (stage - 1) + r];
    } else {
      const bool border = r < 2 || r > 11;
      game::Game.MazeRows[r] = border ? std::string(14, '0') : "00" + std::string(10, ' ') + "00";
    }
  }
}

std::string BeepsSince(std::size_t first) {
  std::string kinds;
  const std::vector<headless::Sound> sounds = headless::Sounds();
  for (std::size_t i = first; i < sounds.size(); ++i) {
    kinds += sounds[i].path.find("beep1") != std::string::npos ? '1' : '0';
  }
  return kinds;
}

// The game thread: plays every case in order, then idles.
void PlayCases() {
  game::GameState& g = game::Game;
  for (const MoveCase& c : Cases()) {
    LoadMaze(c.stage);
    g.X = c.x;
    g.Y = c.y;
    g.TurnIndex = c.facing.TurnIndex;
    g.KeyDirections = c.facing.KeyDirections;
    g.R = g.PreviousR = c.facing.R;
    g.S = numtext::SignOf(g.R);
    g.S1 = g.S2 = g.K2 = 0;
    g.TurnMarker.clear();
    const std::size_t firstSound = headless::Sounds().size();
    for (int n = 0; n < c.returns; ++n) {
      game::NextMove();
      g.PreviousR = g.R;  // as the stage loop does after each view
    }
    std::lock_guard<std::mutex> lock(outcomesLock);
    outcomes.push_back({g.X, g.Y, g.R, g.S, g.TurnIndex, g.K2, g.S1, g.S2, g.KeyDirections,
                        g.TurnMarker, BeepsSince(firstSound)});
  }
  for (;;) platform::SleepMs(1000);
}

TEST(NextMoveTest, FollowsTheFacingTableAndCountsMovesAndIdlePolls) {
  io::SoundOn = 1;  // beeps play their files, so the two kinds can be told apart
  for (const MoveCase& c : Cases()) {
    for (char k : c.keys) headless::TapKey(Key(k));
  }
  headless::Start(PlayCases);
  ASSERT_TRUE(headless::RunUntil(600000));
  EXPECT_EQ(headless::PendingTaps(), 0);

  std::lock_guard<std::mutex> lock(outcomesLock);
  ASSERT_EQ(outcomes.size(), Cases().size()) << "a case did not return as often as expected";
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const MoveCase& c = Cases()[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(o.X, c.X);
    EXPECT_EQ(o.Y, c.Y);
    EXPECT_EQ(o.R, c.after.R);
    EXPECT_EQ(o.S, numtext::SignOf(c.after.R));
    EXPECT_EQ(o.TurnIndex, c.after.TurnIndex);
    EXPECT_EQ(o.KeyDirections, c.after.KeyDirections);
    EXPECT_EQ(o.TurnMarker, c.TurnMarker);
    EXPECT_EQ(o.K2, c.K2);
    EXPECT_EQ(o.S1, c.S1);
    EXPECT_EQ(o.S2, c.S2);
    EXPECT_EQ(o.beeps, c.beeps);
  }
}

}  // namespace
