// The present trace of the benchmarks' traced programs: an observer of draws
// and presents that stamps each with the steady clock, installed before the
// program starts. Linked only into morvex-glimtor-traced and
// morvex-glimtor-scripted-traced; the game itself has none of it.
//
// A draw is numbered when it is copied into the BackBuffer and stamped when it
// returns to its caller; a present records the number of draws copied before
// it took the BackBuffer's dirty part and the moment it finished. Times are
// std::chrono::steady_clock in nanoseconds, the same clock in every process.
// When the window closes the records go to the file named by the environment
// variable GLIMTOR_TRACE_FILE.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "bench/trace_marks.h"
#include "host/present_observer.h"

namespace {

using host::PresentKind;

// Room for a long session; draws past it are counted but not recorded.
constexpr std::uint64_t MaxDraws = 1u << 21;
constexpr std::uint64_t MaxPresents = 1u << 20;

// Plain records without initializers: the arrays below are made with
// default-initializing new, which leaves their pages untouched (and so costs
// neither time nor memory) until a record lands in them.
struct DrawRecord {
  std::int64_t returned;  // ns
  int x, y, width, height;
};

struct PresentRecord {
  std::uint64_t covered;
  std::int64_t finished;  // ns
  PresentKind kind;
};

static_assert(std::is_trivially_default_constructible_v<DrawRecord> &&
              std::is_trivially_default_constructible_v<PresentRecord>);

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Guarded by the BackBuffer's lock (the count and the areas); the return
// stamps are written by the drawing thread and published through `returned`.
std::uint64_t drawsCopied = 0;
std::atomic<std::uint64_t> drawsReturned{0};
std::unique_ptr<DrawRecord[]> draws;
// Window thread only.
std::uint64_t presentCount = 0;
std::unique_ptr<PresentRecord[]> presents;

std::uint64_t DrawCopiedLocked(const platform::Rect& area) {
  if (!draws) draws.reset(new DrawRecord[MaxDraws]);
  const std::uint64_t number = ++drawsCopied;
  if (number <= MaxDraws) {
    DrawRecord& d = draws[number - 1];
    d.returned = 0;
    d.x = area.x;
    d.y = area.y;
    d.width = area.width;
    d.height = area.height;
  }
  return number;
}

std::uint64_t DrawsCopiedLocked() {
  return drawsCopied;
}

void DrawReturned(std::uint64_t draw) {
  if (draw == 0 || draw > MaxDraws) return;
  draws[draw - 1].returned = NowNs();
  // Draws return in the order they were numbered (one drawing thread).
  drawsReturned.store(draw, std::memory_order_release);
}

void PresentFinished(std::uint64_t covered, PresentKind kind) {
  const std::int64_t now = NowNs();
  if (!presents) presents.reset(new PresentRecord[MaxPresents]);
  if (presentCount < MaxPresents) presents[presentCount++] = {covered, now, kind};
}

void WriteFile() {
  const char* name = std::getenv("GLIMTOR_TRACE_FILE");
  if (name == nullptr || *name == '\0') return;
  std::FILE* file = std::fopen(name, "w");
  if (file == nullptr) return;
  const std::uint64_t returned = drawsReturned.load(std::memory_order_acquire);
  for (std::uint64_t i = 0; i < returned; ++i) {
    const DrawRecord& d = draws[i];
    std::fprintf(file, "draw %llu %lld %d %d %d %d\n", static_cast<unsigned long long>(i + 1),
                 static_cast<long long>(d.returned), d.x, d.y, d.width, d.height);
  }
  for (std::uint64_t i = 0; i < presentCount; ++i) {
    const PresentRecord& p = presents[i];
    std::fprintf(file, "present %llu %lld %d\n", static_cast<unsigned long long>(p.covered),
                 static_cast<long long>(p.finished), static_cast<int>(p.kind));
  }
  bench::WriteStartupMarks(file);
  std::fclose(file);
}

struct Trace final : host::PresentObserver {
  unsigned long long DrawCopiedLocked(const platform::Rect& area) override {
    return ::DrawCopiedLocked(area);
  }
  unsigned long long DrawsCopiedLocked() override { return ::DrawsCopiedLocked(); }
  void DrawReturned(unsigned long long draw) override { ::DrawReturned(draw); }
  void PresentFinished(unsigned long long covered, PresentKind kind) override {
    ::PresentFinished(covered, kind);
  }
  void WindowClosing() override { WriteFile(); }
};

Trace trace;

// Installed before main() runs, so the first draw is already seen.
const bool installed = (host::ActivePresentObserver = &trace, true);

}  // namespace
