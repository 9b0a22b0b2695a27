// Processes for the window figures (see process.h).
#include "bench/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace bench {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_window: %s\n", why.c_str());
  std::exit(1);
}

fs::path RunFolder(const std::string& res) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char name[] = "/tmp/glimtor-bench.XXXXXX";
  if (mkdtemp(name) == nullptr) Fail("cannot make a run folder");
  // The target is made absolute because a relative one would be looked up from inside the new
  // folder.
  fs::create_directory_symlink(fs::absolute(res), fs::path(name) / "res");
  return name;
}

Child Spawn(const std::string& name, const fs::path& folder, const std::vector<std::string>& env) {
  // Resolved before the fork: after the child's chdir a relative name would be sought in the run
  // folder.
  const std::string program = fs::absolute(name).string();
  Child child;
  child.folder = folder;
  child.spawned = NowNs();
  child.pid = fork();
  if (child.pid < 0) Fail("fork failed");
  if (child.pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (std::FILE* log = std::fopen("stderr.log", "w")) dup2(fileno(log), 2);
    // putenv keeps the pointer, not a copy; the strings live on in the child's memory until execl
    // replaces it.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // _exit, not exit, so that the child does not flush output buffers copied from the driver.
    // WaitEnd reports the 127.
    _exit(127);
  }
  return child;
}

// Gives -1 when the fork fails or a signal ends the command, and 127 when it cannot be started.
// argv must name at least the program.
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

// Polls every 10 ms and looks before it checks the time, so 0 ms still makes one check. A child
// ended by a signal gives code -1.
bool WaitEnd(Child& child, int ms, int* code) {
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) {
      if (code != nullptr) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // Once reaped, the process number may be given to another process, so it is forgotten here.
      child.pid = -1;
      return true;
    }
    if (waited >= ms) return false;
    SleepMs(10);
  }
}

void CloseAndWait(Child& child, const char* caption) {
  // The command's exit code is ignored: whether the child ends decides.
  RunCommand({"wmctrl", "-F", "-c", caption});
  if (!WaitEnd(child, 5000)) {
    std::fprintf(stderr, "bench_window: %s did not end when closed\n", caption);
    kill(child.pid, SIGKILL);
    // Reaps the killed child, which would otherwise stay a zombie.
    WaitEnd(child, 5000);
  }
}

void RemoveFolder(const fs::path& folder) {
  // The log lies in the folder itself, so it is read before the removal.
  std::ifstream log(folder / "stderr.log");
  std::string line;
  if (std::getline(log, line) && !line.empty()) {
    std::printf("DETAIL|a program said|%s\n", line.c_str());
  }
  std::error_code error;
  fs::remove_all(folder, error);
}

long PeakRssKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or parentheses, so the
  // fields are counted from the last one.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> f;
  std::string field;
  while (fields >> field) f.push_back(field);
  // After the command: state is field 3 of stat, utime 14 and stime 15.
  if (f.size() < 13) return -1;
  // f[0] is field 3, so field n is f[n - 3]. With 100 ticks a second, 250 + 50 ticks make 3 s.
  const double ticks = std::atof(f[11].c_str()) + std::atof(f[12].c_str());
  return ticks / double(sysconf(_SC_CLK_TCK));
}

ResidentSplit ResidentByKind(pid_t pid) {
  ResidentSplit split;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  std::string name;
  bool shared = false;
  while (std::getline(smaps, line)) {
    if (line.empty()) continue;
    // The dash before the first space tells a mapping's header from a field such as "Anonymous:",
    // which also starts with a hex digit.
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
      // "start-end perms offset dev inode [name]"
      std::istringstream fields(line);
      std::string range, perms, offset, dev, inode;
      fields >> range >> perms >> offset >> dev >> inode;
      // A mapping without a name leaves getline nothing to read, and the previous mapping's name
      // would remain.
      name.clear();
      std::getline(fields >> std::ws, name);
      shared = perms.size() > 3 && perms[3] == 's';
      continue;
    }
    if (line.rfind("Rss:", 0) != 0) continue;
    const long kib = std::atol(line.c_str() + 4);
    // Tested before the name, so a shared mapping with a path counts as shared, not as a file.
    if (shared) {
      split.shared += kib;
    } else if (!name.empty() && name[0] == '/') {
      split.files += kib;
    } else {
      split.anonymous += kib;
    }
  }
  return split;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WaitForLines(const fs::path& path, std::size_t lines, int ms) {
  for (int waited = 0; waited <= ms; waited += 10) {
    const std::string text = ReadFile(path);
    // Counts line ends, so a last line still being written does not count; a file not yet there
    // reads as empty.
    if (std::size_t(std::count(text.begin(), text.end(), '\n')) >= lines) return true;
    SleepMs(10);
  }
  return false;
}

}  // namespace bench
