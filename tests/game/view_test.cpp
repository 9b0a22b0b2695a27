// Composing the first-person view: the sampled cells, the side patterns, the
// distance to the wall ahead and the resulting four lines of glyph codes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "game/game.h"
#include "picture/picture.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

using Lines = std::vector<std::vector<int>>;

// Runs ComposeView and ShowView on the global game::Game and compares what they leave there with
// worked results. The composing tests load a maze; Compose then builds the pieces, sets position
// and direction and has the view composed, and ViewCodes turns the resulting lines into numbers
// through Codes. The last test plays five views on a game thread: Show records each one in
// shownViews, and the test thread reads them once viewsDone is set. As the state is global, a maze
// must be loaded before anything is composed from it.
std::vector<int> Codes(const std::string& t) {
  std::vector<int> codes;
  for (unsigned char c : t) codes.push_back(c);
  return codes;
}

// Numbers keep a failure readable, where bytes such as 135 or 254 printed as text would not be.
Lines ViewCodes() {
  Lines lines;
  for (const std::string& line : game::Game.ViewLines) lines.push_back(Codes(line));
  return lines;
}

// Each stage takes 15 items, 14 rows and then its route number, so stage 3 starts at item 30 and
// its rows end at 43. The items are indexed directly, which leaves the read position of ReadData
// out of it. There is no range check: stage must be 1 to 3.
void LoadStage(int stage) {
  game::FillDataList();
  for (int r = 0; r < 14; ++r) game::Game.MazeRows[r] = game::DataList.items[15 * (stage - 1) + r];
}

// MazeRows must be filled beforehand. The sign s gives the direction along the axis: 1 looks
// toward larger coordinates, -1 toward smaller ones.
void Compose(double x, double y, double s, game::Axis axis) {
  game::BuildViewPieces();
  game::Game.X = x;
  game::Game.Y = y;
  game::Game.S = s;
  game::ComposeView(axis);
}

struct ViewCase {
  const char* name;
  int stage;
  double x, y, s;
  game::Axis axis;
  // The three cells along the left side, nearest first, beginning right beside the player; CB is
  // the same for the right side. A '0' is a wall, a blank is open.
  const char* CA;
  const char* CB;
  // Four cells straight ahead, counted from the player's own, so the first character is blank
  // whenever the player stands on an open cell.
  const char* C1;
  // A1 and B1 are the places of CA and CB among the eight side patterns: "000" gives 0, "   "
  // gives 7. D is the index of the first '0' in C1, so " 0  " gives 1, and 4 when there is none.
  double A1, B1, D;
  Lines lines;
};
// GoogleTest finds this overload by argument lookup and prints the name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const ViewCase& c, std::ostream* os) {
  *os << c.name;
}

class ComposeViewTest : public ::testing::TestWithParam<ViewCase> {};

// The intermediate values are checked before the lines, so a failure shows whether the sampling,
// the pattern lookup or the drawing went astray.
TEST_P(ComposeViewTest, SamplesClassifiesAndComposes) {
  const ViewCase& c = GetParam();
  LoadStage(c.stage);
  Compose(c.x, c.y, c.s, c.axis);
  const game::GameState& g = game::Game;
  EXPECT_EQ(g.CA, c.CA);
  EXPECT_EQ(g.CB, c.CB);
  EXPECT_EQ(g.C1, c.C1);
  EXPECT_EQ(g.A1, c.A1);
  EXPECT_EQ(g.B1, c.B1);
  EXPECT_EQ(g.D, c.D);
  EXPECT_EQ(ViewCodes(), c.lines);
}

