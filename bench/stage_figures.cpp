// The figures of a traced stage (see stage_figures.h).
#include "bench/stage_figures.h"

#include <algorithm>

#include "bench/figures.h"
#include "bench/process.h"
#include "platform/platform.h"

namespace bench {

namespace {

// The pauses the rules impose on a stage (sound off: every beep a pause).
constexpr double BannerMs = 1000;
constexpr double BeepMs = 120;
constexpr double SlideFrameMs = 40;
constexpr double FanfareMs = 12 * 120;
constexpr double GoalPauseMs = 1000;
constexpr double IdlePollMs = 5;

bool IsTurn(int key) {
  return key == platform::KeyDigit0 + 4 || key == platform::KeyDigit0 + 6;
}

}  // namespace

StageFigures AnalyseStage(const char* label, const std::vector<int>& script,
                          const std::vector<KeySeen>& keys, const Trace& trace) {
  StageFigures f;
  if (keys.size() != script.size()) Fail("the script was not played to its end");
  const std::int64_t start = keys.front().at;  // Enter seen: the stage begins
  const std::int64_t lastKey = keys.back().at;
  // The stage ends where the next one begins: its banner clears the screen.
  std::int64_t end = 0;
  for (const Draw& d : trace.draws) {
    if (d.returned > lastKey && d.x == 115 && d.y == 78) {
      end = d.returned;
      break;
    }
  }
  if (end == 0) Fail("the next stage's banner was not drawn");
  int beeps = 0;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    ++beeps;
    if (IsTurn(keys[i].key)) ++f.turns;
  }
  const long long idlePolls = keys.back().emptyPolls - keys.front().emptyPolls;
  f.wallMs = double(end - start) / 1e6;
  f.imposedMs = BannerMs + BeepMs * beeps + SlideFrameMs * 8 * f.turns + FanfareMs + GoalPauseMs +
                IdlePollMs * double(idlePolls);
  Detail("%s|%d keys, %d turns, %lld idle polls|imposed %.0f ms|wall %.1f ms", label, beeps,
         f.turns, idlePolls, f.imposedMs, f.wallMs);

  // Slides: after a turn key's beep, eight bursts of drawing 40 ms apart.
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (!IsTurn(keys[i].key)) continue;
    std::vector<std::vector<const Draw*>> bursts;
    const Draw* previous = nullptr;
    for (const Draw& d : trace.draws) {
      if (d.returned <= keys[i].at) continue;
      if (previous == nullptr || d.returned - previous->returned > 20'000'000) {
        if (bursts.size() == 8) break;
        bursts.emplace_back();
      }
      bursts.back().push_back(&d);
      previous = &d;
    }
    int presented = 0;
    for (const auto& burst : bursts) {
      if (burst.size() != 34) {
        Detail("%s|turn at key %zu|a slide frame of %zu draws, not 34", label, i, burst.size());
      }
      // The frame was on the screen whole when a present showed its last
      // draw before the next frame's first.
      const Present* p = trace.PresentOf(burst.back()->number);
      if (p != nullptr && p->covered == burst.back()->number) ++presented;
    }
    f.framesPresented += presented;
    if (presented == 8 && bursts.size() == 8) ++f.turnsWhole;
  }

  // Latency of every draw of the stage.
  std::vector<double> latency;
  for (const Draw& d : trace.draws) {
    if (d.returned < start || d.returned > end || d.w <= 0 || d.h <= 0) continue;
    const Present* p = trace.PresentOf(d.number);
    if (p == nullptr) Fail("a draw of the stage was never presented");
    latency.push_back(std::max(0.0, double(p->finished - d.returned) / 1e6));
  }
  f.draws = latency.size();
  f.p50 = Quantile(latency, 0.50);
  f.p99 = Quantile(latency, 0.99);
  f.max = Quantile(latency, 1.0);
  Detail("%s|latency of %zu draws|p50 %.3f ms|p99 %.3f ms|max %.3f ms", label, f.draws, f.p50,
         f.p99, f.max);
  return f;
}

}  // namespace bench
