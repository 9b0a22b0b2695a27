// The set-up that the fault suites share, and what every fault case checks:
// the program, started in a folder laid out for the case, reaches the title,
// passes it with Enter and plays stage 1 to its goal with whatever loaded;
// closing it then ends it with code 0.
//
// A suite lists its cases as faults::Case<Outcome>: a name, how the case
// lays its broken files (Fixed, Write, Make, Remove) and what the suite
// expects of it. Each case runs in a fixture of faults::FaultSuite<Outcome>,
// in a fresh temporary folder holding the build's good res/ folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "game/game.h"
#include "host/host.h"
#include "io/io.h"
#include "picture/picture.h"
#include "platform/headless/headless.h"
#include "tests/support/fixtures.h"
#include "tests/support/routes.h"
#include "tests/support/screen_reader.h"

namespace faults {

namespace fs = std::filesystem;

// Copies the good res/ folder of the build into the current folder.
inline void CopyGoodFiles() {
  fs::copy(GLIMTOR_RES_DIR, "res", fs::copy_options::recursive);
}

// The file of picture slot `slot`, relative to the current folder.
inline std::string SlotFile(int slot) {
  if (slot == picture::DeviceBody) return "res/chr/MORVEX.g_";
  char name[32];
  std::snprintf(name, sizeof name, "res/chr/c%03d.g_", slot);
  return name;
}

// Replaces `path` with an entry that is no readable file.
enum class Entry { Directory, Fifo, ReadError, DanglingLink, LinkLoop };
inline void MakeEntry(const std::string& path, Entry entry) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
  fs::create_directories(fs::path(path).parent_path().empty() ? fs::path(".")
                                                              : fs::path(path).parent_path());
  switch (entry) {
    case Entry::Directory:
      fs::create_directory(path);
      break;
    case Entry::Fifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Entry::ReadError:
      // A regular file whose first read fails (page 0 of the process's own
      // memory is never mapped), so reading fails even for root.
      fs::create_symlink("/proc/self/mem", path);
      break;
    case Entry::DanglingLink:
      fs::create_symlink("no-such-file-anywhere", path);
      break;
    case Entry::LinkLoop:
      fs::create_symlink(fs::path(path).filename(), path);
      break;
  }
}

// ---- Laying broken files.

using fixtures::Bytes;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first `size` bytes of `b` (all of it when it is shorter).
inline Bytes Cut(Bytes b, std::size_t size) {
  b.resize(std::min(size, b.size()));
  return b;
}

// Lays a broken entry at `path`, relative to the case's folder. The good
// file, where there is one, is still there when it is called.
using Lay = std::function<void(const std::string& path)>;

// Writes `bytes` as the file.
inline Lay Fixed(Bytes bytes) {
  return [bytes = std::move(bytes)](const std::string& path) { fixtures::WriteFile(path, bytes); };
}
// Writes what `make` makes of the good file at the path.
inline Lay Write(std::function<Bytes(Bytes good)> make) {
  return [make = std::move(make)](const std::string& path) {
    fixtures::WriteFile(path, make(ReadBytes(path)));
  };
}
// Puts an entry that is no readable file in the file's place.
inline Lay Make(Entry entry) {
  return [entry](const std::string& path) { MakeEntry(path, entry); };
}
// Leaves no file at the path.
inline Lay Remove() {
  return [](const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
  };
}

// A RIFF WAVE file of 16-bit mono at 8000 Hz claiming `dataBytes` of sound
// and holding `held` of them (silence).
inline Bytes Wav(std::uint32_t dataBytes, std::uint32_t byteRate, std::size_t held) {
  Bytes b = {'R', 'I', 'F', 'F'};
  fixtures::Put32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  fixtures::Put32(b, 16);
  fixtures::Put16(b, 1);
  fixtures::Put16(b, 1);
  fixtures::Put32(b, 8000);
  fixtures::Put32(b, byteRate);
  fixtures::Put16(b, 2);
  fixtures::Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  fixtures::Put32(b, dataBytes);
  b.resize(b.size() + held, 0);
  return b;
}

// ---- The cases and their fixture.

// One case of a suite: its name in the test output, how it lays its broken
// files, and what the suite expects of it.
template <class Outcome>
struct Case {
  // {name, lay, the outcome's fields...}: the outcome's fields follow the
  // case's own, without braces of their own.
  template <class... Fields>
  Case(const char* caseName, Lay how, Fields&&... fields)
      : name(caseName), lay(std::move(how)), expect{std::forward<Fields>(fields)...} {}

