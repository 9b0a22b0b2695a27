/*
 * Turns the text description of two beeps into WAV bytes in three steps that share no state:
 * parsing, synthesis and encoding. The parser holds the range checks, and the later steps rely on
 * them without checking again. The parsed sample rate must go to both later steps, since a
 * different rate in the WAV header would change pitch and length. The parser counts on Fail not
 * returning.
 */
#include "tools/beeps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace assets {

BeepSet ParseBeeps(const Source& source) {
  const std::vector<SourceLine>& lines = source.lines;
  BeepSet set;
  for (const SourceLine& line : lines) {
    // The first word is read unchecked, so the source must hold only lines with at least one word.
    const auto words = SplitWords(line);
    if (words[0] == "rate") {
      if (words.size() != 2) line.Fail("expected: rate HZ");
      // 0 stands for "not set", which works because the lowest accepted rate is 8000.
      if (set.sampleRate != 0) line.Fail("the rate is set twice");
      set.sampleRate = ParseInt(line, words[1], 8000, 96000, "the sample rate");
      continue;
    }
    // The number of beeps read so far gives the only name allowed next, which enforces the order
    // and rules out duplicates.
    const std::size_t index = set.beeps.size();
    const std::string expected = "beep" + std::to_string(index);
    if (index > 1 || words[0] != expected) {
      line.Fail(index > 1 ? "only beep0 and beep1 are made"
                          : "expected the line of " + expected + ", not \"" + words[0] + "\"");
    }
    BeepTone beep;
    beep.name = words[0];
    // Where a value goes, its accepted range, and whether the line has set it.
    struct Field {
      double* value;
      double low, high;
      bool seen = false;
    };
    // Read as a real number so that all fields share one pointer type; checked to be whole further
    // down.
    double harmonics = 0;
    // The entries point into this line's locals, so the table is built anew for each beep.
    std::map<std::string, Field> fields = {
        {"frequency", {&beep.frequency, 50, 12000}}, {"length", {&beep.lengthMs, 10, 2000}},
        {"attack", {&beep.attackMs, 0, 500}},        {"release", {&beep.releaseMs, 0, 500}},
        {"volume", {&beep.volume, 0.01, 1}},         {"harmonics", {&harmonics, 1, 50}}};
    for (std::size_t k = 1; k < words.size(); ++k) {
      const auto equals = words[k].find('=');
      // Without '=' the key is the whole word, so a bare "volume" is found in the table; the test
      // for npos below still rejects it.
      const std::string key = words[k].substr(0, equals);
      auto field = fields.find(key);
      if (equals == std::string::npos || field == fields.end()) {
        line.Fail(
            "expected NAME=VALUE with NAME one of frequency, length, attack, release, "
            "volume, harmonics, not \"" +
            words[k] + "\"");
      }
      if (field->second.seen) line.Fail(key + " is set twice");
      field->second.seen = true;
      *field->second.value =
          ParseReal(line, words[k].substr(equals + 1), field->second.low, field->second.high, key);
    }
    for (const auto& [key, field] : fields) {
      if (!field.seen) line.Fail(key + " is not set");
    }
    if (harmonics != std::floor(harmonics)) line.Fail("harmonics must be a whole number");
    beep.harmonics = int(harmonics);
    if (beep.attackMs + beep.releaseMs > beep.lengthMs) {
      line.Fail("attack and release together are longer than the beep");
    }
    set.beeps.push_back(beep);
  }
  if (set.sampleRate == 0) source.Fail("the rate is not set");
  if (set.beeps.size() != 2) source.Fail("beep0 and beep1 must both be set");
  // Checked only now because the rate line may come after the beeps. At 8000 Hz, 4000 is refused.
  for (const BeepTone& beep : set.beeps) {
    if (beep.frequency >= set.sampleRate / 2.0) {
      source.Fail(beep.name + " is too high for the sample rate");
    }
  }
  return set;
}

std::vector<std::int16_t> SynthesiseBeep(const BeepTone& beep, int sampleRate) {
  // 70 ms at 44100 Hz gives 3087 samples.
  const int count = int(std::lround(beep.lengthMs * sampleRate / 1000));
  const int attack = int(std::lround(beep.attackMs * sampleRate / 1000));
  const int release = int(std::lround(beep.releaseMs * sampleRate / 1000));
  // A piezo disc driven by a square wave: the odd harmonics with falling
  // weight, cut off well below half the sample rate so nothing folds back.
  std::vector<double> wave(count);
  const double twoPi = 2 * std::numbers::pi;
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / sampleRate;
    double v = 0;
    for (int h = 0; h < beep.harmonics; ++h) {
      const int n = 2 * h + 1;
      // Harmonics only rise, so the first one too high ends the sum: for 2000 Hz at 44100 the
      // limit is 19845, so 18000 stays and 22000 goes.
      if (beep.frequency * n > 0.45 * sampleRate) break;
      v += std::sin(twoPi * beep.frequency * n * t) / n;
    }
    wave[i] = v;
  }
  // Shaped so the sound starts and stops without a click: a straight rise,
  // and a fall along a quarter cosine that reaches silence on the last sample.
  for (int i = 0; i < count; ++i) {
    double gain = 1;
    // An attack of 0 never gets here, so there is no division by zero; the release below is
    // guarded the same way.
    if (i < attack) gain = double(i) / attack;
    const int fromEnd = count - 1 - i;
    // Rounding to samples can make rise and fall overlap slightly; the lower gain then wins.
    if (fromEnd < release)
      gain = std::min(gain, std::sin(0.5 * std::numbers::pi * fromEnd / release));
    wave[i] *= gain;
  }
  // Measured after shaping, so the volume sets the level of the finished sound. A wave of zeros
  // gets scale 0 instead of a division by zero.
  double peak = 0;
  for (double v : wave) peak = std::max(peak, std::abs(v));
  std::vector<std::int16_t> samples(count);
  const double scale = peak > 0 ? beep.volume * 32767 / peak : 0;
  // With the volume at most 1, results stay within 32767 either way and the cast cannot wrap.
  for (int i = 0; i < count; ++i) samples[i] = std::int16_t(std::lround(wave[i] * scale));
  return samples;
}

std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples, int sampleRate) {
  std::vector<std::uint8_t> out;
  // WAV numbers are stored low byte first.
  auto put16 = [&](std::uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  auto tag = [&](const char* t) {
    for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(t[k]));
  };
  const std::uint32_t dataSize = std::uint32_t(samples.size()) * 2;
  tag("RIFF");
  // Counts what follows this field: 4 for "WAVE", 24 for the format chunk and 8 for the data
  // chunk's header, then the samples.
  put32(36 + dataSize);
  tag("WAVE");
  tag("fmt ");
  // Size of the format fields up to the "data" tag.
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(std::uint32_t(sampleRate));
  put32(std::uint32_t(sampleRate) * 2);  // bytes a second
  put16(2);                              // bytes a frame
  put16(16);                             // bits a sample
  tag("data");
  put32(dataSize);
  // The unsigned cast keeps the bit pattern: -2 becomes FFFE, written as FE FF.
  for (std::int16_t s : samples) put16(std::uint16_t(s));
  return out;
}

}  // namespace assets
