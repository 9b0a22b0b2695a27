// The beep: one of two sound files, played to its end, so the game stands
// still while it sounds; with sound off a silent pause of the same kind.
#include "io/io.h"
#include "platform/platform.h"

namespace io {

void Beep(std::uint8_t kind) {
  if (SoundOn == 0) {
    platform::SleepMs(120);
    return;
  }
  platform::PlayWavFile(
      platform::NativePath(kind == 0 ? "res\\sound\\beep0.wav" : "res\\sound\\beep1.wav"));
}

}  // namespace io
