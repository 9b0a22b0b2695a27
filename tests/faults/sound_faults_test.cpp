// Broken sound files and no audio device, with sound switched on: every beep
// that cannot be played from its file is the default beep, and the game
// plays on at the same pace.
#include "tests/faults/faults.h"

namespace {

using faults::Bytes;
using faults::Cut;
using faults::Entry;
using faults::Fixed;
using faults::Make;
using faults::Wav;

// What the beeps must be.
struct Outcome {
  bool fromFile = false;  // the file plays (as far as it goes)
};
using Case = faults::Case<Outcome>;
using SoundFault = faults::FaultSuite<Outcome>;
using NoAudioDevice = faults::InGoodFolder;

const Case Cases[] = {
    {"missing", faults::Remove()},
    {"empty", Fixed({})},
    {"text", Fixed({'b', 'e', 'e', 'p', '\n'})},
    {"riff_but_not_wave", Fixed({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '})},
    {"header_cut", Fixed(Cut(Wav(1600, 16000, 1600), 20))},
    {"zero_byte_rate", Fixed(Wav(1600, 0, 1600))},
    {"no_data_chunk", Fixed(Cut(Wav(0, 16000, 0), 36))},
    {"huge_length_claim", Fixed(Wav(0xFFFFFFF0u, 1, 64)), true},
    {"directory", Make(Entry::Directory)},
    {"fifo", Make(Entry::Fifo)},
    {"read_error", Make(Entry::ReadError)},
};

TEST_P(SoundFault, BeepsPlayOnAtTheirPace) {
  const Case& c = GetParam();
  fixtures::WriteFile("MORVEX_GLIMTOR_ini.txt", {'0', '\n', '1', '\n'});
  for (const char* file : {"res/sound/beep0.wav", "res/sound/beep1.wav"}) c.lay(file);

  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle());
  EXPECT_EQ(io::SoundOn, 1);
  faults::PlayFromTitle({});
  const std::vector<headless::Sound> sounds = headless::Sounds();
  ASSERT_FALSE(sounds.empty());
  for (const headless::Sound& s : sounds) {
    EXPECT_EQ(s.fromFile, c.expect.fromFile) << s.path << " at " << s.start;
    if (!c.expect.fromFile) {
      EXPECT_EQ(s.length, headless::DefaultBeepMs) << s.path << " at " << s.start;
    }
    // No sound holds the game for longer than the longest one ever played.
    EXPECT_LE(s.length, 30000) << s.path << " at " << s.start;
  }
  for (std::size_t i = 1; i < sounds.size(); ++i) {
    EXPECT_GE(sounds[i].start, sounds[i - 1].start + sounds[i - 1].length) << "sound " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Broken, SoundFault, testing::ValuesIn(Cases), faults::CaseName());

TEST_F(NoAudioDevice, BeepsKeepThePaceAndNothingIsHeard) {
  fixtures::WriteFile("MORVEX_GLIMTOR_ini.txt", {'0', ',', '1'});
  headless::Options options;
  options.audioDevice = false;
  ASSERT_NO_FATAL_FAILURE(faults::StartToTitle(options));
  EXPECT_EQ(io::SoundOn, 1);
  faults::PlayFromTitle({});
  EXPECT_TRUE(headless::Sounds().empty());
}

}  // namespace