// The wall ahead is laid over the side pictures: at distance D it covers columns D to 7 - D of
// rows 0 to 3 - D, and for D = 4 nothing. In StageOneStart, D = 1 covers columns 1-6 of rows 0-2.
// Column 0 still shows left picture 0 (135, 135, 135, 231), and column 7 shows right picture 7
// (254, 254, 32, 32).
INSTANTIATE_TEST_SUITE_P(WorkedViews, ComposeViewTest,
                         ::testing::Values(
                             // The start of stage 1: a wall one cell ahead covers columns 1-6 of
                             // rows 0-2; row 3 keeps the side lines.
                             ViewCase{"StageOneStart",
                                      1,
                                      2,
                                      2,
                                      1,
                                      game::Axis::Y,
                                      "000",
                                      "   ",
                                      " 0  ",
                                      0,
                                      7,
                                      1,
                                      {{135, 254, 254, 254, 254, 254, 254, 254},
                                       {135, 254, 254, 254, 254, 254, 254, 254},
                                       {135, 254, 254, 254, 254, 254, 254, 32},
                                       {231, 32, 32, 32, 32, 32, 32, 32}}},
                             // The start of stage 3: nothing ahead, the top row keeps 231 230.
                             ViewCase{"StageThreeStart",
                                      3,
                                      2,
                                      2,
                                      1,
                                      game::Axis::Y,
                                      "000",
                                      "00 ",
                                      "    ",
                                      0,
                                      1,
                                      4,
                                      {{135, 135, 135, 231, 230, 254, 135, 135},
                                       {135, 135, 231, 32, 32, 32, 135, 135},
                                       {135, 231, 32, 32, 32, 32, 230, 135},
                                       {231, 32, 32, 32, 32, 32, 32, 230}}},
                             // Facing larger X: the left side is the row of larger Y. A wall two
                             // cells ahead covers columns 2-5 of rows 0 and 1.
                             ViewCase{"WallTwoAheadFacingLargerX",
                                      1,
                                      2,
                                      2,
                                      1,
                                      game::Axis::X,
                                      "0  ",
                                      "000",
                                      "  0 ",
                                      4,
                                      0,
                                      2,
                                      {{135, 254, 254, 254, 254, 254, 135, 135},
                                       {135, 32, 254, 254, 254, 254, 135, 135},
                                       {135, 32, 32, 32, 32, 32, 230, 135},
                                       {231, 32, 32, 32, 32, 32, 32, 230}}},
                             // A wall three cells ahead covers columns 3 and 4 of row 0.
                             ViewCase{"WallThreeAhead",
                                      1,
                                      3,
                                      2,
                                      1,
                                      game::Axis::Y,
                                      " 0 ",
                                      "0 0",
                                      "   0",
                                      6,
                                      2,
                                      3,
                                      {{254, 135, 254, 254, 254, 135, 254, 135},
                                       {254, 135, 32, 32, 32, 230, 254, 135},
                                       {254, 231, 32, 32, 32, 32, 32, 135},
                                       {32, 32, 32, 32, 32, 32, 32, 230}}},
                             // Facing smaller X: the left side is the row of smaller Y.
                             ViewCase{"OpenAheadFacingSmallerX",
                                      2,
                                      9,
                                      2,
                                      -1,
                                      game::Axis::X,
                                      "000",
                                      " 00",
                                      "    ",
                                      0,
                                      3,
                                      4,
                                      {{135, 135, 135, 231, 230, 135, 135, 254},
                                       {135, 135, 231, 32, 32, 230, 135, 254},
                                       {135, 231, 32, 32, 32, 32, 230, 254},
                                       {231, 32, 32, 32, 32, 32, 32, 32}}},
                             // Facing smaller Y from row 2, the fourth cell (row -1) lies outside
                             // the grid and is taken as a blank; the wall of row 1 is nearer.
                             ViewCase{"FourthCellOutsideTheGrid",
                                      1,
                                      2,
                                      2,
                                      -1,
                                      game::Axis::Y,
                                      " 00",
                                      "000",
                                      " 00 ",
                                      3,
                                      0,
                                      1,
                                      {{254, 254, 254, 254, 254, 254, 254, 135},
                                       {254, 254, 254, 254, 254, 254, 254, 135},
                                       {254, 254, 254, 254, 254, 254, 254, 135},
                                       {32, 32, 32, 32, 32, 32, 32, 230}}}),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                           // GoogleTest accepts only unique names without spaces or punctuation
                           // here, so a new case needs a name of that kind.
                           return std::string(info.param.name);
                         });

// An open floor of 14 x 14 cells with the given cells beside the player at
// (5, 5), facing larger Y, set from one side pattern for both sides.
void LoadSidePattern(const std::string& pattern) {
  // Refilling every row removes the walls of the case before. Column 5 stays blank from the player
  // onward, so no wall ahead can cover the side pictures.
  for (std::string& row : game::Game.MazeRows) row = std::string(14, ' ');
  for (int i = 0; i < 3; ++i) {
    // Facing larger Y, the left hand is toward smaller X. pattern[0] lands in row 5, beside the
    // player, and pattern[2] in row 7, two cells further on.
    game::Game.MazeRows[5 + i][4] = pattern[i];  // left
    game::Game.MazeRows[5 + i][6] = pattern[i];  // right
  }
}

// The index is a double because it is compared with A1 and B1; it must be the pattern's place in
// SidePatterns.
struct PatternCase {
  double index;
  const char* pattern;
  Lines left;   // columns 0-2 of rows 0-3
  Lines right;  // columns 5-7 of rows 0-3
};
void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << "pattern " << c.index;
}

