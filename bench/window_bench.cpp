// The real program in a real window: start-up, peak memory, draw-to-present
// latency, CPU while waiting, the pace of a scripted stage, the frames of the
// turning slides, and the same at the window's zooms; each against a baseline
// measured in the same run.
//
//   bench_window baseline=PROGRAM game=PROGRAM scripted=PROGRAM
//                trace_game=PROGRAM trace_scripted=PROGRAM
//                res=DIR [runs=N] [idle_s=S] [only=startup|zoom]
//
// Run under an X server with a window manager (bench.sh runs it under
// tests/xvfb/with-x.sh; only=zoom under a screen large enough for the large
// window at 3x). The programs:
//   baseline        our minimal SDL2 program (bench/baseline_window.cpp)
//   game            the normal build of morvex-glimtor
//   scripted        the normal build of morvex-glimtor-scripted (key script)
//   trace_game      morvex-glimtor-traced (draws, presents and the steps of
//                   the start-up stamped)
//   trace_scripted  morvex-glimtor-scripted-traced
// Each runs in a fresh folder of its own that holds only res/ (no settings
// file: small window, sound off), or res/ and a settings file for the zooms.
//
// Prints RESULT and DETAIL lines (bench/figures.h).
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/process.h"
#include "bench/stage_figures.h"
#include "bench/trace_reading.h"
#include "game/game.h"
#include "picture/picture.h"
#include "tests/support/routes.h"

