// A long soak: a thousand games in one program on the headless backend, each
// played by a seeded random script of keys that mostly follows a shortest
// route from wherever the player stands, mixed with held keys, idle spells,
// key mashing and two keys at once. Time moves in short random steps; at
// every stop (the game thread is then blocked in a sleep or a beep) the
// player must stand on an open cell inside the border and the stage data
// must be read exactly as far as the stage in play. Every stage must end with
// a score the rules allow, every game with their average, and memory and
// threads must stay flat between game 100 and the last.
//
// GLIMTOR_SOAK_SEED=N repeats a run; GLIMTOR_SOAK_GAMES=N changes its length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/headless/headless.h"
#include "tests/support/routes.h"
#include "tests/support/screen_reader.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef SOAK_UNDER_ADDRESS_SANITIZER
#define SOAK_UNDER_ADDRESS_SANITIZER 0
#endif

namespace {

using routes::Cell;
using screen_reader::ReadRow;

constexpr int LongestStepMs = 900;  // below the 1 s pauses of the goal and the game over

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? std::strtoull(value, nullptr, 10) : fallback;
}

// Resident memory in KiB and the number of threads of this process.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4;
}
int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// The keys a player might touch: every key the game polls.
std::vector<int> AllKeys() {
  std::vector<int> keys = {platform::KeyEnter, platform::KeyLeft, platform::KeyUp,
                           platform::KeyRight, platform::KeyDown};
  for (int k = 48; k <= 90; ++k) keys.push_back(k);
  for (int k = platform::KeyPad0; k <= platform::KeyPad0 + 9; ++k) keys.push_back(k);
  return keys;
}

// The keys that move: the digits 2, 4, 6, 8 on both keyboards and the arrows.
const int MovingKeys[] = {'2',
                          '4',
                          '6',
                          '8',
                          platform::KeyPad0 + 2,
                          platform::KeyPad0 + 4,
                          platform::KeyPad0 + 6,
                          platform::KeyPad0 + 8,
                          platform::KeyDown,
                          platform::KeyLeft,
                          platform::KeyRight,
                          platform::KeyUp};

// The same movement as digit key `digit`, on a keyboard picked at random.
int AnyKeyFor(int digit, std::mt19937_64& rng) {
  switch (rng() % 3) {
    case 0:
      return '0' + digit;
    case 1:
      return platform::KeyPad0 + digit;
    default:
      return digit == 8   ? platform::KeyUp
             : digit == 2 ? platform::KeyDown
             : digit == 4 ? platform::KeyLeft
                          : platform::KeyRight;
  }
}

// The facing of R as a step on the map.
Cell Facing(double r) {
  if (r == 3) return {0, 1};
  if (r == -3) return {0, -1};
  if (r == 1) return {1, 0};
  return {-1, 0};
}

double FloorToTenth(double v) {
  return std::floor(v * 10) / 10;
}

class Soak {
 public:
  explicit Soak(std::uint64_t seed) : rng_(seed) {}

  std::mt19937_64 rng_;
  int games = 0;
  std::int64_t taps = 0, holds = 0, idles = 0, mashes = 0, chords = 0, stops = 0;

  // Lets the program run a random short while and checks what it shows.
  void Step(int maxMs = LongestStepMs) {
    ASSERT_TRUE(headless::RunFor(1 + std::int64_t(rng_() % maxMs))) << "the program ended";
    ++stops;
    Observe();
  }

  // Checks every invariant at a stop, and the score when a goal is new.
  void Observe() {
    const game::GameState& g = game::Game;
    const int stage = int(g.StageNumber);
    ASSERT_EQ(g.StageNumber, stage);
    ASSERT_GE(stage, 0);
    ASSERT_LE(stage, 3);
    // The stage data is read exactly up to the end of the stage in play.
    ASSERT_EQ(game::DataList.readPosition, 15 * stage);
    if (stage == 0) return;  // the title
    if (stage != stage_) {
      ASSERT_TRUE(stage == stage_ + 1 || (stage == 1 && stage_ == 3)) << stage_ << " -> " << stage;
      stage_ = stage;
      stageSeenAt_ = headless::Now();
      goalSeen_ = false;
    }
    for (int row = 0; row < 14; ++row) {
      ASSERT_EQ(g.MazeRows[row], game::DataList.items[15 * (stage - 1) + row]);
    }
    if (!InStage()) return;
    // On an open cell inside the border, facing along an axis.
    ASSERT_TRUE(g.X == std::floor(g.X) && g.Y == std::floor(g.Y)) << g.X << "," << g.Y;
    ASSERT_GE(g.X, 2);
    ASSERT_LE(g.X, 11);
    ASSERT_GE(g.Y, 2);
    ASSERT_LE(g.Y, 11);
    ASSERT_EQ(g.MazeRows[int(g.Y)][std::size_t(g.X)], ' ')
        << "player in a wall at " << g.X << "," << g.Y << " of stage " << stage;
    ASSERT_TRUE(g.R == 1 || g.R == -1 || g.R == 3 || g.R == -3) << g.R;
    ASSERT_TRUE(g.TurnIndex == 1 || g.TurnIndex == 5 || g.TurnIndex == 9 || g.TurnIndex == 13);
    ASSERT_EQ(g.S2 * 2, std::floor(g.S2 * 2));
    if (AtGoal() && !goalSeen_) {
      goalSeen_ = true;
      CheckStageScore(stage);
    }
  }