class SidePatternTest : public ::testing::TestWithParam<PatternCase> {};

// One pattern on both sides must give the same index twice, while the lines come from two
// different pictures, so each half is compared separately.
TEST_P(SidePatternTest, DrawsItsLeftAndRightLines) {
  const PatternCase& c = GetParam();
  LoadSidePattern(c.pattern);
  Compose(5, 5, 1, game::Axis::Y);
  const game::GameState& g = game::Game;
  EXPECT_EQ(g.A1, c.index);
  EXPECT_EQ(g.B1, c.index);
  // A nearer wall would overwrite the centre and part of the sides, and the comparisons below
  // would then say nothing about the side pictures.
  ASSERT_EQ(g.D, 4);
  const Lines lines = ViewCodes();
  for (int j = 0; j < 4; ++j) {
    // The slices below reach up to column 7; on a shorter line their iterators would run past the
    // end, so the test has to stop here.
    ASSERT_EQ(lines[j].size(), 8u) << "row " << j;
    EXPECT_EQ(std::vector<int>(lines[j].begin(), lines[j].begin() + 3), c.left[j]) << "row " << j;
    EXPECT_EQ(std::vector<int>(lines[j].begin() + 5, lines[j].end()), c.right[j]) << "row " << j;
    // With nothing ahead, the left and right edge characters meet in columns 3 and 4 of row 0, and
    // the rows below are blank there.
    const std::vector<int> centre = j == 0 ? std::vector<int>{231, 230} : std::vector<int>{32, 32};
    EXPECT_EQ(std::vector<int>(lines[j].begin() + 3, lines[j].begin() + 5), centre) << "row " << j;
  }
}

// The right lines mirror the left ones, with 230 in place of 231. Short left pictures are filled
// up with blanks: LeftPictures[7] is only 254, 13, 254, yet its rows are 254 32 32 twice and then
// two blank rows. LeftPictures[3] ends in a break, so its row 3 is blank.
INSTANTIATE_TEST_SUITE_P(
    AllPatterns, SidePatternTest,
    ::testing::Values(
        PatternCase{0,
                    "000",
                    {{135, 135, 135}, {135, 135, 231}, {135, 231, 32}, {231, 32, 32}},
                    {{135, 135, 135}, {230, 135, 135}, {32, 230, 135}, {32, 32, 230}}},
        PatternCase{1,
                    "00 ",
                    {{135, 135, 254}, {135, 135, 32}, {135, 231, 32}, {231, 32, 32}},
                    {{254, 135, 135}, {32, 135, 135}, {32, 230, 135}, {32, 32, 230}}},
        PatternCase{2,
                    "0 0",
                    {{135, 254, 135}, {135, 254, 231}, {135, 32, 32}, {231, 32, 32}},
                    {{135, 254, 135}, {230, 254, 135}, {32, 32, 135}, {32, 32, 230}}},
        PatternCase{3,
                    " 00",
                    {{254, 135, 135}, {254, 135, 231}, {254, 231, 32}, {32, 32, 32}},
                    {{135, 135, 254}, {230, 135, 254}, {32, 230, 254}, {32, 32, 32}}},
        PatternCase{4,
                    "0  ",
                    {{135, 254, 254}, {135, 32, 32}, {135, 32, 32}, {231, 32, 32}},
                    {{254, 254, 135}, {32, 32, 135}, {32, 32, 135}, {32, 32, 230}}},
        PatternCase{5,
                    "  0",
                    {{254, 254, 135}, {254, 254, 231}, {32, 32, 32}, {32, 32, 32}},
                    {{135, 254, 254}, {230, 254, 254}, {32, 32, 32}, {32, 32, 32}}},
        PatternCase{6,
                    " 0 ",
                    {{254, 135, 254}, {254, 135, 32}, {254, 231, 32}, {32, 32, 32}},
                    {{254, 135, 254}, {32, 135, 254}, {32, 230, 254}, {32, 32, 32}}},
        PatternCase{7,
                    "   ",
                    {{254, 32, 32}, {254, 32, 32}, {32, 32, 32}, {32, 32, 32}},
                    {{32, 32, 254}, {32, 32, 254}, {32, 32, 32}, {32, 32, 32}}}));

