// The beep: which file each kind plays and how long the game stands still.
// Each test runs a small program on the headless backend, so each runs in a
// process of its own.
#include <gtest/gtest.h>

#include "io/io.h"
#include "platform/headless/headless.h"
#include "tests/support/fixtures.h"

namespace {

std::uint8_t soundSetting = 0;

// Beeps of kinds 0, 1 and 2, then waits for ever.
void ThreeBeeps() {
  io::SoundOn = soundSetting;
  io::Beep(0);
  io::Beep(1);
  io::Beep(2);
  for (;;) platform::SleepMs(1000);
}

TEST(Beep, SoundOffPausesWithoutASound) {
  soundSetting = 0;
  headless::Start(ThreeBeeps);
  ASSERT_TRUE(headless::RunUntil(999));
  EXPECT_TRUE(headless::Sounds().empty());
  const std::vector<headless::SleepRecord> sleeps = headless::Sleeps();
  ASSERT_GE(sleeps.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sleeps[i].start, 120 * i);
    EXPECT_EQ(sleeps[i].ms, 120);
  }
}

TEST(Beep, SoundOnPlaysTheFileOfItsKindToItsEnd) {
  // The generated beeps in the build folder: 70 ms and 90 ms.
  soundSetting = 1;
  headless::Start(ThreeBeeps);
  ASSERT_TRUE(headless::RunUntil(999));
  const std::vector<headless::Sound> sounds = headless::Sounds();
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0].path, "res/sound/beep0.wav");
  EXPECT_EQ(sounds[1].path, "res/sound/beep1.wav");
  EXPECT_EQ(sounds[2].path, "res/sound/beep1.wav");  // every kind but 0 is kind 1
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    EXPECT_TRUE(sounds[i].fromFile);
    if (i > 0) {
      EXPECT_EQ(sounds[i].start,
                sounds[i - 1].start + sounds[i - 1].length);  // one after the other
    }
  }
  EXPECT_EQ(sounds[0].length, 70);
  EXPECT_EQ(sounds[1].length, 90);
}

TEST(Beep, MissingFilesPlayTheDefaultBeep) {
  fixtures::TempDir empty;
  fixtures::WriteFile("res/sound/beep1.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'J', 'U', 'N', 'K'});
  soundSetting = 7;  // any non-zero value is on
  headless::Start(ThreeBeeps);
  ASSERT_TRUE(headless::RunUntil(999));
  const std::vector<headless::Sound> sounds = headless::Sounds();
  ASSERT_EQ(sounds.size(), 3u);
  for (const headless::Sound& s : sounds) {
    EXPECT_FALSE(s.fromFile) << s.path;
    EXPECT_EQ(s.length, headless::DefaultBeepMs);
  }
}

}  // namespace
