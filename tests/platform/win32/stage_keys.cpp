// Prints the keys of a shortest route through stage 1, one a line:
// "DIGIT X Y|CODES|CODES|CODES" (the digit key 8, 2, 4 or 6, the cell the
// player stands on after it, and the glyph codes of the view's top three rows
// then, as the screen reader prints them), for the window test that plays the
// stage with real keys. A turn moves the player nowhere: the test knows the
// game has taken it by the view.
#include <cstdio>

#include "game/game.h"
#include "tests/support/routes.h"

int main() {
  game::FillDataList();
  game::BuildViewPieces();
  game::GameState& g = game::Game;
  for (int row = 0; row < 14; ++row) g.MazeRows[row] = game::DataList.items[std::size_t(row)];
  for (const routes::Key& key : routes::ShortestKeys(1)) {
    // The game's facing: a signed step, +-1 along X, +-3 along Y.
    g.X = key.at.x;
    g.Y = key.at.y;
    g.R = key.facing.y != 0 ? 3 * key.facing.y : key.facing.x;
    g.S = g.R > 0 ? 1 : -1;
    game::ComposeView(key.facing.y != 0 ? game::Axis::Y : game::Axis::X);
    std::printf("%d %d %d", key.vk - platform::KeyDigit0, key.at.x, key.at.y);
    for (int row = 0; row < 3; ++row) {
      std::printf("|");
      for (const char c : g.ViewLines[row]) std::printf(" %d", int(static_cast<unsigned char>(c)));
    }
    std::printf("\n");
  }
  return 0;
}
