// Finds the sounds in what an audio device played, as SDL's disk audio
// driver writes it: raw signed 16-bit mono samples at 44100 Hz.
//
//   audio_runs FILE
//
// Prints one line per run of sound between silences of at least 20 ms:
// "run START_MS LENGTH_MS FREQUENCY_HZ", the frequency from zero crossings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) return 0;  // nothing was played at all
  std::vector<std::int16_t> s;
  std::int16_t buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, sizeof buffer[0], 4096, f)) > 0)
    s.insert(s.end(), buffer, buffer + got);
  std::fclose(f);

  constexpr int rate = 44100;
  constexpr std::size_t gap = rate / 50;  // 20 ms of silence ends a run
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::abs(s[i]) < 64) ++i;
    if (i == s.size()) break;
    const std::size_t start = i;
    std::size_t last = i, crossings = 0;
    for (; i < s.size() && i - last < gap; ++i) {
      if (std::abs(s[i]) >= 64) last = i;
      if (i > start && (s[i] >= 0) != (s[i - 1] >= 0)) ++crossings;
    }
    const std::size_t length = last - start + 1;
    std::printf("run %zu %zu %zu\n", start * 1000 / rate, length * 1000 / rate,
                crossings * rate / 2 / std::max<std::size_t>(i - start, 1));
  }
  return 0;
}
