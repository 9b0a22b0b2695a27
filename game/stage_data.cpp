// The stage data: three mazes of 14 rows, each followed by its shortest route
// length, read one item at a time like a tape that is rewound after a game.
#include "game/game.h"

namespace game {

DataListState DataList;

namespace {

// The 45 items in reading order. In a row "0" is a wall and a blank is open
// floor; every maze has a wall border two cells thick, its start at row 2,
// character 2 and its goal at row 11, character 11.
constexpr const char* StageItems[DataItemCount] = {
    // Stage 1
    "00000000000000",
    "00000000000000",
    "00  0 0   0 00",
    "000   0 0   00",
    "00  00   0 000",
    "00 0   0 0  00",
    "00  0 0  00 00",
    "000   000   00",
    "00  00   0 000",
    "00 0  00   000",
    "00  0   0 0000",
    "000   0 0   00",
    "00000000000000",
    "00000000000000",
    "34",
    // Stage 2
    "00000000000000",
    "00000000000000",
    "00   0      00",
    "0000 0 00 0000",
    "00   0      00",
    "000 0 0 0 0 00",
    "00      0 0 00",
    "00 00 00 0  00",
    "00   0     000",
    "00 0 0 0 0  00",
    "00 0 0 0000000",
    "00   0      00",
    "00000000000000",
    "00000000000000",
    "34",
    // Stage 3
    "00000000000000",
    "00000000000000",
    "00 0   0  0 00",
    "00 0 0 0 00 00",
    "00   0      00",
    "00 0  00 00 00",
    "00  000  00 00",
    "000 00  0   00",
    "00    00  0 00",
    "00 0000  0  00",
    "00 0   0 00000",
    "00   0 0    00",
    "00000000000000",
    "00000000000000",
    "28",
};

}  // namespace

// Sets the 45 items in order and puts the read position at the first item.
// Called once by the main sequence at start-up.
void FillDataList() {
  for (int i = 0; i < DataItemCount; ++i) DataList.items[i] = StageItems[i];
  DataList.readPosition = 0;
}

// Returns a copy of the item at the read position and moves on by one. Past
// the last item it returns the empty text and the position stays where it is,
// so a stray extra read can never reach outside the list. Called by the stage
// loop at each stage start.
Text ReadData() {
  if (DataList.readPosition < 0 || DataList.readPosition >= DataItemCount) return Text();
  return DataList.items[DataList.readPosition++];
}

// Puts the read position back to the first item. Called by the stage loop
// after the game-over screen, before the next game's first stage.
void RewindData() {
  DataList.readPosition = 0;
}

}  // namespace game
