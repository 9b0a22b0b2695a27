// Prints the keys of a shortest route through stage 1, one a line:
// "DIGIT X Y" (the digit key 8, 2, 4 or 6, and the cell the player stands on
// after it), for the window test that plays the stage with real keys.
#include <cstdio>

#include "game/game.h"
#include "tests/support/routes.h"

int main() {
  game::FillDataList();
  for (const routes::Key& key : routes::ShortestKeys(1)) {
    std::printf("%d %d %d\n", key.vk - platform::KeyDigit0, key.at.x, key.at.y);
  }
  return 0;
}
