// Movement and turning: polling the keys until the player steps one cell or
// turns a quarter turn, counting moves and idle polls for the score.
#include "game/game.h"
#include "io/io.h"
#include "platform/platform.h"

namespace game {

namespace {

using numtext::AbsValue;
using numtext::MidText;
using numtext::SignOf;
using numtext::TruncateToInt;

// The map directions of the keys 2, 4, 6 and 8 for the four facings, four
// digits per facing; TurnIndex is where the current facing's four begin.
constexpr const char* DirectionCycle = "2468628486424826";
// The turning slide's marker: "< " for key 4, " >" for key 6.
constexpr const char* TurnMarkers = "<  >";
constexpr int IdlePollMs = 5;

// Whether the maze cell at column x of row y is open floor. Rows outside the
// maze are wall.
bool Open(double x, double y) {
  const int row = TruncateToInt(y);
  if (row < 0 || row >= 14) return false;
  return MidText(Game.MazeRows[row], TruncateToInt(x) + 1, 1) == " ";
}

// Whether R, a signed step, runs along the Y axis (+3 or -3) rather than
// along X (+1 or -1).
bool AlongY(double r) {
  return AbsValue(r) == 3;
}

}  // namespace

// Polls the keyboard until a key steps the player forward or back or turns
// them on the spot, then returns with the new position and facing. Idle polls
// add 0.5 to S2; keys 2 and 8 count as moves in S1, walking into a wall
// included. A step into a wall is undone with a second beep and keeps
// polling. Called by the stage loop once per turn.
void NextMove() {
  GameState& g = Game;
  for (;;) {
    g.K = io::ReadDigitKey();
    if (!(g.K > 1 && numtext::FractionPart(g.K / 2) == 0)) {
      platform::SleepMs(IdlePollMs);
      g.S2 += 0.5;
      continue;
    }
    io::Beep(0);

    if (AbsValue(g.K - 5) == 1) {
      g.TurnMarker = MidText(TurnMarkers, TruncateToInt(g.K - 3), 2);
    } else {
      g.S1 += 1;
    }
    g.K2 = g.K;

    // The key's map direction for the current facing, as a signed step.
    g.K = numtext::ParseNumber(MidText(g.KeyDirections, TruncateToInt(g.K / 2), 1));
    g.R = g.K - 5;

    // Try the step: straight ahead it is simply taken, a step back or a turn
    // is sorted out below.
    if (AlongY(g.R)) {
      g.Y += SignOf(g.R);
    } else {
      g.X += g.R;
    }
    const bool sameAxis = AbsValue(g.R) == AbsValue(g.PreviousR);
    if (Open(g.X, g.Y)) {
      if (g.R == g.PreviousR) {
        g.S = SignOf(g.R);
        return;
      }
    } else if (sameAxis) {
      // Forward or back into a wall: undo the step.
      if (AlongY(g.R)) {
        g.Y -= SignOf(g.R);
      } else {
        g.X -= g.R;
      }
      io::Beep(1);
      continue;
    }

    if (sameAxis) {
      // A step back into an open cell: stay there, keep facing the same way.
      g.R = -g.R;
    } else {
      // A quarter turn on the spot: R, the way of the trial step, is the new
      // facing. A left turn moves TurnIndex on by 4, a right turn back by 4.
      const double turn = SignOf(g.PreviousR) * SignOf(g.R) * 4;
      g.TurnIndex += AbsValue(g.R) == 1 ? -turn : turn;
      if (g.TurnIndex < 1) {
        g.TurnIndex = 13;
      } else if (g.TurnIndex > 13) {
        g.TurnIndex = 1;
      }
      if (AlongY(g.R)) {
        g.Y -= SignOf(g.R);
      } else {
        g.X -= SignOf(g.R);
      }
    }
    g.KeyDirections = MidText(DirectionCycle, TruncateToInt(g.TurnIndex), 4);
    g.S = SignOf(g.R);
    return;
  }
}

}  // namespace game