namespace {

using namespace bench;

constexpr const char* GameCaption = "MORVEX GLIMTOR";
constexpr const char* BaselineCaption = "glimtor bench baseline";
constexpr double FrameMs = 1000.0 / 60.0;
// What the rules add to a start-up: the first-paint wait looks every 20 ms.
constexpr double PollStepMs = 20;

std::map<std::string, std::string> args;

std::string Arg(const std::string& name, const std::string& fallback = "") {
  const auto found = args.find(name);
  return found == args.end() ? fallback : found->second;
}

// ---- Start-up.

// The steps of the start-up in the order they end, from the start-up marks
// and the present trace.
const char* const StepNames[] = {"program",      "video",      "window-made", "shown",
                                 "first-paint",  "paint-seen", "settings",    "configured",
                                 "device-drawn", "loaded",     "placed",      "title-presented"};
const char* const StepText[] = {
    "the program's code runs (exec, dynamic loading)",
    "video system up (SDL, the X connection)",
    "window made",
    "window shown",
    "first paint done",
    "first paint seen by the game (20 ms looks)",
    "settings read (caption, icon, frame set before)",
    "window configured (placement handed over)",
    "device picture loaded and drawn",
    "pictures loaded (panel, 256 glyphs)",
    "window placed: its first paint at the new size",
    "title presented",
};
constexpr std::size_t StepCount = sizeof StepNames / sizeof *StepNames;
// The baseline program marks the first four steps too (its first frame is
// the fifth, the game's first paint).
constexpr std::size_t BaselineStepCount = 4;

// The moments of the steps of one traced start-up, ms from just before fork;
// NaN for a step not seen.
std::vector<double> StartUpSteps(const Trace& trace, std::int64_t spawned) {
  std::map<std::string, std::int64_t> at = trace.marks;
  for (const Present& p : trace.presents) {
    if (p.kind == 1) {
      at["first-paint"] = p.finished;
      break;
    }
  }
  for (const Draw& d : trace.draws) {
    if (d.x == 0 && d.y == 0 && d.w > 0) {
      at["device-drawn"] = d.returned;
      break;
    }
  }
  // The window manager has placed the window when it is painted again after
  // it was configured (the expose of its new size).
  if (const auto configured = at.find("configured"); configured != at.end()) {
    for (const Present& p : trace.presents) {
      if (p.kind == 1 && p.finished > configured->second) {
        at["placed"] = p.finished;
        break;
      }
    }
  }
  // Everything drawn before the title's wait for Enter: its last draw.
  if (const Present* shown = trace.PresentOf(trace.draws.back().number)) {
    at["title-presented"] = shown->finished;
  }
  std::vector<double> steps;
  for (const char* name : StepNames) {
    const auto found = at.find(name);
    steps.push_back(found == at.end() ? NAN : double(found->second - spawned) / 1e6);
  }
  return steps;
}

struct StartUpFigures {
  double baselineMs = 0, gameMs = 0, overMs = 0;  // medians; over: of the differences
  double baselineRssKib = 0;
  ResidentSplit baselineSplit;
};

// Process start to the first frame (baseline) or to the title screen
// presented (game), and the baseline's memory, over `runs` runs each, the two
// programs taking turns.
StartUpFigures StartUp(int runs) {
  std::vector<double> baseline, game, over, baselineRss;
  std::vector<std::vector<double>> steps(StepCount);
  std::vector<std::vector<double>> baselineSteps(BaselineStepCount);
  ResidentSplit split;
  for (int run = 0; run < runs; ++run) {
    {
      const fs::path folder = RunFolder(Arg("res"));
      const fs::path frame = folder / "first-frame";
      Child child = Spawn(Arg("baseline"), folder, {"GLIMTOR_BENCH_FIRST_FRAME=" + frame.string()});
      if (!WaitForLines(frame, 1, 10000)) Fail("the baseline presented no frame");
      const double ms = double(std::atoll(ReadFile(frame).c_str()) - child.spawned) / 1e6;
      const Trace marks = ReadTrace(frame);
      for (std::size_t i = 0; i < BaselineStepCount; ++i) {
        const std::int64_t at = marks.Mark(StepNames[i]);
        baselineSteps[i].push_back(at ? double(at - child.spawned) / 1e6 : NAN);
      }
      SleepMs(500);
      baselineRss.push_back(double(PeakRssKib(child.pid)));
      if (run == 0) split = ResidentByKind(child.pid);
      CloseAndWait(child, BaselineCaption);
      baseline.push_back(ms);
      RemoveFolder(folder);
    }
    {
      const fs::path folder = RunFolder(Arg("res"));
      const fs::path tracePath = folder / "trace";
      Child child = Spawn(Arg("trace_game"), folder, {"GLIMTOR_TRACE_FILE=" + tracePath.string()});
      SleepMs(2500);  // far more than the start-up takes; the title waits for Enter
      const std::int64_t closing = NowNs();
      CloseAndWait(child, GameCaption);
      const Trace trace = ReadTrace(tracePath);
      if (trace.draws.empty()) Fail("the traced game drew nothing");
      if (closing - trace.draws.back().returned < 1'000'000'000) {
        Fail("the game was still drawing a second before it was closed");
      }
      const std::vector<double> s = StartUpSteps(trace, child.spawned);
      if (std::isnan(s.back())) Fail("the title screen was never presented");
      for (std::size_t i = 0; i < StepCount; ++i) steps[i].push_back(s[i]);
      game.push_back(s.back());
      over.push_back(s.back() - baseline.back());
      RemoveFolder(folder);
    }
  }
  for (std::size_t i = 0; i < game.size(); ++i) {
    Detail("start-up run %zu|baseline %.1f ms|game %.1f ms|%+.1f ms", i + 1, baseline[i], game[i],
           over[i]);
  }
  // Where the time goes: each step's median moment, in the order of those
  // moments, and what it adds to the step before.
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t i = 0; i < StepCount; ++i) {
    std::vector<double> seen;
    for (const double ms : steps[i]) {
      if (!std::isnan(ms)) seen.push_back(ms);
    }
    const double at = Median(seen);
    if (std::isnan(at)) {
      Detail("start-up step|%-16s|not seen|%s", StepNames[i], StepText[i]);
    } else {
      order.push_back({at, i});
    }
  }
  std::sort(order.begin(), order.end());
  double previous = 0;
  for (const auto& [at, i] : order) {
    if (i < BaselineStepCount) {
      Detail("start-up step|%-16s|%6.1f ms|%+6.1f ms|%s|baseline %.1f ms", StepNames[i], at,
             at - previous, StepText[i], Median(baselineSteps[i]));
    } else {
      Detail("start-up step|%-16s|%6.1f ms|%+6.1f ms|%s", StepNames[i], at, at - previous,
             StepText[i]);
    }
    previous = at;
  }
  StartUpFigures f;
  f.baselineMs = Median(baseline);
  f.gameMs = Median(game);
  f.overMs = Median(over);
  f.baselineRssKib = Median(baselineRss);
  f.baselineSplit = split;
  Detail("start-up|baseline's first frame %.1f ms (median)|the game's first paint %.1f ms",
         f.baselineMs, Median(steps[4]));
  return f;
}

void StartUpResult(const StartUpFigures& f) {
  Result("start-up to title presented", Format("%.1f ms", f.gameMs) + Format(" (%+.1f)", f.overMs),
         Format("%.1f ms", f.baselineMs), f.gameMs / f.baselineMs,
         Format("<= baseline + %.0f ms", PollStepMs), f.overMs <= PollStepMs);
}

