// Blocking beeps. The audio device is chosen once per process, so each case
// runs in a fresh process of its own (a death test that must exit with 0).
// SDL's disk driver writes what would be heard into a file, as 16-bit mono at
// 44100 Hz: the format the backend opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path TempPath(const std::string& name) {
  return fs::temp_directory_path() / ("glimtor-audio-" + std::to_string(getpid()) + "-" + name);
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PCM WAV file of `frames` frames, each sample given by `sample`.
template <typename Sample>
std::vector<std::uint8_t> MakeWav(int rate, int channels, int bits, int frames, Sample sample) {
  std::vector<std::uint8_t> b;
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  const std::uint32_t dataBytes = std::uint32_t(frames * channels * bits / 8);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put(36 + dataBytes, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);  // PCM
  put(std::uint32_t(channels), 2);
  put(std::uint32_t(rate), 4);
  put(std::uint32_t(rate * channels * bits / 8), 4);
  put(std::uint32_t(channels * bits / 8), 2);
  put(std::uint32_t(bits), 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(dataBytes, 4);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) put(std::uint32_t(sample(i)), bits / 8);
  }
  return b;
}

// A pattern that the device format carries unchanged and that silence never
// matches.
std::int16_t Pattern(int i, int seed) {
  return std::int16_t(1000 + (i * 37 + seed) % 20000);
}

std::vector<std::int16_t> ReadSamples(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// Where `wanted` lies in `heard`, or -1.
long Find(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& wanted) {
  const auto at = std::search(heard.begin(), heard.end(), wanted.begin(), wanted.end());
  return at == heard.end() ? -1 : long(at - heard.begin());
}

// What the disk driver wrote as runs of sound between silences: the length
// of each run, in samples, where a run ends after 64 quiet samples.
std::vector<long> Runs(const fs::path& path, int level) {
  std::vector<long> runs;
  long start = -1, last = -1, index = 0;
  for (std::int16_t s : ReadSamples(path)) {
    if (s >= level || s <= -level) {
      if (start < 0 || index - last > 64) {
        if (start >= 0) runs.push_back(last - start + 1);
        start = index;
      }
      last = index;
    }
    ++index;
  }
  if (start >= 0) runs.push_back(last - start + 1);
  return runs;
}

// Waits, bounded, until the disk driver has written `samples` samples.
void WaitForSamples(const fs::path& path, std::size_t samples) {
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until) {
    std::error_code ec;
    if (fs::file_size(path, ec) >= samples * 2) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

long long TimedPlay(const fs::path& path) {
  const auto start = Clock::now();
  platform::PlayWavFile(path.string());
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  std::printf("played %s: blocked %lld ms\n", path.filename().c_str(), (long long)ms);
  return ms;
}

void UseDiskDriver(const fs::path& output) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
}

// In the fresh process, failures go to stderr, which the parent shows.
class FailuresToStderr : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (result.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                   result.line_number(), result.message());
    }
  }
};

// Runs `body` in a process of its own; its gtest failures make it exit 1.
#define IN_FRESH_PROCESS(body)                                                          \
  do {                                                                                  \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                     \
    EXPECT_EXIT(                                                                        \
        {                                                                               \
          ::testing::UnitTest::GetInstance()->listeners().Append(new FailuresToStderr); \
          body;                                                                         \
          std::fflush(stdout);                                                          \
          std::_Exit(::testing::Test::HasFailure() ? 1 : 0);                            \
        },                                                                              \
        ::testing::ExitedWithCode(0), "");                                              \
  } while (0)

void FilesPlayInFullOneAfterTheOther() {
  const fs::path output = TempPath("heard.raw");
  UseDiskDriver(output);
  constexpr int Frames = 44100 * 3 / 10;  // 300 ms
  const fs::path first = TempPath("first.wav");
  const fs::path second = TempPath("second.wav");
  WriteFile(first, MakeWav(44100, 1, 16, Frames, [](int i) { return Pattern(i, 1); }));
  WriteFile(second, MakeWav(44100, 1, 16, Frames, [](int i) { return Pattern(i, 7); }));

  EXPECT_GE(TimedPlay(first), 300);
  EXPECT_GE(TimedPlay(second), 300);

  std::vector<std::int16_t> a(Frames), b(Frames);
  for (int i = 0; i < Frames; ++i) a[i] = Pattern(i, 1), b[i] = Pattern(i, 7);
  WaitForSamples(output, 3 * Frames);
  const std::vector<std::int16_t> heard = ReadSamples(output);
  const long at = Find(heard, a);
  const long bt = Find(heard, b);
  EXPECT_GE(at, 0) << "first sound not heard in full";
  EXPECT_GE(bt, at + Frames) << "second sound missing or overlapping the first";
  fs::remove(output), fs::remove(first), fs::remove(second);
}

