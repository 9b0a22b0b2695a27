// The SDL backend's beep with sound files that are no files: each plays the
// default beep (here in silence, with no audio device) and returns.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/platform.h"
#include "tests/support/fixtures.h"

namespace {

TEST(SdlSoundFault, EntriesThatAreNoFilesPlayTheDefaultBeep) {
  setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);  // no device at all
  fixtures::TempDir folder;
  ASSERT_EQ(mkfifo("pipe.wav", 0600), 0);
  std::filesystem::create_directory("folder.wav");
  for (const char* path : {"pipe.wav", "folder.wav"}) {
    SCOPED_TRACE(path);
    // On this thread, the game thread's part; a watchdog ends the process
    // if the call never returns.
    std::atomic<bool> returned{false};
    std::thread watchdog([&returned, path] {
      for (int i = 0; i < 500 && !returned; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!returned) {
        std::fprintf(stderr, "PlayWavFile(%s) never returned\n", path);
        std::_Exit(1);
      }
    });
    platform::PlayWavFile(path);
    returned = true;
    watchdog.join();
  }
}

}  // namespace
