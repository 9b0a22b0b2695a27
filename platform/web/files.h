// Inside the browser backend: the page's files, copied into the program's
// memory once so that the game's threads read them without the page
// (files.cpp, files.js).
#pragma once

#include <climits>

namespace platform::web {

// What a file call of files.cpp answers when it is not for a copy: the call
// then goes to the page's file system.
constexpr int FilesNotMine = INT_MIN;

// Copies every file of the page's file system into the program's memory.
// Called once, by RunProgram, before the game's threads start.
void ShareFiles();

}  // namespace platform::web
