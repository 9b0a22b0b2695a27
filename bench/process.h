// Processes for the window figures: the programs measured, each started in a
// fresh folder of its own, closed as a player closes them, and what /proc
// says about them while they run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// The steady clock in ns: the same clock in every process.
std::int64_t NowNs();
void SleepMs(int ms);
// Says why the figures cannot be measured and ends the driver (exit code 1).
[[noreturn]] void Fail(const std::string& why);

struct Child {
  pid_t pid = -1;
  std::int64_t spawned = 0;  // just before fork
  fs::path folder;
};

// A fresh folder that holds res/ (a link to `res`) and nothing else.
fs::path RunFolder(const std::string& res);
// Starts `program` in `folder` with `env` added to the environment; what it
// writes to stderr goes to stderr.log in the folder.
Child Spawn(const std::string& program, const fs::path& folder,
            const std::vector<std::string>& env);
// Runs a helper command to its end, its stderr thrown away; its exit code.
int RunCommand(const std::vector<std::string>& argv);
// Waits up to `ms` for the child to end; true when it has ended.
bool WaitEnd(Child& child, int ms, int* code = nullptr);
// Closes the window with the given caption as its close button does, and
// waits for the program to end (killing it after a while).
void CloseAndWait(Child& child, const char* caption);
// Removes a run folder; the first line its program wrote to stderr is shown
// first, as a DETAIL line.
void RemoveFolder(const fs::path& folder);

// The process's peak resident set (VmHWM) in KiB; -1 when unknown.
long PeakRssKib(pid_t pid);
// CPU time (user + system) of every thread the process has had, in seconds.
double CpuSeconds(pid_t pid);
// Resident KiB of the process by kind of mapping (/proc/PID/smaps): files
// (the program, its libraries and what it maps of fonts and the like),
// private memory (heap, stacks, anonymous mappings) and shared memory (the
// window's surface).
struct ResidentSplit {
  long files = 0, anonymous = 0, shared = 0;
};
ResidentSplit ResidentByKind(pid_t pid);

std::string ReadFile(const fs::path& path);
// Waits up to `ms` for a file to hold at least `lines` lines.
bool WaitForLines(const fs::path& path, std::size_t lines, int ms);

}  // namespace bench
