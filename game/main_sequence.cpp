// The main sequence from the program's start to the title screen; it then
// hands over to the stage loop, which plays for ever. The program ends only
// when its window is closed.
#include "game/game.h"
#include "host/host.h"
#include "host/startup_observer.h"
#include "io/io.h"
#include "picture/picture.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace game {

namespace {

// The window's part of the settings file; reading it also sets io::SoundOn.
host::WindowSettings ReadWindowSettings() {
  const int preset = io::ReadSettings();
  host::StartupStepEnded(host::StartupStep::Settings);
  return {preset, io::ZoomAsked};
}

}  // namespace

void MainSequence() {
  // Start the window thread and wait, without a time limit, for its first
  // paint: from then on the window and the BackBuffer exist.
  host::FirstPaintDone.store(false, std::memory_order_relaxed);
  host::StartWindowThread();
  do {
    platform::SleepMs(20);
  } while (!host::FirstPaintDone.load(std::memory_order_acquire));

  host::StartupStepEnded(host::StartupStep::PaintSeen);
  picture::ConstructPictureTable();
  host::ConfigureWindow("MORVEX GLIMTOR", ReadWindowSettings);
  host::StartupStepEnded(host::StartupStep::Configured);
  FillDataList();
  screen::LoadScreenPictures();
  // The device's keys under the pointer, on the device picture as drawn; with
  // no picture there are no keys to press.
  const host::Bitmap* device = picture::PictureTable[picture::DeviceBody].file.DrawableBitmap();
  host::LoadKeyMap("res\\keys.txt",
                   device ? platform::Size{device->width, device->height} : platform::Size{});
  host::StartupStepEnded(host::StartupStep::Loaded);
  Game.StageNumber = 0;

  screen::ClearScreen();
  screen::Locate(5, 1);
  screen::PrintText("GLIMTOR", 0);
  screen::Locate(2, 3);
  screen::PrintText("PUSH [Enter] KEY", 0);
  io::WaitForEnter();

  StageLoop();
}

}  // namespace game