void OtherFormatsAreConverted() {
  const fs::path output = TempPath("heard.raw");
  UseDiskDriver(output);
  const fs::path wav = TempPath("stereo8.wav");
  // 200 ms of 8-bit stereo at 22050 Hz: a loud square wave.
  WriteFile(wav, MakeWav(22050, 2, 8, 4410, [](int i) { return (i / 20) % 2 ? 16 : 240; }));
  EXPECT_GE(TimedPlay(wav), 200);
  WaitForSamples(output, 3 * 8820);
  // One run of 200 ms at 44100 Hz; resampling may round off a sample or two.
  const std::vector<long> runs = Runs(output, 10000);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0], 8820, 4);
  fs::remove(output), fs::remove(wav);
}

void RatesAndChannelsAtTheLimitsAreConverted() {
  const fs::path output = TempPath("heard.raw");
  UseDiskDriver(output);
  // 200 ms each of a loud square wave: the lowest and the highest rate, the
  // most channels, and a rate far below any in use. The converter leaves out
  // about half a frame of the source at the end.
  struct Case {
    int rate, channels, frames, margin;
  } cases[] = {{1000, 1, 200, 50}, {768000, 1, 153600, 50}, {48000, 8, 9600, 50}, {50, 1, 10, 450}};
  std::size_t played = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const fs::path wav = TempPath("limits.wav");
    // A square wave of 25 Hz; below a few hundred Hz, where the converter
    // would smooth it away, a steady level.
    const int half = c.rate / 50;
    WriteFile(wav, MakeWav(c.rate, c.channels, 16, c.frames, [half](int i) {
                return std::int16_t(half >= 10 && (i / half) % 2 ? -20000 : 20000);
              }));
    EXPECT_GE(TimedPlay(wav), 200);
    ++played;
    WaitForSamples(output, (played + 2) * 8820);
    const std::vector<long> runs = Runs(output, 10000);
    ASSERT_EQ(runs.size(), played);
    EXPECT_NEAR(runs.back(), 8820, c.margin);
    fs::remove(wav);
  }
  fs::remove(output);
}

void UnplayableFilesPlayTheDefaultBeep() {
  const fs::path output = TempPath("heard.raw");
  UseDiskDriver(output);
  const fs::path garbage = TempPath("garbage.wav");
  std::vector<std::uint8_t> bytes = MakeWav(44100, 1, 16, 100, [](int) { return 1; });
  bytes.resize(30);  // the format chunk cut short
  WriteFile(garbage, bytes);
  const fs::path empty = TempPath("empty.wav");
  WriteFile(empty, {});
  const fs::path huge = TempPath("huge.wav");
  WriteFile(huge, MakeWav(44100, 1, 16, 10, [](int) { return 1; }));
  fs::resize_file(huge, 17u << 20);  // over the size that is read at all
  const fs::path missing = TempPath("missing.wav");

  std::size_t played = 0;
  for (const fs::path& path : {missing, garbage, empty, huge}) {
    SCOPED_TRACE(path.filename().string());
    EXPECT_GE(TimedPlay(path), 100);
    ++played;
    // The default beep: a square wave of about 100 ms, ramped at both ends.
    WaitForSamples(output, (played + 2) * 4410);
    const std::vector<long> runs = Runs(output, 3000);
    ASSERT_EQ(runs.size(), played);
    EXPECT_NEAR(runs.back(), 4410, 200);
  }
  fs::remove(output), fs::remove(garbage), fs::remove(empty), fs::remove(huge);
}

void WithoutADeviceTheSoundsLengthPasses() {
  setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
  const fs::path wav = TempPath("long.wav");
  WriteFile(wav, MakeWav(8000, 1, 16, 2400, [](int i) { return Pattern(i, 3); }));  // 300 ms
  EXPECT_GE(TimedPlay(wav), 300);
  EXPECT_GE(TimedPlay(TempPath("missing.wav")), 100);
  fs::remove(wav);
}

TEST(PlayWavFile, FilesPlayInFullOneAfterTheOther) {
  IN_FRESH_PROCESS(FilesPlayInFullOneAfterTheOther());
}
TEST(PlayWavFile, OtherFormatsAreConverted) {
  IN_FRESH_PROCESS(OtherFormatsAreConverted());
}
TEST(PlayWavFile, RatesAndChannelsAtTheLimitsAreConverted) {
  IN_FRESH_PROCESS(RatesAndChannelsAtTheLimitsAreConverted());
}
TEST(PlayWavFile, UnplayableFilesPlayTheDefaultBeep) {
  IN_FRESH_PROCESS(UnplayableFilesPlayTheDefaultBeep());
}
TEST(PlayWavFile, WithoutADeviceTheSoundsLengthPasses) {
  IN_FRESH_PROCESS(WithoutADeviceTheSoundsLengthPasses());
}

}  // namespace
