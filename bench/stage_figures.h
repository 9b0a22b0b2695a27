// The figures of a traced stage: its pace against the pauses the game's rules
// impose, whether every frame of the turning slides reached the screen, and
// how soon each draw was presented.
#pragma once

#include <cstddef>
#include <vector>

#include "bench/trace_reading.h"

namespace bench {

struct StageFigures {
  double wallMs = 0, imposedMs = 0;
  int turns = 0, framesPresented = 0, turnsWhole = 0;
  double p50 = 0, p99 = 0, max = 0;  // draw to present, ms
  std::size_t draws = 0;
};

// `script` is the key script played (Enter, then stage 1 along a shortest
// route), `keys` the key log, `trace` the present trace of the same run.
// `label` names the run in its DETAIL lines.
StageFigures AnalyseStage(const char* label, const std::vector<int>& script,
                          const std::vector<KeySeen>& keys, const Trace& trace);

}  // namespace bench
