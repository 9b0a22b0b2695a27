// The score arithmetic: a stage's score from its route length, moves and idle
// counter, and a game's average, both rounded down to a tenth.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "game/game.h"
#include "io/io.h"
#include "picture/picture.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

struct StageScoreCase {
  const char* name;
  double SC, S1, S2;
  double score;
};
void PrintTo(const StageScoreCase& c, std::ostream* os) {
  *os << c.name;
}

class StageScoreTest : public ::testing::TestWithParam<StageScoreCase> {};

TEST_P(StageScoreTest, RoundsDownToATenth) {
  const StageScoreCase& c = GetParam();
  EXPECT_DOUBLE_EQ(game::StageScore(c.SC, c.S1, c.S2), c.score);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedScores, StageScoreTest,
    ::testing::Values(StageScoreCase{"ShortestRouteNoWaiting", 34, 34, 0, 100},
                      StageScoreCase{"ExtraMovesAndWaiting", 34, 40, 250, 82.5},
                      StageScoreCase{"RepeatingFractionIsCut", 28, 30, 0, 93.3},
                      StageScoreCase{"OnePointPerHundredIdle", 34, 34, 100, 99},
                      // Below zero rounding down moves away from zero.
                      StageScoreCase{"NegativeMovesAwayFromZero", 34, 34, 10225, -2.3}),
    [](const ::testing::TestParamInfo<StageScoreCase>& info) {
      return std::string(info.param.name);
    });

TEST(AverageScoreTest, AveragesTheThreeStagesRoundedDown) {
  const double worked[3] = {100, 82.5, 93.3};
  EXPECT_DOUBLE_EQ(game::AverageScore(worked), 91.9);  // 919.333... floors to 919
  const double mixed[3] = {-10, 0, 0.5};               // -3.1666... goes down to -3.2
  EXPECT_DOUBLE_EQ(game::AverageScore(mixed), -3.2);
}

// FinishStage and ShowAverage on the headless backend, with empty picture
// slots so that the texts draw nothing.
struct GoalRecord {
  double stageScores[3];
  std::string beeps;            // the kinds of FinishStage's beeps, in order
  std::vector<int> goalPauses;  // FinishStage's sleeps, in ms
  double average;
  std::vector<int> overPauses;  // ShowAverage's sleeps, in ms
  std::int64_t overMs;          // how long ShowAverage took
};
GoalRecord goal;
std::atomic<bool> goalDone{false};

std::vector<int> PausesSince(std::size_t first) {
  std::vector<int> pauses;
  const std::vector<headless::SleepRecord> sleeps = headless::Sleeps();
  for (std::size_t i = first; i < sleeps.size(); ++i) pauses.push_back(sleeps[i].ms);
  return pauses;
}

void PlayGoalAndGameOver() {
  picture::ConstructPictureTable();
  game::GameState& g = game::Game;
  g.StageScores[0] = 100;
  g.StageScores[2] = 93.3;
  g.StageNumber = 2;
  g.SC = 34;
  g.S1 = 40;
  g.S2 = 250;

  std::size_t firstSleep = headless::Sleeps().size();
  game::FinishStage();
  for (int i = 0; i < 3; ++i) goal.stageScores[i] = g.StageScores[i];
  for (const headless::Sound& s : headless::Sounds()) {
    goal.beeps += s.path.find("beep1") != std::string::npos ? '1' : '0';
  }
  goal.goalPauses = PausesSince(firstSleep);

  firstSleep = headless::Sleeps().size();
  const std::int64_t start = headless::Now();
  game::ShowAverage();
  goal.overMs = headless::Now() - start;
  goal.average = g.S1;
  goal.overPauses = PausesSince(firstSleep);
  goalDone = true;
  for (;;) platform::SleepMs(1000);
}

TEST(FinishStageTest, StoresTheScoreBeepsTheFanfareAndShowsTheAverage) {
  io::SoundOn = 1;  // beeps play their files, so the two kinds can be told apart
  // Enter held down: the game-over screen ends right after its pause.
  headless::PressKey(platform::KeyEnter);
  headless::Start(PlayGoalAndGameOver);
  ASSERT_TRUE(headless::RunUntil(60000));
  ASSERT_TRUE(goalDone);

  EXPECT_DOUBLE_EQ(goal.stageScores[0], 100);
  EXPECT_DOUBLE_EQ(goal.stageScores[1], 82.5);  // the entry of stage 2
  EXPECT_DOUBLE_EQ(goal.stageScores[2], 93.3);
  EXPECT_EQ(goal.beeps, "010101010101");
  EXPECT_EQ(goal.goalPauses, std::vector<int>{1000});

  EXPECT_DOUBLE_EQ(goal.average, 91.9);  // kept in S1
  EXPECT_EQ(goal.overPauses, std::vector<int>{1000});
  EXPECT_EQ(goal.overMs, 1000);
}

}  // namespace
