// The real program on the SDL backend with a gamepad plugged in by a test:
// SDL's virtual joystick, driven by commands read from standard input, one a
// line, each answered with "ok" (or "error ...") on standard output once
// carried out:
//
//   attach                  plugs in a pad with the standard layout (waits
//                           until the game has started reading pads)
//   press BUTTON MS         holds BUTTON (up down left right a start) for MS
//   stick X Y MS            holds the left stick at (X, Y) for MS, then
//                           centres it
//
// Run from a folder that holds res/, like the game.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "game/game.h"
#include "platform/platform.h"
#include "tests/platform/sdl/virtual_pad.h"

namespace {

void Reply(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Driver() {
  const std::map<std::string, SDL_GameControllerButton> buttons = {
      {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
      {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
      {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
      {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
      {"a", SDL_CONTROLLER_BUTTON_A},
      {"start", SDL_CONTROLLER_BUTTON_START},
  };
  std::unique_ptr<virtual_pad::Pad> pad;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "attach") {
      for (int i = 0; i < 1000 && SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0; ++i) SleepMs(10);
      pad = std::make_unique<virtual_pad::Pad>(true);
      Reply(pad->Attached() ? "ok" : std::string("error ") + SDL_GetError());
    } else if (command == "press" && pad) {
      std::string name;
      int ms = 0;
      in >> name >> ms;
      const auto button = buttons.find(name);
      if (button == buttons.end()) {
        Reply("error no button " + name);
        continue;
      }
      pad->Button(button->second, true);
      SleepMs(ms);
      pad->Button(button->second, false);
      Reply("ok");
    } else if (command == "stick" && pad) {
      int x = 0, y = 0, ms = 0;
      in >> x >> y >> ms;
      pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, Sint16(x));
      pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, Sint16(y));
      SleepMs(ms);
      pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
      pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
      Reply("ok");
    } else {
      Reply("error " + line);
    }
  }
}

}  // namespace

int main() {
  std::thread(Driver).detach();
  return platform::RunProgram(game::MainSequence);
}
