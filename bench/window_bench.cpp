// The real program in a real window: start-up, peak memory, draw-to-present
// latency, CPU while waiting, the pace of a scripted stage and the frames of
// the turning slides, each against a baseline measured in the same run.
//
//   bench_window baseline=PROGRAM game=PROGRAM scripted=PROGRAM
//                trace_game=PROGRAM trace_scripted=PROGRAM
//                res=DIR trace_res=DIR [runs=N] [idle_s=S] [only=startup]
//
// Run under an X server with a window manager (bench.sh runs it under
// tests/xvfb/with-x.sh). The programs:
//   baseline        our minimal SDL2 program (bench/baseline_window.cpp)
//   game            the normal build of morvex-glimtor
//   scripted        the normal build of morvex-glimtor-scripted (key script)
//   trace_game      morvex-glimtor-traced (draws and presents stamped)
//   trace_scripted  morvex-glimtor-scripted-traced
// Each runs in a fresh folder of its own that holds only res/ (no settings
// file: small window, sound off).
//
// Prints one line per figure:
//   RESULT|figure|value|baseline|ratio|target|PASS or MISS
// and DETAIL lines with what the figures are made of.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/game.h"
#include "tests/support/routes.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* GameCaption = "MORVEX GLIMTOR";
constexpr const char* BaselineCaption = "glimtor bench baseline";
constexpr double FrameMs = 1000.0 / 60.0;

// The pauses the rules impose on a stage (sound off: every beep a pause).
constexpr double BannerMs = 1000;
constexpr double BeepMs = 120;
constexpr double SlideFrameMs = 40;
constexpr double FanfareMs = 12 * 120;
constexpr double GoalPauseMs = 1000;
constexpr double IdlePollMs = 5;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::map<std::string, std::string> args;

std::string Arg(const std::string& name, const std::string& fallback = "") {
  const auto found = args.find(name);
  return found == args.end() ? fallback : found->second;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_window: %s\n", why.c_str());
  std::exit(1);
}

// ---- Processes.

struct Child {
  pid_t pid = -1;
  std::int64_t spawned = 0;  // just before fork
  fs::path folder;
};

// A fresh folder that holds res/ (a link to `res`) and nothing else.
fs::path RunFolder(const std::string& res) {
  char name[] = "/tmp/glimtor-bench.XXXXXX";
  if (mkdtemp(name) == nullptr) Fail("cannot make a run folder");
  fs::create_directory_symlink(fs::absolute(res), fs::path(name) / "res");
  return name;
}