// ---- Memory.

// The pixels the game keeps, in KiB: every loaded picture's bitmap and its
// capture (each as large as the picture), and the pages of the BackBuffer
// that the draws of `trace` touched (its memory is taken only where drawn).
struct KeptPixels {
  double pictures = 0, backBuffer = 0;
  int loaded = 0;
  double Total() const { return pictures + backBuffer; }
};

KeptPixels PixelsKept(const Trace& trace) {
  KeptPixels kept;
  // The pictures, loaded by the game's own loader (headless backend).
  std::vector<std::string> names = {"MORVEX.g_", "c256.g_"};
  for (int code = 0; code < picture::GlyphCount; ++code) {
    char name[16];
    std::snprintf(name, sizeof name, "c%03d.g_", code);
    names.push_back(name);
  }
  for (const std::string& name : names) {
    picture::Picture slot;
    slot.SetCaptureDelay(-1);  // only the size is wanted here
    const std::string path = (fs::path(Arg("res")) / "chr" / name).string();
    if (slot.LoadFromFile(path.c_str()) != 1) continue;
    ++kept.loaded;
    kept.pictures += 2.0 * double(slot.file.width) * slot.file.height * 4 / 1024;
  }
  // The BackBuffer: one pixel array of the screen's size, which the
  // allocator takes from the system page-aligned, after a 16-byte header.
  const std::int64_t stride = std::int64_t(trace.screenWidth) * 4;
  std::set<std::int64_t> pages;
  for (const Draw& d : trace.draws) {
    for (int y = std::max(d.y, 0); y < std::min(d.y + d.h, trace.screenHeight); ++y) {
      const int left = std::max(d.x, 0);
      const int right = std::min(d.x + d.w, trace.screenWidth);
      if (right <= left) continue;
      const std::int64_t first = 16 + y * stride + std::int64_t(left) * 4;
      const std::int64_t last = 16 + y * stride + std::int64_t(right) * 4 - 1;
      for (std::int64_t page = first / 4096; page <= last / 4096; ++page) pages.insert(page);
    }
  }
  kept.backBuffer = double(pages.size()) * 4;
  return kept;
}

// ---- The stage, CPU and the zooms.

// The key script of stage 1 along a shortest route, Enter first.
std::vector<int> StageScript() {
  game::FillDataList();
  std::vector<int> keys = {platform::KeyEnter};
  for (const routes::Key& k : routes::ShortestKeys(1)) keys.push_back(k.vk);
  return keys;
}

fs::path WriteScript(const fs::path& folder, const std::vector<int>& keys) {
  const fs::path path = folder / "keys";
  std::ofstream out(path);
  out << "# Enter, then stage 1 along a shortest route\n";
  for (const int key : keys) out << key << "\n";
  return path;
}

