// The two beeps, synthesised like a small piezo buzzer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/source_text.h"

namespace assets {

struct BeepTone {
  std::string name;      // the file's name without ".wav"
  double frequency = 0;  // Hz
  double lengthMs = 0;   // the whole sound, attack and release included
  double attackMs = 0;   // rise from silence
  double releaseMs = 0;  // fall back to silence at the end
  double volume = 0;     // peak level, 0 to 1 of full scale
  int harmonics = 1;     // odd harmonics of a square wave summed: 1 gives a pure tone
};

struct BeepSet {
  int sampleRate = 0;
  std::vector<BeepTone> beeps;  // "beep0" and "beep1", in this order
};

// Reads beeps.txt: a "rate HZ" line, then one line per beep:
// "NAME frequency=HZ length=MS attack=MS release=MS volume=V harmonics=N".
BeepSet ParseBeeps(const Source& source);

// The beep's samples, 16-bit signed, mono.
std::vector<std::int16_t> SynthesiseBeep(const BeepTone& beep, int sampleRate);

// A mono 16-bit PCM WAV file of the samples.
std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples, int sampleRate);

}  // namespace assets