// Starts `program` in `folder` with `env` added to the environment.
Child Spawn(const std::string& name, const fs::path& folder, const std::vector<std::string>& env) {
  const std::string program = fs::absolute(name).string();
  Child child;
  child.folder = folder;
  child.spawned = NowNs();
  child.pid = fork();
  if (child.pid < 0) Fail("fork failed");
  if (child.pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    // What the program says goes to a log in its folder.
    if (std::FILE* log = std::fopen("stderr.log", "w")) dup2(fileno(log), 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Runs a helper command to its end; its exit code.
int RunCommand(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Quiet: wmctrl reports a window that went while it was being closed.
    if (std::FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 2);
    std::vector<char*> list;
    for (const std::string& a : argv) list.push_back(const_cast<char*>(a.c_str()));
    list.push_back(nullptr);
    execvp(list[0], list.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits up to `ms` for the child to end; true when it has ended.
bool WaitEnd(Child& child, int ms, int* code = nullptr) {
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) {
      if (code != nullptr) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      child.pid = -1;
      return true;
    }
    if (waited >= ms) return false;
    SleepMs(10);
  }
}

// Closes the window with the given caption as its close button does, and
// waits for the program to end (killing it after a while).
void CloseAndWait(Child& child, const char* caption) {
  RunCommand({"wmctrl", "-F", "-c", caption});
  if (!WaitEnd(child, 5000)) {
    std::fprintf(stderr, "bench_window: %s did not end when closed\n", caption);
    kill(child.pid, SIGKILL);
    WaitEnd(child, 5000);
  }
}

// Removes a run folder; what its program wrote to stderr is shown first.
void RemoveFolder(const fs::path& folder) {
  std::ifstream log(folder / "stderr.log");
  std::string line;
  if (std::getline(log, line) && !line.empty()) {
    std::printf("DETAIL|a program said|%s\n", line.c_str());
  }
  std::error_code error;
  fs::remove_all(folder, error);
}

// The process's peak resident set (VmHWM) in KiB.
long PeakRssKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// CPU time (user + system) of every thread the process has had, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> f;
  std::string field;
  while (fields >> field) f.push_back(field);
  // After the command: state is field 3 of stat, utime 14 and stime 15.
  if (f.size() < 13) return -1;
  const double ticks = std::atof(f[11].c_str()) + std::atof(f[12].c_str());
  return ticks / double(sysconf(_SC_CLK_TCK));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits up to `ms` for a file to hold at least `lines` lines.
bool WaitForLines(const fs::path& path, std::size_t lines, int ms) {
  for (int waited = 0; waited <= ms; waited += 10) {
    const std::string text = ReadFile(path);
    if (std::size_t(std::count(text.begin(), text.end(), '\n')) >= lines) return true;
    SleepMs(10);
  }
  return false;
}

// ---- The present trace and the key log.

struct Draw {
  std::uint64_t number = 0;
  std::int64_t returned = 0;
  int x = 0, y = 0, w = 0, h = 0;
};
struct Present {
  std::uint64_t covered = 0;
  std::int64_t finished = 0;
  int kind = 0;
};
struct Trace {
  std::vector<Draw> draws;
  std::vector<Present> presents;

  // The first present that shows draw `number` (null when none did).
  const Present* PresentOf(std::uint64_t number) const {
    const auto found =
        std::lower_bound(presents.begin(), presents.end(), number,
                         [](const Present& p, std::uint64_t n) { return p.covered < n; });
    return found == presents.end() ? nullptr : &*found;
  }
};

Trace ReadTrace(const fs::path& path) {
  Trace trace;
  std::ifstream in(path);
  std::string kind;
  while (in >> kind) {
    if (kind == "draw") {
      Draw d;
      in >> d.number >> d.returned >> d.x >> d.y >> d.w >> d.h;
      trace.draws.push_back(d);
    } else if (kind == "present") {
      Present p;
      in >> p.covered >> p.finished >> p.kind;
      trace.presents.push_back(p);
    } else {
      std::getline(in, kind);
    }
  }
  return trace;
}

struct KeySeen {
  std::int64_t at = 0;
  int key = 0;
  long long emptyPolls = 0;
};

std::vector<KeySeen> ReadKeyLog(const fs::path& path) {
  std::vector<KeySeen> keys;
  std::ifstream in(path);
  KeySeen k;
  while (in >> k.at >> k.key >> k.emptyPolls) keys.push_back(k);
  return keys;
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The q-quantile (0..1) by the nearest rank.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t rank = std::size_t(std::ceil(q * double(v.size())));
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

void Result(const std::string& figure, const std::string& value, const std::string& baseline,
            double ratio, const std::string& target, bool pass) {
  std::printf("RESULT|%s|%s|%s|%.3f|%s|%s\n", figure.c_str(), value.c_str(), baseline.c_str(),
              ratio, target.c_str(), pass ? "PASS" : "MISS");
  std::fflush(stdout);
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// ---- The figures.

// Process start to the first frame (baseline) or to the title screen
// presented (game), and the peak memory of the baseline, over `runs` runs
// each, the two programs taking turns.
void StartUp(int runs, double& baselineMs, double& gameMs, double& baselineRssKib) {
  std::vector<double> baseline, game, baselineRss;
  for (int run = 0; run < runs; ++run) {
    {
      const fs::path folder = RunFolder(Arg("res"));
      const fs::path frame = folder / "first-frame";
      Child child = Spawn(Arg("baseline"), folder, {"GLIMTOR_BENCH_FIRST_FRAME=" + frame.string()});
      if (!WaitForLines(frame, 1, 10000)) Fail("the baseline presented no frame");
      const double ms = double(std::atoll(ReadFile(frame).c_str()) - child.spawned) / 1e6;
      SleepMs(500);
      const long rss = PeakRssKib(child.pid);
      CloseAndWait(child, BaselineCaption);
      baseline.push_back(ms);
      baselineRss.push_back(double(rss));
      RemoveFolder(folder);
    }
    {
      const fs::path folder = RunFolder(Arg("trace_res"));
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
      // Everything drawn before the title's wait for Enter: its last draw.
      const Present* shown = trace.PresentOf(trace.draws.back().number);
      if (shown == nullptr) Fail("the title screen was never presented");
      game.push_back(double(shown->finished - child.spawned) / 1e6);
      RemoveFolder(folder);
    }
  }
  for (std::size_t i = 0; i < game.size(); ++i) {
    std::printf("DETAIL|start-up run %zu|baseline %.1f ms|game %.1f ms\n", i + 1, baseline[i],
                game[i]);
  }
  baselineMs = Median(baseline);
  gameMs = Median(game);
  baselineRssKib = Median(baselineRss);
}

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

struct StageFigures {
  double wallMs = 0, imposedMs = 0;
  int turns = 0, framesPresented = 0, turnsWhole = 0;
  double p50 = 0, p99 = 0, max = 0;
  std::size_t draws = 0;
};

// The traced stage: pace, slides and latency from the key log and the trace.
StageFigures AnalyseStage(const std::vector<int>& script, const std::vector<KeySeen>& keys,
                          const Trace& trace) {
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
    if (keys[i].key == platform::KeyDigit0 + 4 || keys[i].key == platform::KeyDigit0 + 6) {
      ++f.turns;
    }
  }
  const long long idlePolls = keys.back().emptyPolls - keys.front().emptyPolls;
  f.wallMs = double(end - start) / 1e6;
  f.imposedMs = BannerMs + BeepMs * beeps + SlideFrameMs * 8 * f.turns + FanfareMs + GoalPauseMs +
                IdlePollMs * double(idlePolls);
  std::printf("DETAIL|stage 1|%d keys, %d turns, %lld idle polls|imposed %.0f ms|wall %.1f ms\n",
              beeps, f.turns, idlePolls, f.imposedMs, f.wallMs);

  // Slides: after a turn key's beep, eight bursts of drawing 40 ms apart.
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].key != platform::KeyDigit0 + 4 && keys[i].key != platform::KeyDigit0 + 6) continue;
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
        std::printf("DETAIL|turn at key %zu|a slide frame of %zu draws, not 34\n", i, burst.size());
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
  std::printf("DETAIL|latency|%zu draws|p50 %.3f ms|p99 %.3f ms|max %.3f ms\n", f.draws, f.p50,
              f.p99, f.max);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos) Fail("arguments are name=value: " + a);
    args[a.substr(0, eq)] = a.substr(eq + 1);
  }
  for (const char* name :
       {"baseline", "game", "scripted", "trace_game", "trace_scripted", "res", "trace_res"}) {
    if (Arg(name).empty()) Fail(std::string("missing ") + name + "=");
  }
  const int runs = std::max(1, std::atoi(Arg("runs", "7").c_str()));
  const int idleSeconds = std::max(1, std::atoi(Arg("idle_s", "10").c_str()));
  const std::vector<int> script = StageScript();

  // 1. Start-up and the baseline's memory.
  double baselineMs = 0, gameMs = 0, baselineRss = 0;
  StartUp(runs, baselineMs, gameMs, baselineRss);
  if (Arg("only") == "startup") {  // for quick rounds while working on start-up
    Result("start-up to title presented", Format("%.1f ms", gameMs), Format("%.1f ms", baselineMs),
           gameMs / baselineMs, "<= 1.3", gameMs / baselineMs <= 1.3);
    return 0;
  }

  // The floor under the two CPU figures: bare loops of the same sleeps.
  const double floor1 = SleepLoopCpu(1, idleSeconds);
  const double floor5 = SleepLoopCpu(5, idleSeconds);
  std::printf("DETAIL|floor: a bare loop of sleeps|1 ms: %.2f%% of a core|5 ms: %.2f%% of a core\n",
              floor1 / idleSeconds * 100, floor5 / idleSeconds * 100);

  // 2. Waiting at the title: CPU, and the peak memory up to there.
  double titleCpu = 0;
  long titleRss = 0;
  {
    const fs::path folder = RunFolder(Arg("res"));
    Child child = Spawn(Arg("game"), folder, {});
    SleepMs(3000);
    titleCpu = CpuOver(child, idleSeconds);
    titleRss = PeakRssKib(child.pid);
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

  // 4. The same stage traced: pace, slides, latency.
  StageFigures stage;
  {
    const fs::path folder = RunFolder(Arg("trace_res"));
    const fs::path log = folder / "key-log";
    const fs::path tracePath = folder / "trace";
    Child child =
        Spawn(Arg("trace_scripted"), folder,
              {"GLIMTOR_KEY_SCRIPT=" + WriteScript(folder, script).string(),
               "GLIMTOR_KEY_LOG=" + log.string(), "GLIMTOR_TRACE_FILE=" + tracePath.string()});
    if (!WaitForLines(log, script.size(), 120000)) Fail("the traced stage did not finish");
    SleepMs(4500);
    CloseAndWait(child, GameCaption);
    stage = AnalyseStage(script, ReadKeyLog(log), ReadTrace(tracePath));
    RemoveFolder(folder);
  }

  const double gameRss = double(std::max(titleRss, stageRss));
  std::printf(
      "DETAIL|peak memory|baseline %.0f KiB|game at the title %ld KiB|after a stage %ld KiB\n",
      baselineRss, titleRss, stageRss);

  Result("start-up to title presented", Format("%.1f ms", gameMs), Format("%.1f ms", baselineMs),
         gameMs / baselineMs, "<= 1.3", gameMs / baselineMs <= 1.3);
  Result("peak memory (RSS)", Format("%.1f MiB", gameRss / 1024),
         Format("%.1f MiB", baselineRss / 1024), gameRss / baselineRss, "<= 1.3",
         gameRss / baselineRss <= 1.3);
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
  const int frames = 8 * stage.turns;
  Result("slide frames presented",
         std::to_string(stage.framesPresented) + " of " + std::to_string(frames),
         std::to_string(stage.turns) + " turns x 8",
         frames ? double(stage.framesPresented) / frames : 0, "8 of 8, every turn",
         stage.turns > 0 && stage.turnsWhole == stage.turns);
  return 0;
}
