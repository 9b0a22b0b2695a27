// The program's entry point: the command line is not looked at. The platform
// runs the main sequence on the game thread and makes this thread the window
// thread; neither ever returns.
#include "game/game.h"
#include "platform/platform.h"

int main() {
  return platform::RunProgram(game::MainSequence);
}
