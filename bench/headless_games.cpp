// Whole games on the headless backend, one after another in one process:
// every game walks the three stages along shortest routes, with each key
// pressed as soon as the game polls, and ends on the game-over screen. Prints
// how many games one CPU second of the whole process (every thread) plays, in
// the RESULT format of bench_window.
//
//   bench_headless_games [GAMES]
//
// Run it in a folder that holds res/ and no settings file (sound off).
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/game.h"
#include "platform/headless/headless.h"
#include "tests/support/routes.h"

namespace {

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Taps the keys of one whole game and runs it to the game-over screen's wait
// for Enter. False when the game did not get there or did not score 100 three
// times.
bool PlayOneGame(const std::vector<int>& keys) {
  for (const int key : keys) headless::TapKey(key);
  if (!headless::RunUntilSleep(1)) return false;
  for (const double score : game::Game.StageScores) {
    if (score != 100) return false;
  }
  return headless::PendingTaps() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 500;
  headless::Options options;
  options.record = false;  // memory stays flat over many games
  headless::Start(game::MainSequence, options);
  if (!headless::RunUntilSleep(1)) {  // the title waits for Enter
    std::fprintf(stderr, "the title was not reached\n");
    return 1;
  }
  // The whole game's keys: Enter (at the title or the game-over screen), then
  // the three stages.
  std::vector<int> keys = {platform::KeyEnter};
  for (int stage = 1; stage <= 3; ++stage) {
    for (const routes::Key& k : routes::ShortestKeys(stage)) keys.push_back(k.vk);
  }

  // One game first, so that start-up and first touches are not counted.
  if (!PlayOneGame(keys)) {
    std::fprintf(stderr, "the first game did not end as expected\n");
    return 1;
  }
  const std::int64_t virtualStart = headless::Now();
  const double cpuStart = ProcessCpuSeconds();
  const double wallStart = WallSeconds();
  for (int i = 0; i < games; ++i) {
    if (!PlayOneGame(keys)) {
      std::fprintf(stderr, "game %d did not end as expected\n", i + 2);
      return 1;
    }
  }
  const double cpu = ProcessCpuSeconds() - cpuStart;
  const double wall = WallSeconds() - wallStart;
  const double virtualSeconds = double(headless::Now() - virtualStart) / 1000.0 / games;
  const double perCpuSecond = games / cpu;
  std::printf("DETAIL|whole games, headless|%d games|%.3f CPU s|%.3f wall s|%.1f virtual s each\n",
              games, cpu, wall, virtualSeconds);
  std::printf("RESULT|whole games, headless|%.0f games|1 CPU s|%.1f|>= 200|%s\n", perCpuSecond,
              perCpuSecond, perCpuSecond >= 200 ? "PASS" : "MISS");
  return 0;
}