  // At a goal: the score is what the rules make of the moves and the idle
  // counter, and the moves are at least a shortest route of our own search.
  void CheckStageScore(int stage) {
    const game::GameState& g = game::Game;
    const double shortest = double(routes::Route(stage, {2, 2}).size());
    EXPECT_EQ(g.SC, shortest) << "stage " << stage;
    EXPECT_EQ(g.S1, std::floor(g.S1));
    EXPECT_GE(g.S1, shortest) << "fewer moves than the shortest route, stage " << stage;
    // An idle poll takes 5 ms and adds 0.5; the stage began at most a step
    // before it was first seen.
    EXPECT_LE(g.S2, double(headless::Now() - stageSeenAt_ + LongestStepMs) / 10);
    const double score = g.StageScores[stage - 1];
    EXPECT_EQ(score, FloorToTenth(g.SC / g.S1 * 100 - g.S2 / 100)) << "stage " << stage;
    EXPECT_LE(score, 100 - g.S2 / 100);
    scores_[stage - 1] = score;
    const host::Bitmap shown = headless::WindowPixels();
    EXPECT_EQ(ReadRow(shown, 0, 9, 13), "GOAL!");
    const std::string text = numtext::FormatNumber(score);
    EXPECT_EQ(ReadRow(shown, 2, 11, 10 + int(text.size())), text);
  }

  // The stage banner shows before the player is put on the start cell: until
  // then the position is the last stage's goal (or nothing, before the first
  // stage) and no move has been made.
  static bool InStage() {
    const game::GameState& g = game::Game;
    return g.StageNumber >= 1 && !(g.S1 == 0 && (g.X + g.Y == 0 || g.X + g.Y == 22));
  }
  static bool AtGoal() { return InStage() && game::Game.X + game::Game.Y == 22; }
  // At a goal, or in the banner after one: the player is not walking.
  static bool Finishing() {
    return game::Game.StageNumber >= 1 && game::Game.X + game::Game.Y == 22;
  }

  // One random piece of play. Each returns early at a goal.
  void Play() {
    const int pick = int(rng_() % 100);
    if (pick < 62) {
      FollowRoute();
    } else if (pick < 72) {
      Hold(1);
    } else if (pick < 76) {
      Hold(2);
    } else if (pick < 88) {
      Idle();
    } else {
      Mash();
    }
  }

  // A few keys of a shortest route from where the player stands.
  void FollowRoute() {
    const game::GameState& g = game::Game;
    if (!InStage()) return Step();
    const Cell at{int(g.X), int(g.Y)};
    const std::vector<routes::Key> keys =
        routes::Keys(at, Facing(g.R), routes::Route(int(g.StageNumber), at));
    const std::size_t count = std::min<std::size_t>(keys.size(), 1 + rng_() % 12);
    for (std::size_t i = 0; i < count; ++i) {
      headless::TapKey(AnyKeyFor(keys[i].vk - '0', rng_));
      ++taps;
    }
    WaitForTaps();
  }

  // One or two moving keys held down for a while.
  void Hold(int count) {
    std::vector<int> held;
    for (int i = 0; i < count; ++i) held.push_back(MovingKeys[rng_() % std::size(MovingKeys)]);
    for (const int k : held) headless::PressKey(k);
    ++(count == 1 ? holds : chords);
    const std::int64_t until = headless::Now() + 20 + std::int64_t(rng_() % 700);
    while (headless::Now() < until && !AtGoal() && !HasFailure()) Step();
    for (const int k : held) headless::ReleaseKey(k);
  }

  // No key at all for a while: nothing moves, so one stop at its end.
  void Idle() {
    ++idles;
    Step(500);
  }

  // A burst of random taps of any key the game polls.
  void Mash() {
    ++mashes;
    static const std::vector<int> keys = AllKeys();
    const int count = 2 + int(rng_() % 12);
    for (int i = 0; i < count; ++i) {
      headless::TapKey(keys[rng_() % keys.size()]);
      ++taps;
    }
    WaitForTaps();
  }

  // Runs until the game has seen every tap, or a goal comes first.
  void WaitForTaps() {
    for (int i = 0; i < 2000 && headless::PendingTaps() > 0 && !AtGoal() && !HasFailure(); ++i) {
      Step();
    }
  }

