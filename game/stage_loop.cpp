// The stage loop: the spine of play after the title screen. Loads each stage
// from the stage data, announces it, draws the map frame and runs the turns
// of move, view and goal test; after three stages the game-over screen, then
// the next game.
#include "game/game.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace game {

GameState Game;

namespace {

constexpr int BannerMs = 1000;
constexpr int LastStage = 3;

// Reads the next stage's 14 rows and number from the stage data, shows its
// banner for a second and draws the divider and the map frame on the cleared
// screen; then puts the player on the start cell facing larger Y.
void StartStage() {
  GameState& g = Game;
  for (int i = 0; i < 14; ++i) g.MazeRows[i] = ReadData();
  g.StageNumber += 1;
  g.SC = numtext::ParseNumber(ReadData());
  g.S1 = 0;
  g.S2 = 0;

  screen::ClearScreen();
  screen::Locate(5, 1);
  screen::PrintText("STAGE " + numtext::FormatNumber(g.StageNumber), 0);
  screen::Locate(5, 2);
  screen::PrintText("START", 0);
  platform::SleepMs(BannerMs);
  screen::ClearScreen();

  // The divider right of the view (dots 0-63), then the 12 x 12 map frame.
  screen::DrawLine(64, 0, 64, 31);
  screen::DrawLine(68, 20, 79, 20);
  screen::DrawLine(79, 20, 79, 31);
  screen::DrawLine(79, 31, 68, 31);
  screen::DrawLine(68, 31, 68, 20);

  g.X = 2;
  g.Y = 2;
  g.TurnIndex = 1;
  g.KeyDirections = "2468";
  g.R = 3;
  g.PreviousR = 3;
  g.S = 1;
  g.MapX = g.X;
  g.MapY = g.Y;
}

}  // namespace

// Builds the view pieces once, then plays stage after stage for ever: after
// each move or turn the view is redrawn and the goal tested; after the third
// goal the average is shown and, after Enter, a new game begins at stage 1.
// Called by the main sequence after the title screen; never returns.
void StageLoop() {
  GameState& g = Game;
  BuildViewPieces();
  for (;;) {
    StartStage();
    // The first view of a stage faces larger Y; later ones face along R.
    for (bool first = true;; first = false) {
      if (!first) NextMove();
      ComposeView(numtext::AbsValue(g.R) == 3 ? Axis::Y : Axis::X);
      ShowView();
      g.PreviousR = g.R;
      if (g.X + g.Y == 22) break;
    }
    FinishStage();
    if (g.StageNumber >= LastStage) {
      ShowAverage();
      RewindData();
      g.StageNumber = 0;
    }
  }
}

}  // namespace game