// What a bare loop of `ms` sleeps costs this machine over `seconds`: the
// floor under any program that polls every `ms`, measured on this thread.
double SleepLoopCpu(int ms, int seconds) {
  timespec before{}, after{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  const std::int64_t until = NowNs() + std::int64_t(seconds) * 1'000'000'000;
  while (NowNs() < until) SleepMs(ms);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  return double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9;
}

// CPU over `seconds` of a running child, in seconds.
double CpuOver(const Child& child, int seconds) {
  const double before = CpuSeconds(child.pid);
  SleepMs(seconds * 1000);
  return CpuSeconds(child.pid) - before;
}

// A traced stage: the figures, the trace and the peak memory at its end.
struct TracedStage {
  StageFigures figures;
  Trace trace;
  long peakRssKib = 0;
};

// Plays stage 1 in the traced scripted program, with `settings` as the
// settings file's text (none when empty).
TracedStage TraceStage(const char* label, const std::vector<int>& script,
                       const std::string& settings) {
  const fs::path folder = RunFolder(Arg("res"));
  if (!settings.empty()) std::ofstream(folder / "MORVEX_GLIMTOR_ini.txt") << settings;
  const fs::path log = folder / "key-log";
  const fs::path tracePath = folder / "trace";
  Child child =
      Spawn(Arg("trace_scripted"), folder,
            {"GLIMTOR_KEY_SCRIPT=" + WriteScript(folder, script).string(),
             "GLIMTOR_KEY_LOG=" + log.string(), "GLIMTOR_TRACE_FILE=" + tracePath.string()});
  if (!WaitForLines(log, script.size(), 120000)) Fail("the traced stage did not finish");
  SleepMs(4500);  // the fanfare, the pause and the next banner
  TracedStage stage;
  stage.peakRssKib = PeakRssKib(child.pid);
  CloseAndWait(child, GameCaption);
  stage.trace = ReadTrace(tracePath);
  stage.figures = AnalyseStage(label, script, ReadKeyLog(log), stage.trace);
  RemoveFolder(folder);
  return stage;
}

void SlideResult(const std::string& figure, const StageFigures& f) {
  const int frames = 8 * f.turns;
  Result(figure, std::to_string(f.framesPresented) + " of " + std::to_string(frames),
         std::to_string(f.turns) + " turns x 8", frames ? double(f.framesPresented) / frames : 0,
         "8 of 8, every turn", f.turns > 0 && f.turnsWhole == f.turns);
}

// Draw to present, the slides and the memory at zooms 1, 2 and 3 of the large
// window. Needs a screen that holds the large window at 3x.
void Zooms(const std::vector<int>& script) {
  std::map<int, TracedStage> stages;
  for (const int zoom : {1, 2, 3}) {
    const std::string label = "zoom " + std::to_string(zoom) + "x";
    // Large window, sound off, the zoom.
    TracedStage stage = TraceStage(label.c_str(), script, "1,0," + std::to_string(zoom));
    Detail("%s|screen %dx%d|client %dx%d|zoom shown %d|peak memory %ld KiB", label.c_str(),
           stage.trace.screenWidth, stage.trace.screenHeight, stage.trace.clientWidth,
           stage.trace.clientHeight, stage.trace.zoom, stage.peakRssKib);
    if (stage.trace.zoom != zoom) {
      Skipped("zoom figures", "this build shows zoom " + std::to_string(stage.trace.zoom) +
                                  " when asked for " + std::to_string(zoom) +
                                  " (no zoom field in its settings, or the screen " +
                                  std::to_string(stage.trace.screenWidth) + "x" +
                                  std::to_string(stage.trace.screenHeight) + " cannot hold it)");
      return;
    }
    stages[zoom] = std::move(stage);
  }
  for (const auto& [zoom, stage] : stages) {
    const StageFigures& f = stage.figures;
    const std::string at = " at " + std::to_string(zoom) + "x";
    // At 1x the targets of the window's own figures; zoomed, 2 ms and a frame.
    const double p50Target = zoom == 1 ? 0.25 * FrameMs : 2.0;
    Result("draw to present, p50" + at, Format("%.2f ms", f.p50), Format("%.1f ms", FrameMs),
           f.p50 / FrameMs, Format("<= %.2f ms", p50Target), f.p50 <= p50Target);
    Result("draw to present, p99" + at, Format("%.2f ms", f.p99), Format("%.1f ms", FrameMs),
           f.p99 / FrameMs, Format("<= %.1f ms", FrameMs), f.p99 <= FrameMs);
    SlideResult("slide frames presented" + at, f);
    if (zoom == 1) continue;
    // Growth over 1x against the zoomed window's surface (4 bytes a pixel).
    const double growth = double(stage.peakRssKib - stages[1].peakRssKib);
    const double surface = double(stage.trace.clientWidth) * stage.trace.clientHeight * 4 / 1024;
    Result("peak memory growth over 1x" + at, Format("%.1f MiB", growth / 1024),
           Format("%.1f MiB", surface / 1024), growth / surface, "<= 1 (the window surface)",
           growth <= surface);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos) Fail("arguments are name=value: " + a);
    args[a.substr(0, eq)] = a.substr(eq + 1);
  }
  for (const char* name : {"baseline", "game", "scripted", "trace_game", "trace_scripted", "res"}) {
    if (Arg(name).empty()) Fail(std::string("missing ") + name + "=");
  }
  const int runs = std::max(1, std::atoi(Arg("runs", "7").c_str()));
  const int idleSeconds = std::max(1, std::atoi(Arg("idle_s", "10").c_str()));
  const std::vector<int> script = StageScript();

  if (Arg("only") == "zoom") {
    Zooms(script);
    return 0;
  }

  // 1. Start-up and the baseline's memory.
  const StartUpFigures startUp = StartUp(runs);
  if (Arg("only") == "startup") {  // for quick rounds while working on start-up
    StartUpResult(startUp);
    return 0;
  }

  // The floor under the two CPU figures: bare loops of the same sleeps.
  const double floor1 = SleepLoopCpu(1, idleSeconds);
  const double floor5 = SleepLoopCpu(5, idleSeconds);
  Detail("floor: a bare loop of sleeps|1 ms: %.2f%% of a core|5 ms: %.2f%% of a core",
         floor1 / idleSeconds * 100, floor5 / idleSeconds * 100);

  // 2. Waiting at the title: CPU, and the peak memory up to there.
  double titleCpu = 0;
  long titleRss = 0;
  ResidentSplit titleSplit;
  {
    const fs::path folder = RunFolder(Arg("res"));
    Child child = Spawn(Arg("game"), folder, {});
    SleepMs(3000);
    titleCpu = CpuOver(child, idleSeconds);
    titleRss = PeakRssKib(child.pid);
    titleSplit = ResidentByKind(child.pid);
    CloseAndWait(child, GameCaption);
    RemoveFolder(folder);
  }

  // 3. A whole stage, then idling in the next: CPU, and the peak memory.
  double stageCpu = 0;
  long stageRss = 0;
  {
    const fs::path folder = RunFolder(Arg("res"));
    const fs::path log = folder / "key-log";
    Child child = Spawn(Arg("scripted"), folder,
                        {"GLIMTOR_KEY_SCRIPT=" + WriteScript(folder, script).string(),
                         "GLIMTOR_KEY_LOG=" + log.string()});
    if (!WaitForLines(log, script.size(), 120000)) Fail("the scripted stage did not finish");
    SleepMs(5000);  // the fanfare, the pause and the next banner
    stageCpu = CpuOver(child, idleSeconds);
    stageRss = PeakRssKib(child.pid);
    CloseAndWait(child, GameCaption);
    RemoveFolder(folder);
  }

  // 4. The same stage traced: pace, slides, latency; and the pixels it drew.
  const TracedStage traced = TraceStage("stage 1", script, "");
  const StageFigures& stage = traced.figures;
  const KeptPixels kept = PixelsKept(traced.trace);

  const double gameRss = double(std::max(titleRss, stageRss));
  const double allowed = startUp.baselineRssKib + kept.Total();
  Detail("peak memory|baseline %.0f KiB|game at the title %ld KiB|after a stage %ld KiB",
         startUp.baselineRssKib, titleRss, stageRss);
  Detail("pixels kept|%d pictures, bitmaps and captures %.0f KiB|BackBuffer pages drawn %.0f KiB",
         kept.loaded, kept.pictures, kept.backBuffer);
  Detail(
      "resident by kind|baseline: files %ld, private %ld, shared %ld KiB|"
      "game at the title: files %ld, private %ld, shared %ld KiB",
      startUp.baselineSplit.files, startUp.baselineSplit.anonymous, startUp.baselineSplit.shared,
      titleSplit.files, titleSplit.anonymous, titleSplit.shared);

  StartUpResult(startUp);
  Result("peak memory (RSS)", Format("%.1f MiB", gameRss / 1024),
         Format("%.1f MiB", allowed / 1024) +
             Format(" (%.1f + pixels)", startUp.baselineRssKib / 1024),
         gameRss / allowed, "<= 1", gameRss <= allowed);
  Result("draw to present, p50", Format("%.2f ms", stage.p50), Format("%.1f ms", FrameMs),
         stage.p50 / FrameMs, "<= 0.25", stage.p50 / FrameMs <= 0.25);
  Result("draw to present, p99", Format("%.2f ms", stage.p99), Format("%.1f ms", FrameMs),
         stage.p99 / FrameMs, "<= 1", stage.p99 / FrameMs <= 1);
  Result("CPU waiting at the title", Format("%.3f s", titleCpu),
         Format("%.0f s", double(idleSeconds)), titleCpu / idleSeconds, "<= 0.02",
         titleCpu / idleSeconds <= 0.02);
  Result("CPU idling in a stage", Format("%.3f s", stageCpu), Format("%.0f s", double(idleSeconds)),
         stageCpu / idleSeconds, "<= 0.01", stageCpu / idleSeconds <= 0.01);
  Result("scripted stage, wall time", Format("%.0f ms", stage.wallMs),
         Format("%.0f ms", stage.imposedMs), stage.wallMs / stage.imposedMs, "<= 1.05",
         stage.wallMs / stage.imposedMs <= 1.05);
  SlideResult("slide frames presented", stage);
  return 0;
}