  // From a stage's goal to the next stage's start; after stage 3 through
  // the game-over screen and its wait for Enter.
  void FinishStage() {
    const int stage = int(game::Game.StageNumber);
    if (stage == 3) {
      // The game-over screen comes 2.4 s after the goal and stays 1 s
      // before the wait for Enter: steps shorter than that see it.
      bool shown = false;
      for (int i = 0; i < 200 && !shown && !HasFailure(); ++i) {
        Step();
        shown = ReadRow(headless::WindowPixels(), 0) == "     GAME OVER      ";
      }
      ASSERT_TRUE(shown) << "no game-over screen";
      const double average = FloorToTenth((scores_[0] + scores_[1] + scores_[2]) / 3);
      EXPECT_EQ(game::Game.S1, average);
      const std::string text = numtext::FormatNumber(average);
      EXPECT_EQ(ReadRow(headless::WindowPixels(), 3, 8, 7 + int(text.size())), text);
      PassEnter();
    }
    // Through the banner of the next stage to its start.
    for (int i = 0; i < 200 && Finishing() && !HasFailure(); ++i) Step();
    ASSERT_FALSE(Finishing()) << "stuck at the goal of stage " << stage << " at " << headless::Now()
                              << " ms, " << headless::PendingTaps() << " taps waiting";
    if (stage == 3) ++games;
  }

  // Enter as a player gives it: tapped, or held down until the game has
  // taken it and a while longer (any taps still waiting then go to the next
  // stage).
  void PassEnter() {
    if (headless::PendingTaps() == 0 && rng_() % 2 == 0) {
      headless::TapKey(platform::KeyEnter);
      ++taps;
      return;
    }
    headless::PressKey(platform::KeyEnter);
    ++holds;
    const int before = game::DataList.readPosition;
    for (int i = 0; i < 200 && game::DataList.readPosition == before && !HasFailure(); ++i) {
      Step();
    }
    const std::int64_t until = headless::Now() + std::int64_t(rng_() % 600);
    while (headless::Now() < until && !HasFailure()) Step();
    headless::ReleaseKey(platform::KeyEnter);
  }

 private:
  static bool HasFailure() { return testing::Test::HasFailure(); }

  int stage_ = 0;
  std::int64_t stageSeenAt_ = 0;
  bool goalSeen_ = false;
  double scores_[3] = {0, 0, 0};
};

TEST(Soak, ThousandGamesOfRandomKeys) {
  const std::uint64_t seed = EnvNumber("GLIMTOR_SOAK_SEED", std::random_device{}());
  const int gameCount = int(EnvNumber("GLIMTOR_SOAK_GAMES", 1000));
  std::printf("soak seed %llu (repeat with GLIMTOR_SOAK_SEED=%llu), %d games\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
              gameCount);
  std::fflush(stdout);
  SCOPED_TRACE("GLIMTOR_SOAK_SEED=" + std::to_string(seed));
  RecordProperty("seed", std::to_string(seed));

  headless::Options options;
  options.record = false;  // records would grow with every game
  headless::Start(game::MainSequence, options);
  ASSERT_TRUE(headless::RunUntilSleep(1, 60000));  // the title
  Soak soak(seed);
  soak.PassEnter();

  const int sampleAt = std::min(100, gameCount);
  long residentAtSample = 0;
  int threadsAtSample = 0;
  while (soak.games < gameCount && !testing::Test::HasFailure()) {
    if (soak.AtGoal()) {
      soak.FinishStage();
      if (soak.games == sampleAt && residentAtSample == 0) {
        residentAtSample = ResidentKiB();
        threadsAtSample = ThreadCount();
      }
    } else {
      soak.Play();
    }
  }
  ASSERT_FALSE(testing::Test::HasFailure());
  const long resident = ResidentKiB();
  const int threads = ThreadCount();
  std::printf(
      "soak: %d games, %lld stops, %lld taps, %lld held keys, %lld chords, %lld idle spells, "
      "%lld mashes, %lld virtual s; resident %ld KiB at game %d and %ld KiB at the end; %d "
      "threads at game %d and %d at the end\n",
      soak.games, (long long)soak.stops, (long long)soak.taps, (long long)soak.holds,
      (long long)soak.chords, (long long)soak.idles, (long long)soak.mashes,
      (long long)(headless::Now() / 1000), residentAtSample, sampleAt, resident, threadsAtSample,
      sampleAt, threads);
  EXPECT_EQ(threads, threadsAtSample);
#if !SOAK_UNDER_ADDRESS_SANITIZER
  // Flat: a little allocator slack, nothing that grows with the games played.
  // (AddressSanitizer keeps freed memory in a quarantine that fills as the
  // games go on, so there the resident size says nothing about the game's.)
  EXPECT_LE(resident - residentAtSample, 2048)
      << "KiB more after " << gameCount - sampleAt << " games";
#endif

  headless::CloseWindow();
  EXPECT_FALSE(headless::RunFor(10));
  EXPECT_EQ(headless::ExitCode(), 0);
}

}  // namespace
