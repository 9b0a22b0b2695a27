// The maze game: the main sequence from start-up to the title, the stage
// data, the view pieces, the stage loop, the first-person view, movement and
// turning, and scoring. Everything runs on the game thread.
#pragma once

#include <cstdint>

#include "numtext/numtext.h"

namespace game {

using numtext::Text;

// ---- The stage data: three mazes of 14 rows of 14 characters ("0" wall,
// blank open), each followed by its shortest route length as a text.

constexpr int DataItemCount = 45;

struct DataListState {
  Text items[DataItemCount];
  int readPosition = 0;  // index of the next item to read, 0-45
};
extern DataListState DataList;

// Sets the 45 items in order and the read position to the first.
void FillDataList();
// A copy of the item at the read position, which moves on by one. Past the
// last item it gives the empty text.
Text ReadData();
// Sets the read position back to the first item (after every game).
void RewindData();

// ---- The view pieces: fixed texts of glyph codes built once before the
// first stage.

struct ViewPiecesState {
  Text SideWallChar;   // 135
  Text RightEdgeChar;  // 230
  Text LeftEdgeChar;   // 231
  Text FrontWallChar;  // 254
  Text LineBreakChar;  // 13
  Text FrontWallRun;   // eight 254
  Text RightBreak;     // 13 and four blanks
  Text SidePatterns;   // eight 3-character patterns of "0" and blank
  Text LeftPictures[8];
  Text RightPictures[8];
};
extern ViewPiecesState ViewPieces;

void BuildViewPieces();

// ---- The game's variables. Numbers are doubles, texts byte strings; all
// start at 0 and empty.

struct GameState {
  double StageNumber = 0;  // 1-3 while playing, 0 before a game's first stage
  Text MazeRows[14];
  double SC = 0;  // the stage's shortest route length
  double S1 = 0;  // moves made (after stage 3: the average score)
  double S2 = 0;  // idle counter
  double X = 0, Y = 0;
  double R = 0;  // facing: +3/-3 larger/smaller Y, +1/-1 larger/smaller X
  double PreviousR = 0;
  double S = 0;  // sign of R
  double K = 0;
  double K2 = 0;  // the last accepted key: 2, 4, 6 or 8
  double TurnIndex = 0;
  Text KeyDirections;
  Text TurnMarker;
  double MapX = 0, MapY = 0;
  // The view, composed by ComposeView and shown by ShowView.
  Text CA, CB, C1;
  double A1 = 0, B1 = 0, D = 0;
  Text ViewLines[4];
  Text RightLines[4];
  Text FrontWallPiece;
  Text PreviousView[4];
  double StageScores[3] = {0, 0, 0};
};
extern GameState Game;

// ---- Operations.

// The whole program after the entry point: start-up, title, then the stage
// loop for ever. Never returns.
[[noreturn]] void MainSequence();

// Plays stage after stage for ever; entered once after the title.
[[noreturn]] void StageLoop();

enum class Axis { X, Y };

// Samples the maze around the player and composes ViewLines. Draws nothing.
void ComposeView(Axis axis);
// Prints ViewLines (sliding after a turn), the player marker and the map dot.
void ShowView();
// Polls until a key steps or turns the player; counts moves and idle polls.
void NextMove();
// Goal texts, the stage score, the fanfare and the pause.
void FinishStage();
// The game over screen with the average score; returns after Enter.
void ShowAverage();

// ---- Scoring arithmetic, used by FinishStage and ShowAverage.

// The score of a stage: SC / S1 x 100 - S2 / 100, rounded down to a tenth.
double StageScore(double SC, double S1, double S2);
// The average of the three stage scores, rounded down to a tenth.
double AverageScore(const double (&stageScores)[3]);

}  // namespace game
