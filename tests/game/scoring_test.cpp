// The score arithmetic: a stage's score from its route length, moves and idle
// counter, and a game's average, both rounded down to a tenth.
#include <gtest/gtest.h>

#include "game/game.h"

namespace {

struct StageScoreCase {
  const char* name;
  double SC, S1, S2;
  double score;
};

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

}  // namespace
