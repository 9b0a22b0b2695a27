// The one place that words a refused file's line and keeps it to once a file.
#include "platform/refused.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/platform.h"

namespace platform {

namespace {

// Made once and never destroyed: a report may still come from a thread of
// the program while the process ends.
struct Reported {
  std::mutex lock;
  std::set<std::string> paths;  // guarded by `lock`
};

Reported& TheReported() {
  static Reported* reported = new Reported;
  return *reported;
}

}  // namespace

void ReportRefused(const std::string& path, const std::string& reason) {
  Reported& reported = TheReported();
  {
    std::lock_guard<std::mutex> guard(reported.lock);
    if (!reported.paths.insert(path).second) return;
  }
  WriteDiagnostic(("morvex-glimtor: " + path + ": " + reason).c_str());
}

const char* NotARegularFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  switch (status.type()) {
    case std::filesystem::file_type::regular:
      return nullptr;
    case std::filesystem::file_type::not_found:
      return NoSuchFile;
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::unknown:
      return "cannot be opened";
    default:
      return "not a regular file";
  }
}

}  // namespace platform
