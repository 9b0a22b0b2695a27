// Goal, scoring and game over: the stage score with its fanfare, and the
// average of a game's three stages.
#include "game/game.h"
#include "io/io.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace game {

namespace {

constexpr int GoalPauseMs = 1000;
constexpr int FanfareRepeats = 6;

// `v` rounded down to a tenth: a negative value moves away from zero (-2.25
// gives -2.3).
double FloorToTenth(double v) {
  return numtext::FloorToInt(v * 10) / 10.0;
}

}  // namespace

// The stage score: 100 for the shortest route, less for every extra move, and
// a point off per 100 of the idle counter. S1 counts every move, so at a goal
// it is at least 1.
double StageScore(double SC, double S1, double S2) {
  return FloorToTenth(SC / S1 * 100 - S2 / 100);
}

// The average of the stages 1, 2 and 3, added in that order.
double AverageScore(const double (&stageScores)[3]) {
  return FloorToTenth((stageScores[0] + stageScores[1] + stageScores[2]) / 3);
}

// Shows "GOAL!" and the stage score beside the view, stores the score for
// the stage, plays the fanfare and pauses. Called by the stage loop when the
// player stands on the goal.
void FinishStage() {
  GameState& g = Game;
  screen::Locate(9, 0);
  screen::PrintText("GOAL!", 0);

  const double score = StageScore(g.SC, g.S1, g.S2);
  const int stage = numtext::TruncateToInt(g.StageNumber);
  if (stage >= 1 && stage <= 3) g.StageScores[stage - 1] = score;

  screen::Locate(9, 1);
  screen::PrintText("SCORE", 0);
  screen::Locate(11, 2);
  screen::PrintText(numtext::FormatNumber(score), 0);

  for (int i = 0; i < FanfareRepeats; ++i) {
    io::Beep(0);
    io::Beep(1);
  }
  platform::SleepMs(GoalPauseMs);
}

// The game-over screen: the average of the three stage scores, kept in S1,
// then a pause and the wait for Enter. Called by the stage loop after the
// third stage's FinishStage.
void ShowAverage() {
  GameState& g = Game;
  screen::ClearScreen();
  g.S1 = AverageScore(g.StageScores);
  screen::Locate(3, 0);
  screen::PrintText("  GAME OVER", 0);
  screen::Locate(3, 2);
  screen::PrintText("AVERAGE SCORE", 0);
  screen::Locate(8, 3);
  screen::PrintText(numtext::FormatNumber(g.S1), 0);
  platform::SleepMs(GoalPauseMs);
  io::WaitForEnter();
}

}  // namespace game
