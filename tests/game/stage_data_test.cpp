// The stage data: the mazes are checked by their own properties (shape,
// border, open cells, the shortest route that their number text claims, the
// goal alone on its diagonal), and the reading order through ReadData and
// RewindData.
#include <gtest/gtest.h>

#include <array>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"

namespace {

using Maze = std::array<std::string, 14>;

// Reads the whole list once from the start: 3 stages of 14 rows and a number.
struct Stage {
  Maze rows;
  std::string number;
};
std::array<Stage, 3> ReadAllStages() {
  game::FillDataList();
  std::array<Stage, 3> stages;
  for (Stage& s : stages) {
    for (std::string& row : s.rows) row = game::ReadData();
    s.number = game::ReadData();
  }
  return stages;
}

bool IsOpen(const Maze& m, int x, int y) {
  return y >= 0 && y < 14 && x >= 0 && x < static_cast<int>(m[y].size()) && m[y][x] == ' ';
}

// Steps on the shortest route from (2, 2) to (11, 11), each step to an open
// neighbour sharing a side; -1 when there is no route.
int ShortestRoute(const Maze& m) {
  std::array<std::array<int, 14>, 14> dist;
  for (auto& row : dist) row.fill(-1);
  std::queue<std::pair<int, int>> todo;
  dist[2][2] = 0;
  todo.push({2, 2});
  const int dx[] = {1, -1, 0, 0};
  const int dy[] = {0, 0, 1, -1};
  while (!todo.empty()) {
    auto [x, y] = todo.front();
    todo.pop();
    for (int k = 0; k < 4; ++k) {
      const int nx = x + dx[k], ny = y + dy[k];
      if (IsOpen(m, nx, ny) && dist[ny][nx] < 0) {
        dist[ny][nx] = dist[y][x] + 1;
        todo.push({nx, ny});
      }
    }
  }
  return dist[11][11];
}

struct StageCase {
  int stage;
  int openCells;
  int route;
};
void PrintTo(const StageCase& c, std::ostream* os) {
  *os << "stage " << c.stage;
}

class StageDataTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageDataTest, MazeHasItsShapeBorderOpenCellsAndRouteLength) {
  const StageCase c = GetParam();
  const Stage s = ReadAllStages()[c.stage - 1];

  int open = 0;
  for (int y = 0; y < 14; ++y) {
    const std::string& row = s.rows[y];
    ASSERT_EQ(row.size(), 14u) << "row " << y;
    for (int x = 0; x < 14; ++x) {
      ASSERT_TRUE(row[x] == '0' || row[x] == ' ') << "row " << y << " char " << x;
      const bool border = x < 2 || x > 11 || y < 2 || y > 11;
      if (border) {
        EXPECT_EQ(row[x], '0') << "border at row " << y << " char " << x;
      }
      if (row[x] == ' ') ++open;
    }
  }
  EXPECT_EQ(open, c.openCells);
  EXPECT_TRUE(IsOpen(s.rows, 2, 2));
  EXPECT_TRUE(IsOpen(s.rows, 11, 11));

  const int route = ShortestRoute(s.rows);
  EXPECT_EQ(route, c.route);
  EXPECT_EQ(s.number, std::to_string(route));
}

// The stage loop ends a stage when X + Y = 22, not when the player stands on
// (11, 11): that is the same test only while the goal is the one open cell on
// that diagonal, since the player only ever stands on open cells.
TEST_P(StageDataTest, GoalIsTheOnlyOpenCellWhereXPlusYIs22) {
  const Stage s = ReadAllStages()[GetParam().stage - 1];
  std::vector<std::pair<int, int>> open;
  for (int x = 22 - 13; x <= 13; ++x) {
    if (IsOpen(s.rows, x, 22 - x)) open.push_back({x, 22 - x});
  }
  EXPECT_EQ(open, (std::vector<std::pair<int, int>>{{11, 11}}));
}

INSTANTIATE_TEST_SUITE_P(AllStages, StageDataTest,
                         ::testing::Values(StageCase{1, 64, 34}, StageCase{2, 65, 34},
                                           StageCase{3, 62, 28}),
                         [](const ::testing::TestParamInfo<StageCase>& info) {
                           return "Stage" + std::to_string(info.param.stage);
                         });

TEST(ReadDataTest, ReadsTheItemsInOrderAndStopsAtTheEnd) {
  game::FillDataList();
  EXPECT_EQ(game::DataList.readPosition, 0);
  EXPECT_EQ(game::ReadData(), "00000000000000");  // stage 1, row 0
  EXPECT_EQ(game::ReadData(), "00000000000000");
  EXPECT_EQ(game::ReadData(), "00  0 0   0 00");  // stage 1, row 2
  for (int i = 3; i < 14; ++i) game::ReadData();
  EXPECT_EQ(game::ReadData(), "34");  // the fifteenth read
  for (int i = 15; i < 44; ++i) game::ReadData();
  EXPECT_EQ(game::ReadData(), "28");  // the forty-fifth read
  EXPECT_EQ(game::DataList.readPosition, 45);

  // Past the last item: the empty text, and the position stays inside.
  EXPECT_EQ(game::ReadData(), "");
  EXPECT_EQ(game::ReadData(), "");
  EXPECT_EQ(game::DataList.readPosition, 45);
}

TEST(ReadDataTest, RewindStartsTheSameSequenceAgain) {
  game::FillDataList();
  std::array<std::string, game::DataItemCount> first;
  for (std::string& item : first) item = game::ReadData();

  game::RewindData();
  EXPECT_EQ(game::DataList.readPosition, 0);
  for (int i = 0; i < game::DataItemCount; ++i)
    EXPECT_EQ(game::ReadData(), first[i]) << "item " << i;

  // Rewinding in the middle of the list works too.
  game::RewindData();
  game::ReadData();
  game::ReadData();
  game::RewindData();
  EXPECT_EQ(game::ReadData(), first[0]);
}

}  // namespace
