// Reading the present trace and the key log (see trace_reading.h).
#include "bench/trace_reading.h"

#include <algorithm>
#include <fstream>

namespace bench {

// Binary search, so `presents` must stay sorted by `covered`: with 3, 7 and 9 covered, draw 4
// gives the present covering 7. The pointer leads into `presents` and dies when that vector
// changes.
const Present* Trace::PresentOf(std::uint64_t number) const {
  // Presents cover ever more draws, in the order they finished.
  const auto found =
      std::lower_bound(presents.begin(), presents.end(), number,
                       [](const Present& p, std::uint64_t n) { return p.covered < n; });
  return found == presents.end() ? nullptr : &*found;
}

// Looks up with find, since operator[] would insert missing names and cannot be used in a const
// method.
std::int64_t Trace::Mark(const std::string& name) const {
  const auto found = marks.find(name);
  return found == marks.end() ? 0 : found->second;
}

Trace ReadTrace(const std::filesystem::path& path) {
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
    } else if (kind == "mark") {
      std::string name;
      long long at = 0;
      in >> name >> at;
      // A name marked twice keeps its later time.
      trace.marks[name] = at;
    } else if (kind == "screen") {
      in >> trace.screenWidth >> trace.screenHeight;
    } else if (kind == "zoom") {
      in >> trace.zoom;
    } else if (kind == "client") {
      in >> trace.clientWidth >> trace.clientHeight;
    } else {
      // Skips the rest of an unknown line, such as the bare number that opens the baseline's
      // first-frame file in StartUp.
      std::getline(in, kind);
    }
  }
  return trace;
}

std::vector<KeySeen> ReadKeyLog(const std::filesystem::path& path) {
  std::vector<KeySeen> keys;
  std::ifstream in(path);
  // Reused for each entry, and stored only once all three numbers were read, so a cut-off last
  // entry is dropped.
  KeySeen k;
  while (in >> k.at >> k.key >> k.emptyPolls) keys.push_back(k);
  return keys;
}

}  // namespace bench