// At the left end of a row the left side reads as empty texts: a side text of
// the wrong length matches no pattern and counts as pattern 0.
TEST(SidePatternIndexTest, ASideOffTheRowCountsAsPatternZero) {
  // On an all-blank floor a left side read as three blanks would give 7, so the expected 0 can
  // only come from the text that matches no pattern.
  for (std::string& row : game::Game.MazeRows) row = std::string(14, ' ');
  Compose(0, 5, 1, game::Axis::Y);
  EXPECT_EQ(game::Game.CA, "");
  EXPECT_EQ(game::Game.A1, 0);
  // The right side is column 1, which lies inside the row: three blanks, hence pattern 7.
  EXPECT_EQ(game::Game.B1, 7);
}

// ShowView on the headless backend, with empty picture slots so that the
// drawing itself does nothing: the pauses tell whether the picture slid in.
struct ShownView {
  const char* name;
  std::vector<int> pauses;  // the game thread's sleeps during ShowView, in ms
  bool previousViewKept;    // PreviousView holds the lines just shown
  bool mapDotMoved;         // MapX, MapY are the player's cell
};
// Filled by the game thread and read by the test thread without a lock, which works only because
// viewsDone is set after the last entry and checked before the first read.
std::vector<ShownView> shownViews;
std::atomic<bool> viewsDone{false};

// Plays one view the way a move would leave the state: key goes to K2, r to R, and its sign to S.
// The caller must pass an axis that fits r: 3 goes with Y and 1 with X here. Position and
// TurnMarker have to be set before the call.
void Show(const char* name, double key, double r, game::Axis axis) {
  game::GameState& g = game::Game;
  g.K2 = key;
  g.R = r;
  g.S = r > 0 ? 1 : -1;
  game::ComposeView(axis);
  // Taken right before ShowView, so the sleeps of earlier views are not counted again for this
  // one.
  const std::size_t first = headless::Sleeps().size();
  game::ShowView();
  // The map comparison runs after ShowView has returned. In StepForward X is 3 while MapX was
  // still 2, so it holds only if ShowView moved the dot.
  ShownView v{name, {}, true, g.MapX == g.X && g.MapY == g.Y};
  const std::vector<headless::SleepRecord> sleeps = headless::Sleeps();
  for (std::size_t i = first; i < sleeps.size(); ++i) v.pauses.push_back(sleeps[i].ms);
  // Starts out true and is cleared by the first row that differs; later equal rows cannot set it
  // again.
  for (int j = 0; j < 4; ++j) v.previousViewKept &= g.PreviousView[j] == g.ViewLines[j];
  shownViews.push_back(v);
}

void PlayViews() {
  // The picture table has to exist before ShowView draws; its slots stay empty.
  picture::ConstructPictureTable();
  game::GameState& g = game::Game;
  LoadStage(1);
  game::BuildViewPieces();
  // The map position starts on the player's cell, so the first view has no move to catch up with.
  g.X = g.Y = g.MapX = g.MapY = 2;
  Show("FirstView", 0, 3, game::Axis::Y);
  g.TurnMarker = " >";
  Show("TurnRight", 6, 1, game::Axis::X);
  // TurnMarker is not reset here after the turn, and still this step is expected to show without a
  // slide.
  g.X = 3;
  Show("StepForward", 8, 1, game::Axis::X);
  g.TurnMarker = "< ";
  Show("TurnLeft", 4, 3, game::Axis::Y);
  g.Y = 3;
  Show("StepBack", 2, 3, game::Axis::Y);
  // Set only after all five entries are in place; this is what allows the test thread to read
  // them.
  viewsDone = true;
  // The thread stays on the clock instead of returning, and no longer touches game::Game. These
  // sleeps come after the last record, so they appear in no entry.
  for (;;) platform::SleepMs(1000);
}

TEST(ShowViewTest, SlidesInEightFramesOnlyAfterATurn) {
  headless::Start(PlayViews);
  ASSERT_TRUE(headless::RunUntil(60000));
  ASSERT_TRUE(viewsDone);
  // Eight sleeps of 40 ms, 320 ms for one slide.
  const std::vector<int> slide(8, 40);
  // In the order PlayViews shows them: first view, turn, step, turn, step. An empty list means
  // that ShowView did not sleep at all. A view added there needs its entry here.
  const std::vector<std::vector<int>> expected = {{}, slide, {}, slide, {}};
  // The loop indexes shownViews by the size of expected, so a missing entry must end the test
  // before that.
  ASSERT_EQ(shownViews.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(shownViews[i].name);
    EXPECT_EQ(shownViews[i].pauses, expected[i]);
    EXPECT_TRUE(shownViews[i].previousViewKept);
    EXPECT_TRUE(shownViews[i].mapDotMoved);
  }
}

}  // namespace
