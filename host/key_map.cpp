// The device's keys under a mouse button or a finger: the key map, read once
// at start-up from a file beside the pictures, and the pointers that hold
// keys down. The file is outside input like the settings file: whatever it
// holds, the worst it can do is leave no pointer keys.
#include "host/key_map.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "platform/refused.h"

namespace host {

namespace {

// The caps, set once by the game thread and read by the window thread.
std::mutex keyMapLock;
std::vector<KeyCap> keyMap;  // guarded by keyMapLock

// Pointers down on a cap; a pointer down anywhere else holds nothing and is
// not kept. A few more than two hands' fingers: further ones are passed over.
struct HeldPointer {
  bool used = false;
  int id = 0;
  int key = 0;
  platform::Rect cap;
};
std::array<HeldPointer, 12> pointers;  // window thread only

// How many pointers hold each key: written by the window thread, read by the
// game's polls.
std::array<std::atomic<int>, 256> holders{};

bool Inside(const platform::Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x - r.x < r.width && y - r.y < r.height;
}

void Hold(int key) {
  if (key > 0 && key < int(holders.size())) holders[std::size_t(key)].fetch_add(1);
}

void LetGo(HeldPointer& p) {
  if (!p.used) return;
  if (p.key > 0 && p.key < int(holders.size())) holders[std::size_t(p.key)].fetch_sub(1);
  p = {};
}

HeldPointer* Find(int id) {
  for (HeldPointer& p : pointers) {
    if (p.used && p.id == id) return &p;
  }
  return nullptr;
}

// Splits off the next blank-separated word of `line`; empty at its end.
std::string_view NextWord(std::string_view& line) {
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  std::size_t end = start;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  const std::string_view word = line.substr(start, end - start);
  line.remove_prefix(end);
  return word;
}

// A whole decimal number of at most `limit`, digits only.
bool ParseCount(std::string_view word, long long limit, int& out) {
  if (word.empty() || word.size() > 10) return false;
  long long value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > limit) return false;
  out = int(value);
  return true;
}

bool ParseCapLine(std::string_view line, platform::Size device, std::vector<KeyCap>& caps,
                  bool& isCap) {
  isCap = false;
  const std::string_view name = NextWord(line);
  if (name.empty()) return true;  // blank
  KeyCap cap;
  platform::Rect& r = cap.rect;
  if (!ParseCount(NextWord(line), device.width - 1, r.x) ||
      !ParseCount(NextWord(line), device.height - 1, r.y) ||
      !ParseCount(NextWord(line), device.width - r.x, r.width) ||
      !ParseCount(NextWord(line), device.height - r.y, r.height) || r.width < 1 || r.height < 1 ||
      !NextWord(line).empty()) {
    return false;
  }
  cap.key = KeyOfCapName(name);
  caps.push_back(cap);
  isCap = true;
  return true;
}

}  // namespace

int KeyOfCapName(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= '0' && c <= '9') return platform::KeyDigit0 + (c - '0');
    if (c >= 'A' && c <= 'Z') return platform::KeyA + (c - 'A');
    if (c >= 'a' && c <= 'z') return platform::KeyA + (c - 'a');
    return 0;
  }
  static constexpr std::pair<std::string_view, int> named[] = {
      {"ENTER", platform::KeyEnter}, {"UP", platform::KeyUp},       {"DOWN", platform::KeyDown},
      {"LEFT", platform::KeyLeft},   {"RIGHT", platform::KeyRight},
  };
  for (const auto& [word, key] : named) {
    if (name == word) return key;
  }
  return 0;
}

bool ParseKeyMap(std::string_view text, platform::Size device, std::vector<KeyCap>& caps) {
  caps.clear();
  if (text.size() > KeyMapByteLimit || device.width <= 0 || device.height <= 0) return false;
  std::vector<KeyCap> read;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.size() > KeyMapLineLimit) return false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = line.substr(0, std::min(line.find('#'), line.size()));
    // Only printable ASCII and blanks: anything else is no key map.
    for (const char c : line) {
      if ((c < ' ' || c > '~') && c != '\t') return false;
    }
    bool isCap = false;
    if (!ParseCapLine(line, device, read, isCap)) return false;
    if (read.size() > KeyMapCapLimit) return false;
  }
  caps = std::move(read);
  return true;
}

