// Shortest routes through the stage mazes and the keys that walk them, for
// the benchmarks that play stages and whole games.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "game/game.h"
#include "platform/platform.h"

namespace bench {

struct Cell {
  int x, y;
  bool operator==(const Cell&) const = default;
  bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// Whether cell c of stage `stage` (1-3) is open floor. Needs the DataList
// filled (game::FillDataList).
inline bool Open(int stage, Cell c) {
  const numtext::Text& row = game::DataList.items[15 * (stage - 1) + c.y];
  return c.x >= 0 && c.x < int(row.size()) && row[std::size_t(c.x)] == ' ';
}

// A shortest route from `from` to the goal (11, 11), as the cells after
// `from`, found by a breadth-first search.
inline std::vector<Cell> Route(int stage, Cell from) {
  std::map<Cell, Cell> cameFrom;
  std::deque<Cell> queue = {from};
  cameFrom[from] = from;
  while (!queue.empty()) {
    const Cell c = queue.front();
    queue.pop_front();
    for (const Cell step : {Cell{1, 0}, Cell{-1, 0}, Cell{0, 1}, Cell{0, -1}}) {
      const Cell n{c.x + step.x, c.y + step.y};
      if (Open(stage, n) && !cameFrom.count(n)) {
        cameFrom[n] = c;
        queue.push_back(n);
      }
    }
  }
  std::vector<Cell> route;
  for (Cell c{11, 11}; !(c == from); c = cameFrom.at(c)) route.insert(route.begin(), c);
  return route;
}

// The virtual-key codes that walk `route` from `from` facing `facing`: 8
// ahead, 2 back, 4 or 6 to turn first. Larger Y is "up", so the left of
// (dx, dy) is (-dy, dx).
inline std::vector<int> Keys(Cell from, Cell facing, const std::vector<Cell>& route) {
  std::vector<int> keys;
  Cell at = from;
  for (const Cell next : route) {
    const Cell step{next.x - at.x, next.y - at.y};
    const Cell left{-facing.y, facing.x};
    if (step == facing) {
      keys.push_back(platform::KeyDigit0 + 8);
    } else if (step == Cell{-facing.x, -facing.y}) {
      keys.push_back(platform::KeyDigit0 + 2);
    } else {
      keys.push_back(step == left ? platform::KeyDigit0 + 4 : platform::KeyDigit0 + 6);
      keys.push_back(platform::KeyDigit0 + 8);
      facing = step;
    }
    at = next;
  }
  return keys;
}

// The keys of a shortest route of stage `stage` from its start, (2, 2)
// facing larger Y.
inline std::vector<int> ShortestKeys(int stage) {
  return Keys({2, 2}, {0, 1}, Route(stage, {2, 2}));
}

}  // namespace bench
