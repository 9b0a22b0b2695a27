// The gamepads: SDL game controllers, opened as SDL announces them, merged
// into one snapshot that the game's key polls read.
#include "platform/sdl/gamepads.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace platform::sdl {

namespace {

using Clock = std::chrono::steady_clock;

// How old the snapshot may be before a read brings it up to date: the game
// polls several keys in a row every few milliseconds, and one update serves
// them all. With no pad open only a pad's arrival is waited for, less often.
constexpr auto RefreshWithPads = std::chrono::milliseconds(4);
constexpr auto RefreshWithoutPads = std::chrono::milliseconds(100);

// The events SDL would queue for every change on a pad. The state is read
// from the pads, not from these.
constexpr Uint32 ChangeEvents[] = {
    SDL_JOYAXISMOTION,
    SDL_JOYBALLMOTION,
    SDL_JOYHATMOTION,
    SDL_JOYBUTTONDOWN,
    SDL_JOYBUTTONUP,
    SDL_JOYBATTERYUPDATED,
    SDL_CONTROLLERAXISMOTION,
    SDL_CONTROLLERBUTTONDOWN,
    SDL_CONTROLLERBUTTONUP,
    SDL_CONTROLLERTOUCHPADDOWN,
    SDL_CONTROLLERTOUCHPADMOTION,
    SDL_CONTROLLERTOUCHPADUP,
    SDL_CONTROLLERSENSORUPDATE,
};

// The event that asks the window thread to start the layer, once asked for.
std::atomic<Uint32> startEventType{0};
std::atomic<bool> startAsked{false};
std::atomic<bool> started{false};
std::atomic<bool> hasFocus{false};

std::mutex padLock;
std::vector<SDL_GameController*> pads;  // guarded by padLock
Clock::time_point refreshedAt;          // guarded by padLock
GamepadState snapshot;                  // guarded by padLock

SDL_JoystickID InstanceOf(SDL_GameController* pad) {
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

// The stick of the pad pushed farthest wins on each axis.
int Farther(int a, int b) {
  return std::abs(b) > std::abs(a) ? b : a;
}

// Every open pad merged. Under padLock.
GamepadState Merge() {
  GamepadState s;
  const auto down = [](SDL_GameController* pad, SDL_GameControllerButton button) {
    return SDL_GameControllerGetButton(pad, button) != 0;
  };
  for (SDL_GameController* pad : pads) {
    s.up = s.up || down(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    s.down = s.down || down(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    s.left = s.left || down(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    s.right = s.right || down(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    s.a = s.a || down(pad, SDL_CONTROLLER_BUTTON_A);
    s.start = s.start || down(pad, SDL_CONTROLLER_BUTTON_START);
    s.stickX = Farther(s.stickX, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
    s.stickY = Farther(s.stickY, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  }
  return s;
}

// Asks the window thread to start the layer, once. Any thread.
void AskForStart() {
  const Uint32 type = startEventType.load();
  if (type == 0 || startAsked.exchange(true)) return;
  SDL_Event event{};
  event.type = type;
  // A full queue: the next read asks again.
  if (SDL_PushEvent(&event) != 1) startAsked.store(false);
}

void Start() {
  if (started.load()) return;
  // SDL announces the pads already there with SDL_CONTROLLERDEVICEADDED.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) started.store(true);
}

}  // namespace

void PrepareGamepads() {
  // The event loop leaves the joysticks alone: updating them from there
  // makes SDL end every event wait after a few seconds, pads or not, and
  // would still see a pad only when something else woke the loop.
  SDL_SetHintWithPriority(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0", SDL_HINT_OVERRIDE);
  for (const Uint32 type : ChangeEvents) SDL_EventState(type, SDL_IGNORE);
  const Uint32 type = SDL_RegisterEvents(1);
  if (type != Uint32(-1)) startEventType.store(type);
}

bool HandleGamepadEvent(const SDL_Event& event) {
  if (event.type == startEventType.load() && event.type != 0) {
    Start();
    return true;
  }
  if (event.type == SDL_JOYDEVICEADDED || event.type == SDL_JOYDEVICEREMOVED) {
    return true;  // the game controller layer announces the pads it can map
  }
  if (event.type != SDL_CONTROLLERDEVICEADDED && event.type != SDL_CONTROLLERDEVICEREMOVED) {
    return false;
  }
  std::lock_guard<std::mutex> guard(padLock);
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    // `which` is the device index here. A pad announced twice is open once.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
    for (SDL_GameController* pad : pads) {
      if (InstanceOf(pad) == id) return true;
    }
    if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) pads.push_back(pad);
  } else {
    // `which` is the instance id here.
    for (auto pad = pads.begin(); pad != pads.end(); ++pad) {
      if (InstanceOf(*pad) != event.cdevice.which) continue;
      SDL_GameControllerClose(*pad);
      pads.erase(pad);
      break;
    }
  }
  // The next read looks at the pads afresh.
  refreshedAt = {};
  return true;
}

void SetGamepadFocus(bool focused) {
  hasFocus.store(focused);
}

}  // namespace platform::sdl

namespace platform {

GamepadState ReadGamepads() {
  if (!sdl::started.load()) {
    sdl::AskForStart();
    return {};
  }
  if (!sdl::hasFocus.load()) return {};
  std::lock_guard<std::mutex> guard(sdl::padLock);
  const auto now = sdl::Clock::now();
  const auto age = sdl::pads.empty() ? sdl::RefreshWithoutPads : sdl::RefreshWithPads;
  if (sdl::refreshedAt == sdl::Clock::time_point{} || now - sdl::refreshedAt >= age) {
    // Reads what the pads sent since and looks for pads that came or went
    // (those are announced to the window thread's event loop).
    SDL_GameControllerUpdate();
    sdl::snapshot = sdl::Merge();
    sdl::refreshedAt = now;
  }
  return sdl::snapshot;
}

}  // namespace platform
