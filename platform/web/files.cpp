// The page's files, read on the thread that asks.
//
// The program's files (res/ and the settings file) live in the page's file
// system on the browser's main thread: a worker's every open, stat, read and
// close of them would wait for the page's thread, several hundred times
// before the title. So before the game starts, the page copies every file it
// holds into the program's memory once (glimtor_page_share_files), and the
// file calls of the C library (files.js) read these copies on the calling
// thread. A path or a call that is not for such a copy (a missing file, a
// file to write, a folder to list) still goes to the page's file system.
//
// The copies are the files as they were when the program started: the page
// writes its files (the settings, a test's pictures) before that, and the
// game only reads.
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <wasi/api.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/files.h"
#include "platform/web/page.h"

namespace platform::web {

namespace {

struct SharedFile {
  std::string path;  // absolute, normalised
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Filled on the page's thread before the game's threads start, and only
// read afterwards.
std::vector<SharedFile> files;     // sorted by path
std::vector<std::string> folders;  // every folder on a file's path, sorted
std::atomic<bool> shared{false};

// The descriptors of open copies are numbers far above the page's own.
constexpr int FirstDescriptor = 0x40000000;
constexpr int MaxOpen = 1024;

struct OpenCopy {
  const SharedFile* file = nullptr;  // null: free
  std::uint64_t position = 0;
};
std::mutex openLock;
std::vector<OpenCopy> open;  // guarded by openLock; by descriptor - FirstDescriptor

// `path` (relative to the program's folder, which is the root) as an
// absolute path with no empty, "." or ".." parts.
std::string Normalised(const char* path) {
  std::vector<std::string_view> parts;
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

// The copy of the file at `path`, or null. `dirfd` must be the current
// folder's (AT_FDCWD) for a relative path.
const SharedFile* Find(int dirfd, const char* path) {
  if (!shared.load(std::memory_order_acquire) || path == nullptr) return nullptr;
  if (path[0] != '/' && dirfd != AT_FDCWD) return nullptr;
  const std::string name = Normalised(path);
  const auto at =
      std::lower_bound(files.begin(), files.end(), name,
                       [](const SharedFile& f, const std::string& n) { return f.path < n; });
  return at != files.end() && at->path == name ? &*at : nullptr;
}

bool IsFolder(const char* path) {
  if (!shared.load(std::memory_order_acquire) || path == nullptr) return false;
  return std::binary_search(folders.begin(), folders.end(), Normalised(path));
}

void FillStat(struct stat* st, const SharedFile* file) {
  std::memset(st, 0, sizeof *st);
  st->st_nlink = 1;
  st->st_blksize = 4096;
  if (file != nullptr) {
    st->st_mode = S_IFREG | 0444;
    st->st_size = off_t(file->size);
    st->st_blocks = blkcnt_t((file->size + 511) / 512);
    st->st_ino = ino_t(file - files.data() + 1);
  } else {
    st->st_mode = S_IFDIR | 0555;
  }
}

// The open copy with descriptor `fd`, or null. Under openLock.
OpenCopy* Opened(int fd) {
  const long index = long(fd) - FirstDescriptor;
  if (index < 0 || index >= long(open.size()) || open[std::size_t(index)].file == nullptr) {
    return nullptr;
  }
  return &open[std::size_t(index)];
}

}  // namespace

void ShareFiles() {
  glimtor_page_share_files();
  std::sort(files.begin(), files.end(),
            [](const SharedFile& a, const SharedFile& b) { return a.path < b.path; });
  for (const SharedFile& file : files) {
    for (std::size_t slash = file.path.find('/', 1); slash != std::string::npos;
         slash = file.path.find('/', slash + 1)) {
      folders.push_back(file.path.substr(0, slash));
    }
  }
  folders.push_back("/");
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  shared.store(true, std::memory_order_release);
}

}  // namespace platform::web

// ---------------------------------------------------------------------------
// The file calls of files.js. Each answers FilesNotMine when the call is not
// for a copy; the call then goes to the page's file system.

using platform::web::FilesNotMine;

extern "C" {

// From the page, while ShareFiles waits: one file's copy, `size` bytes at
// `data` (memory the page allocated for good).
EMSCRIPTEN_KEEPALIVE void glimtor_files_add(const char* path, const std::uint8_t* data, int size) {
  if (platform::web::shared.load() || path == nullptr || size < 0) return;
  platform::web::files.push_back({platform::web::Normalised(path), data, std::size_t(size)});
}

EMSCRIPTEN_KEEPALIVE int glimtor_files_open(int dirfd, const char* path, int flags) {
  const platform::web::SharedFile* file = platform::web::Find(dirfd, path);
  if (file == nullptr) return FilesNotMine;
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND | O_DIRECTORY))) {
    return FilesNotMine;
  }
  std::lock_guard<std::mutex> guard(platform::web::openLock);
  std::vector<platform::web::OpenCopy>& open = platform::web::open;
  std::size_t index = 0;
  while (index < open.size() && open[index].file != nullptr) ++index;
  if (index == open.size()) {
    if (open.size() >= std::size_t(platform::web::MaxOpen)) return -EMFILE;
    open.emplace_back();
  }
  open[index] = {file, 0};
  return platform::web::FirstDescriptor + int(index);
}

