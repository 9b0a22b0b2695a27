// The device's keys under a pointer: the key map read from res/keys.txt and
// the rule that turns pointer events into held keys. LoadKeyMap and
// PointerKeyIsDown (host.h) are built from these; the tests drive them
// directly.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "platform/platform.h"

namespace host {

// One key cap of the device picture: the virtual-key code it stands for (0
// for a cap of a key that the game never asks for) and its rectangle in the
// device picture's pixels, which are the client area's at 1x.
struct KeyCap {
  int key = 0;
  platform::Rect rect;
};

// The key map's limits: a larger file, a longer line or more caps make the
// whole file count as broken. The device's own map has about 70 lines of 20
// bytes.
constexpr std::size_t KeyMapByteLimit = 64 * 1024;
constexpr std::size_t KeyMapLineLimit = 200;
constexpr std::size_t KeyMapCapLimit = 512;

// The virtual-key code a cap's name stands for: a digit or a letter (either
// case) itself, ENTER 13, UP, DOWN, LEFT and RIGHT the arrows; 0 for any
// other name.
int KeyOfCapName(std::string_view name);

// Reads a key map: one cap a line, "NAME X Y W H" separated by blanks, "#"
// starting a comment to the end of the line, blank lines and CR LF endings
// allowed. X, Y, W and H are whole decimal numbers with no sign, the cap at
// least 1 x 1 and wholly inside a device picture of `device` pixels. Any
// other line, or a text past the limits above, makes the whole map broken:
// false, and `caps` is left empty.
bool ParseKeyMap(std::string_view text, platform::Size device, std::vector<KeyCap>& caps);

// The caps the pointer rule uses from now on (empty: no pointer keys).
void SetKeyMap(std::vector<KeyCap> caps);

// The pointer rule, on the window thread: a PointerDown inside a cap holds
// its key until that pointer goes up, is cancelled or moves out of the cap;
// the pointer's client position is mapped through `shown` and must lie inside
// the client area of `client` pixels. Other events are passed over.
void HandlePointerEvent(const platform::Event& event, const Presentation& shown,
                        platform::Size client);
// Every pointer lets go of its key (the focus was lost, the client area
// changed).
void ReleasePointers();

}  // namespace host