  const char* name;
  Lay lay;
  Outcome expect{};
};

// Cases show as their names in test output.
template <class Outcome>
void PrintTo(const Case<Outcome>& c, std::ostream* out) {
  *out << c.name;
}

// The name of an instantiated case: INSTANTIATE_TEST_SUITE_P(Broken, Suite,
// testing::ValuesIn(Cases), faults::CaseName()).
struct CaseName {
  template <class Outcome>
  std::string operator()(const testing::TestParamInfo<Case<Outcome>>& info) const {
    return info.param.name;
  }
};

// Runs its test in a fresh temporary folder, the current directory while the
// test lives, that holds a copy of the build's good res/ folder.
class InGoodFolder : public testing::Test {
 protected:
  InGoodFolder() { CopyGoodFiles(); }

 private:
  fixtures::TempDir folder_;
};

// The fixture of a suite of cases, each in a good folder of its own.
template <class Outcome>
class FaultSuite : public InGoodFolder, public testing::WithParamInterface<Case<Outcome>> {};

// ---- Running the program.

// Peak resident memory of this process so far, in MiB.
inline long PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return -1;
}

// No case may take more than this much memory at its peak: the largest
// picture the game accepts costs a few copies of 64 MiB while it loads, and a
// sanitizer build adds its own. Anything unbounded goes far past it.
constexpr long PeakLimitMiB = 1536;

// Expects row `row` to show `text`, except in the cells of codes in `broken`,
// whose glyphs did not load and so show whatever lay beneath.
inline void ExpectRow(const host::Bitmap& shown, int row, int column, const std::string& text,
                      const std::set<int>& broken) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int code = std::uint8_t(text[i]);
    if (broken.count(code) != 0) continue;
    EXPECT_EQ(screen_reader::ReadCell(shown, column + int(i), row), code)
        << "row " << row << " column " << column + int(i) << " ('" << text[i] << "')";
  }
}

// The slots that hold no drawable picture after start-up.
inline std::set<int> EmptySlots() {
  std::set<int> empty;
  for (int slot = 0; slot < picture::PictureCount; ++slot) {
    if (picture::PictureTable[slot].bitmap == nullptr) empty.insert(slot);
  }
  return empty;
}

// Starts the program in the current folder and runs it to the title's wait
// for Enter.
inline void StartToTitle(const headless::Options& options = {}) {
  headless::Start(game::MainSequence, options);
  ASSERT_TRUE(headless::RunUntilSleep(1, 60000)) << "the title's wait for Enter never came";
}

// From the title, through stage 1 along a shortest route to its goal; then
// the window is closed. `broken` lists the glyph codes whose pictures did not
// load (or loaded as something else), so their cells are not read.
inline void PlayFromTitle(const std::set<int>& broken) {
  host::Bitmap shown = headless::WindowPixels();
  ExpectRow(shown, 1, 5, "GLIMTOR", broken);
  ExpectRow(shown, 3, 2, "PUSH [Enter] KEY", broken);

  headless::TapKey(platform::KeyEnter);
  ASSERT_TRUE(headless::RunUntilSleep(1000)) << "no stage banner";
  ExpectRow(headless::WindowPixels(), 1, 5, "STAGE 1", broken);

  // Every key of a shortest route, each taken as soon as the game polls.
  for (const routes::Key& k : routes::ShortestKeys(1)) headless::TapKey(k.vk);
  // In steps shorter than the goal's fanfare, so that its moment is seen.
  for (int step = 0; step < 40000 && game::Game.X + game::Game.Y != 22; ++step) {
    ASSERT_TRUE(headless::RunFor(500));
  }
  ASSERT_EQ(game::Game.X + game::Game.Y, 22) << "the goal was never reached";
  EXPECT_EQ(headless::PendingTaps(), 0);
  EXPECT_EQ(game::Game.StageScores[0], 100);
  shown = headless::WindowPixels();
  ExpectRow(shown, 0, 9, "GOAL!", broken);
  ExpectRow(shown, 2, 11, "100", broken);

  headless::CloseWindow();
  EXPECT_FALSE(headless::RunFor(10));
  EXPECT_EQ(headless::ExitCode(), 0);
  EXPECT_LT(PeakMiB(), PeakLimitMiB);
}

}  // namespace faults