EMSCRIPTEN_KEEPALIVE int glimtor_files_stat(int dirfd, const char* path, struct stat* st) {
  if (const platform::web::SharedFile* file = platform::web::Find(dirfd, path)) {
    platform::web::FillStat(st, file);
    return 0;
  }
  if ((path != nullptr && path[0] == '/') || dirfd == AT_FDCWD) {
    if (platform::web::IsFolder(path)) {
      platform::web::FillStat(st, nullptr);
      return 0;
    }
  }
  return FilesNotMine;
}

EMSCRIPTEN_KEEPALIVE int glimtor_files_fstat(int fd, struct stat* st) {
  std::lock_guard<std::mutex> guard(platform::web::openLock);
  const platform::web::OpenCopy* copy = platform::web::Opened(fd);
  if (copy == nullptr) return FilesNotMine;
  platform::web::FillStat(st, copy->file);
  return 0;
}

// Reads into `count` buffers from `at` (the open position, or `offset` when
// `atOffset`), as fd_read and fd_pread do; a WASI error number.
EMSCRIPTEN_KEEPALIVE int glimtor_files_read(int fd, const __wasi_iovec_t* buffers, int count,
                                            __wasi_size_t* read, int atOffset,
                                            std::uint32_t offsetLow, std::uint32_t offsetHigh) {
  std::lock_guard<std::mutex> guard(platform::web::openLock);
  platform::web::OpenCopy* copy = platform::web::Opened(fd);
  if (copy == nullptr) return FilesNotMine;
  std::uint64_t at = atOffset ? (std::uint64_t(offsetHigh) << 32 | offsetLow) : copy->position;
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t left = at < copy->file->size ? copy->file->size - std::size_t(at) : 0;
    const std::size_t n = std::min<std::size_t>(buffers[i].buf_len, left);
    if (n > 0) std::memcpy(buffers[i].buf, copy->file->data + at, n);
    at += n;
    total += n;
    if (n < buffers[i].buf_len) break;
  }
  if (!atOffset) copy->position = at;
  *read = __wasi_size_t(total);
  return __WASI_ERRNO_SUCCESS;
}

EMSCRIPTEN_KEEPALIVE int glimtor_files_seek(int fd, std::uint32_t offsetLow,
                                            std::int32_t offsetHigh, int whence,
                                            std::uint64_t* position) {
  std::lock_guard<std::mutex> guard(platform::web::openLock);
  platform::web::OpenCopy* copy = platform::web::Opened(fd);
  if (copy == nullptr) return FilesNotMine;
  const std::int64_t offset =
      std::int64_t(std::uint64_t(std::uint32_t(offsetHigh)) << 32 | offsetLow);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = std::int64_t(copy->position);
  } else if (whence == SEEK_END) {
    base = std::int64_t(copy->file->size);
  } else if (whence != SEEK_SET) {
    return __WASI_ERRNO_INVAL;
  }
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return __WASI_ERRNO_INVAL;
  copy->position = std::uint64_t(base + offset);
  *position = copy->position;
  return __WASI_ERRNO_SUCCESS;
}

EMSCRIPTEN_KEEPALIVE int glimtor_files_close(int fd) {
  std::lock_guard<std::mutex> guard(platform::web::openLock);
  platform::web::OpenCopy* copy = platform::web::Opened(fd);
  if (copy == nullptr) return FilesNotMine;
  *copy = {};
  return __WASI_ERRNO_SUCCESS;
}

// fd_fdstat_get: a regular file that may only be read.
EMSCRIPTEN_KEEPALIVE int glimtor_files_fdstat(int fd, __wasi_fdstat_t* stat) {
  std::lock_guard<std::mutex> guard(platform::web::openLock);
  if (platform::web::Opened(fd) == nullptr) return FilesNotMine;
  std::memset(stat, 0, sizeof *stat);
  stat->fs_filetype = __WASI_FILETYPE_REGULAR_FILE;
  stat->fs_rights_base = __WASI_RIGHTS_FD_READ | __WASI_RIGHTS_FD_SEEK | __WASI_RIGHTS_FD_TELL;
  return __WASI_ERRNO_SUCCESS;
}

// fcntl and ioctl: what the C library asks of a file it only reads.
EMSCRIPTEN_KEEPALIVE int glimtor_files_control(int fd, int cmd, int ioctl) {
  std::lock_guard<std::mutex> guard(platform::web::openLock);
  if (platform::web::Opened(fd) == nullptr) return FilesNotMine;
  if (ioctl) return -ENOTTY;
  switch (cmd) {
    case F_GETFD:
    case F_SETFD:
    case F_SETFL:
      return 0;
    case F_GETFL:
      return O_RDONLY;
    default:
      return -EINVAL;
  }
}

}  // extern "C"