void SetKeyMap(std::vector<KeyCap> caps) {
  std::lock_guard<std::mutex> guard(keyMapLock);
  keyMap = std::move(caps);
}

static_assert(KeyMapByteLimit == 64 * 1024, "the refusal below names the limit");

int LoadKeyMap(const char* gamePath, platform::Size device) {
  std::vector<KeyCap> caps;
  std::string text;
  const std::string path = platform::NativePath(gamePath);
  // Anything but a regular file (a folder, a pipe that could block the
  // start-up, a device) counts as no file, and so does one too large. Each
  // is named on the diagnostics line; a missing map (it is optional) is not.
  const char* why = platform::NotARegularFile(path);
  bool readable = why == nullptr;
  if (readable) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    readable = !error && size <= KeyMapByteLimit;
    why = "too big (key maps of at most 64 KiB are read)";
  }
  if (readable) {
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      // Read at most one byte past the limit: a file that grew meanwhile is
      // still refused, and never read whole.
      char chunk[4096];
      std::size_t got = 0;
      while (text.size() <= KeyMapByteLimit &&
             (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
      }
      readable = !std::ferror(file);
      why = "cannot be read";
      std::fclose(file);
    } else {
      readable = false;
      why = "cannot be opened";
    }
  }
  const bool parsed = readable && ParseKeyMap(text, device, caps);
  if (readable && !parsed) {
    why = text.size() > KeyMapByteLimit
              ? "too big (key maps of at most 64 KiB are read)"
              : "not a key map (a line is not NAME X Y W H inside the device picture, or too long)";
  }
  // Without a device picture the map is not used at all (the picture's own
  // line says why).
  if (!parsed && why != platform::NoSuchFile && device.width > 0 && device.height > 0) {
    platform::ReportRefused(path, why);
  }
  SetKeyMap(std::move(caps));
  return parsed ? 1 : 0;
}

void HandlePointerEvent(const platform::Event& event, const Presentation& shown,
                        platform::Size client) {
  using platform::EventKind;
  if (event.kind != EventKind::PointerDown && event.kind != EventKind::PointerMove &&
      event.kind != EventKind::PointerUp && event.kind != EventKind::PointerCancel) {
    return;
  }
  HeldPointer* held = Find(event.pointer);
  if (event.kind == EventKind::PointerUp || event.kind == EventKind::PointerCancel) {
    if (held != nullptr) LetGo(*held);
    return;
  }
  // Where on the device picture the pointer is, if over it at all.
  int px = 0, py = 0;
  const bool overPicture = event.x >= 0 && event.y >= 0 && event.x < client.width &&
                           event.y < client.height && PictureAt(shown, event.x, event.y, px, py);
  if (event.kind == EventKind::PointerMove) {
    // Leaving the cap lets go; moving onto another cap presses nothing.
    if (held != nullptr && !(overPicture && Inside(held->cap, px, py))) LetGo(*held);
    return;
  }
  // A press. A pointer still holding a key (its release was lost) lets go
  // first.
  if (held != nullptr) LetGo(*held);
  if (!overPicture) return;
  KeyCap pressed;
  {
    std::lock_guard<std::mutex> guard(keyMapLock);
    // The cap listed last is drawn on top.
    for (auto cap = keyMap.rbegin(); cap != keyMap.rend(); ++cap) {
      if (Inside(cap->rect, px, py)) {
        pressed = *cap;
        break;
      }
    }
  }
  if (pressed.key == 0) return;
  for (HeldPointer& p : pointers) {
    if (p.used) continue;
    p = {true, event.pointer, pressed.key, pressed.rect};
    Hold(pressed.key);
    return;
  }
}

void ReleasePointers() {
  for (HeldPointer& p : pointers) LetGo(p);
}

bool PointerKeyIsDown(int key) {
  return key > 0 && key < int(holders.size()) &&
         holders[std::size_t(key)].load(std::memory_order_relaxed) > 0;
}

}  // namespace host
