// A gamepad for tests: SDL's virtual joystick, attached while the program
// runs, standing in for a pad plugged in. One whose type is a game controller
// has SDL's standard layout (button i is SDL_GameControllerButton i, axis i
// is SDL_GameControllerAxis i); one of no known type has no mapping, as a pad
// that SDL's database does not know.
#pragma once

#include <SDL.h>

namespace virtual_pad {

class Pad {
 public:
  // Attaches the pad. The game controller layer must be up.
  explicit Pad(bool mappable) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = Uint16(mappable ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN);
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = mappable ? "glimtor test pad" : "glimtor unknown pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return;
    id_ = SDL_JoystickGetDeviceInstanceID(index);
    joystick_ = SDL_JoystickOpen(index);
  }
  ~Pad() { Detach(); }
  Pad(const Pad&) = delete;
  Pad& operator=(const Pad&) = delete;

  bool Attached() const { return joystick_ != nullptr; }

  // The state is taken over at SDL's next update of its joysticks.
  void Button(SDL_GameControllerButton button, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
  }
  void Axis(SDL_GameControllerAxis axis, Sint16 value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, axis, value);
  }

  // Unplugs the pad.
  void Detach() {
    if (joystick_ == nullptr) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
        SDL_JoystickDetachVirtual(i);
        break;
      }
    }
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

}  // namespace virtual_pad
