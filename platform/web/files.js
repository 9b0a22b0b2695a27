// The C library's file calls, answered on the calling thread where they are
// for a file the page shared with the program (files.cpp), and by the page's
// file system otherwise.
//
// Emscripten's own versions of these calls run on the browser's main thread:
// from a worker, every call waits for it. They are kept under the names
// glimtor_system_NAME; the calls below try the program's copies first and
// hand anything else to glimtor_page_NAME, which carries the call over to
// the page's thread as before and notes it in window.glimtorFileCalls (for
// the page's tests).
(function() {
  var library = LibraryManager.library;
  ['__syscall_open', '__syscall_openat', '__syscall_stat64', '__syscall_lstat64',
   '__syscall_fstat64', '__syscall_fstatat64', '__syscall_fcntl64', '__syscall_ioctl', 'fd_read',
   'fd_pread', 'fd_seek', 'fd_close', 'fd_fdstat_get'].forEach(function(name) {
    Object.keys(library).forEach(function(key) {
      if (key === name || key.indexOf(name + '__') === 0) {
        library['glimtor_system_' + key] = library[key];
      }
    });
    // The kept versions run where they are called: on the page's thread.
    delete library['glimtor_system_' + name + '__proxy'];
    delete library[name + '__proxy'];
  });
})();

// The threads' workers hold no file system of their own: every file call of
// theirs is answered from the shared copies or carried to the page's thread.
// So only the page's thread sets up Emscripten's file system (its root, its
// folders and devices), which each of the six workers did at start-up for
// nothing.
(function() {
  var library = LibraryManager.library;
  var postset = library.$FS__postset;
  library.$FS__postset = function() {
    var text = postset();
    if (text.indexOf('FS.staticInit();') < 0) throw new Error('files.js: no FS.staticInit() to move');
    return text.replace('FS.staticInit();', 'if (!ENVIRONMENT_IS_PTHREAD) FS.staticInit();');
  };
})();

var GlimtorFiles = {
  // FilesNotMine of files.h.
  $GlimtorFiles__deps: ['$FS'],
  $GlimtorFiles: {
    NOT_MINE: -2147483648,
    // A call carried over to the page's thread, for the tests.
    crossed: function(call, path) {
      var calls = window.glimtorFileCalls || (window.glimtorFileCalls = []);
      if (calls.length < 10000) calls.push([performance.now(), call, path ? UTF8ToString(path) : '']);
    },
    // The regular files under `folder`, by path. The system's own folders
    // hold no files of the program.
    walk: function(folder, out) {
      FS.readdir(folder).forEach(function(name) {
        if (name === '.' || name === '..') return;
        var path = (folder === '/' ? '' : folder) + '/' + name;
        if (path === '/dev' || path === '/proc' || path === '/tmp') return;
        var node = FS.lookupPath(path, {follow: false}).node;
        if (FS.isDir(node.mode)) {
          GlimtorFiles.walk(path, out);
        } else if (FS.isFile(node.mode)) {
          out.push({path: path, data: GlimtorFiles.contents(node, path)});
        }
      });
    },
    // A file's bytes: the page's own memory of them where it keeps them as
    // bytes (no copy), else a copy.
    contents: function(node, path) {
      var contents = node.contents;
      if (contents instanceof Uint8Array && node.usedBytes <= contents.length) {
        return contents.subarray(0, node.usedBytes);
      }
      return FS.readFile(path);
    },
  },

  glimtor_page_share_files__deps: ['$GlimtorFiles', 'glimtor_files_add', 'malloc', 'free'],
  glimtor_page_share_files__proxy: 'sync',
  glimtor_page_share_files__sig: 'v',
  glimtor_page_share_files: function() {
    var started = performance.now();
    var files = [];
    GlimtorFiles.walk('/', files);
    var total = files.reduce(function(sum, file) { return sum + file.data.length; }, 0);
    var at = _malloc(Math.max(total, 1));
    if (!at) return;  // no copies: every call goes to the page
    files.forEach(function(file) {
      HEAPU8.set(file.data, at);
      var length = lengthBytesUTF8(file.path) + 1;
      var name = _malloc(length);
      stringToUTF8(file.path, name, length);
      _glimtor_files_add(name, at, file.data.length);
      _free(name);
      at += file.data.length;
    });
    window.glimtorFilesShared = {files: files.length, bytes: total,
                                 ms: performance.now() - started};
  },

  // ---- The page's thread, for what the program holds no copy of.
  glimtor_page__syscall_open__deps: ['$GlimtorFiles', 'glimtor_system___syscall_open'],
  glimtor_page__syscall_open__proxy: 'sync',
  glimtor_page__syscall_open: function(path, flags, varargs) {
    GlimtorFiles.crossed('open', path);
    return _glimtor_system___syscall_open(path, flags, varargs);
  },
  glimtor_page__syscall_openat__deps: ['$GlimtorFiles', 'glimtor_system___syscall_openat'],
  glimtor_page__syscall_openat__proxy: 'sync',
  glimtor_page__syscall_openat: function(dirfd, path, flags, varargs) {
    GlimtorFiles.crossed('open', path);
    return _glimtor_system___syscall_openat(dirfd, path, flags, varargs);
  },
  glimtor_page__syscall_stat64__deps: ['$GlimtorFiles', 'glimtor_system___syscall_stat64'],
  glimtor_page__syscall_stat64__proxy: 'sync',
  glimtor_page__syscall_stat64: function(path, buf) {
    GlimtorFiles.crossed('stat', path);
    return _glimtor_system___syscall_stat64(path, buf);
  },
  glimtor_page__syscall_lstat64__deps: ['$GlimtorFiles', 'glimtor_system___syscall_lstat64'],
  glimtor_page__syscall_lstat64__proxy: 'sync',
  glimtor_page__syscall_lstat64: function(path, buf) {
    GlimtorFiles.crossed('lstat', path);
    return _glimtor_system___syscall_lstat64(path, buf);
  },
  glimtor_page__syscall_fstatat64__deps: ['$GlimtorFiles', 'glimtor_system___syscall_fstatat64'],
  glimtor_page__syscall_fstatat64__proxy: 'sync',
  glimtor_page__syscall_fstatat64: function(dirfd, path, buf, flags) {
    GlimtorFiles.crossed('fstatat', path);
    return _glimtor_system___syscall_fstatat64(dirfd, path, buf, flags);
  },
  glimtor_page__syscall_fstat64__deps: ['$GlimtorFiles', 'glimtor_system___syscall_fstat64'],
  glimtor_page__syscall_fstat64__proxy: 'sync',
  glimtor_page__syscall_fstat64: function(fd, buf) {
    GlimtorFiles.crossed('fstat');
    return _glimtor_system___syscall_fstat64(fd, buf);
  },
  glimtor_page__syscall_fcntl64__deps: ['$GlimtorFiles', 'glimtor_system___syscall_fcntl64'],
  glimtor_page__syscall_fcntl64__proxy: 'sync',
  glimtor_page__syscall_fcntl64: function(fd, cmd, varargs) {
    GlimtorFiles.crossed('fcntl');
    return _glimtor_system___syscall_fcntl64(fd, cmd, varargs);
  },
  glimtor_page__syscall_ioctl__deps: ['$GlimtorFiles', 'glimtor_system___syscall_ioctl'],
  glimtor_page__syscall_ioctl__proxy: 'sync',
  glimtor_page__syscall_ioctl: function(fd, op, varargs) {
    if (fd > 2) GlimtorFiles.crossed('ioctl');
    return _glimtor_system___syscall_ioctl(fd, op, varargs);
  },
  glimtor_page_fd_read__deps: ['$GlimtorFiles', 'glimtor_system_fd_read'],
  glimtor_page_fd_read__proxy: 'sync',
  glimtor_page_fd_read: function(fd, iov, iovcnt, pnum) {
    if (fd > 2) GlimtorFiles.crossed('read');
    return _glimtor_system_fd_read(fd, iov, iovcnt, pnum);
  },
  glimtor_page_fd_pread__deps: ['$GlimtorFiles', 'glimtor_system_fd_pread'],
  glimtor_page_fd_pread__proxy: 'sync',
  glimtor_page_fd_pread: function(fd, iov, iovcnt, {{{ defineI64Param('offset') }}}, pnum) {
    GlimtorFiles.crossed('pread');
    return _glimtor_system_fd_pread(fd, iov, iovcnt, offset_low, offset_high, pnum);
  },
  glimtor_page_fd_seek__deps: ['$GlimtorFiles', 'glimtor_system_fd_seek'],
  glimtor_page_fd_seek__proxy: 'sync',
  glimtor_page_fd_seek: function(fd, {{{ defineI64Param('offset') }}}, whence, newOffset) {
    GlimtorFiles.crossed('seek');
    return _glimtor_system_fd_seek(fd, offset_low, offset_high, whence, newOffset);
  },
  glimtor_page_fd_close__deps: ['$GlimtorFiles', 'glimtor_system_fd_close'],
  glimtor_page_fd_close__proxy: 'sync',
  glimtor_page_fd_close: function(fd) {
    GlimtorFiles.crossed('close');
    return _glimtor_system_fd_close(fd);
  },
  glimtor_page_fd_fdstat_get__deps: ['$GlimtorFiles', 'glimtor_system_fd_fdstat_get'],
  glimtor_page_fd_fdstat_get__proxy: 'sync',
  glimtor_page_fd_fdstat_get: function(fd, pbuf) {
    if (fd > 2) GlimtorFiles.crossed('fdstat');
    return _glimtor_system_fd_fdstat_get(fd, pbuf);
  },

  // ---- The calls the C library makes, on the calling thread.
  __syscall_open__deps: ['$GlimtorFiles', 'glimtor_files_open', 'glimtor_page__syscall_open'],
  __syscall_open: function(path, flags, varargs) {
    var fd = _glimtor_files_open({{{ cDefine('AT_FDCWD') }}}, path, flags);
    if (fd !== GlimtorFiles.NOT_MINE) return fd;
    return _glimtor_page__syscall_open(path, flags, varargs);
  },
  __syscall_openat__deps: ['$GlimtorFiles', 'glimtor_files_open', 'glimtor_page__syscall_openat'],
  __syscall_openat: function(dirfd, path, flags, varargs) {
    var fd = _glimtor_files_open(dirfd, path, flags);
    if (fd !== GlimtorFiles.NOT_MINE) return fd;
    return _glimtor_page__syscall_openat(dirfd, path, flags, varargs);
  },
  __syscall_stat64__deps: ['$GlimtorFiles', 'glimtor_files_stat', 'glimtor_page__syscall_stat64'],
  __syscall_stat64: function(path, buf) {
    var result = _glimtor_files_stat({{{ cDefine('AT_FDCWD') }}}, path, buf);
    return result !== GlimtorFiles.NOT_MINE ? result : _glimtor_page__syscall_stat64(path, buf);
  },
  __syscall_lstat64__deps: ['$GlimtorFiles', 'glimtor_files_stat', 'glimtor_page__syscall_lstat64'],
  __syscall_lstat64: function(path, buf) {
    // The copies are no links: lstat is stat.
    var result = _glimtor_files_stat({{{ cDefine('AT_FDCWD') }}}, path, buf);
    return result !== GlimtorFiles.NOT_MINE ? result : _glimtor_page__syscall_lstat64(path, buf);
  },
  __syscall_fstatat64__deps: ['$GlimtorFiles', 'glimtor_files_stat',
                              'glimtor_page__syscall_fstatat64'],
  __syscall_fstatat64: function(dirfd, path, buf, flags) {
    var result = flags === 0 ? _glimtor_files_stat(dirfd, path, buf) : GlimtorFiles.NOT_MINE;
    return result !== GlimtorFiles.NOT_MINE
        ? result : _glimtor_page__syscall_fstatat64(dirfd, path, buf, flags);
  },
  __syscall_fstat64__deps: ['$GlimtorFiles', 'glimtor_files_fstat', 'glimtor_page__syscall_fstat64'],
  __syscall_fstat64: function(fd, buf) {
    var result = _glimtor_files_fstat(fd, buf);
    return result !== GlimtorFiles.NOT_MINE ? result : _glimtor_page__syscall_fstat64(fd, buf);
  },
  __syscall_fcntl64__deps: ['$GlimtorFiles', 'glimtor_files_control', 'glimtor_page__syscall_fcntl64'],
  __syscall_fcntl64: function(fd, cmd, varargs) {
    var result = _glimtor_files_control(fd, cmd, 0);
    return result !== GlimtorFiles.NOT_MINE ? result
                                            : _glimtor_page__syscall_fcntl64(fd, cmd, varargs);
  },
  __syscall_ioctl__deps: ['$GlimtorFiles', 'glimtor_files_control', 'glimtor_page__syscall_ioctl'],
  __syscall_ioctl: function(fd, op, varargs) {
    var result = _glimtor_files_control(fd, op, 1);
    return result !== GlimtorFiles.NOT_MINE ? result
                                            : _glimtor_page__syscall_ioctl(fd, op, varargs);
  },
  fd_read__deps: ['$GlimtorFiles', 'glimtor_files_read', 'glimtor_page_fd_read'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    var result = _glimtor_files_read(fd, iov, iovcnt, pnum, 0, 0, 0);
    return result !== GlimtorFiles.NOT_MINE ? result : _glimtor_page_fd_read(fd, iov, iovcnt, pnum);
  },
  fd_pread__deps: ['$GlimtorFiles', 'glimtor_files_read', 'glimtor_page_fd_pread'],
  fd_pread: function(fd, iov, iovcnt, {{{ defineI64Param('offset') }}}, pnum) {
    {{{ receiveI64ParamAsI32s('offset') }}}
    var result = _glimtor_files_read(fd, iov, iovcnt, pnum, 1, offset_low, offset_high);
    return result !== GlimtorFiles.NOT_MINE
        ? result : _glimtor_page_fd_pread(fd, iov, iovcnt, offset_low, offset_high, pnum);
  },
  fd_seek__deps: ['$GlimtorFiles', 'glimtor_files_seek', 'glimtor_page_fd_seek'],
  fd_seek: function(fd, {{{ defineI64Param('offset') }}}, whence, newOffset) {
    {{{ receiveI64ParamAsI32s('offset') }}}
    var result = _glimtor_files_seek(fd, offset_low, offset_high, whence, newOffset);
    return result !== GlimtorFiles.NOT_MINE
        ? result : _glimtor_page_fd_seek(fd, offset_low, offset_high, whence, newOffset);
  },
  fd_close__deps: ['$GlimtorFiles', 'glimtor_files_close', 'glimtor_page_fd_close'],
  fd_close: function(fd) {
    var result = _glimtor_files_close(fd);
    return result !== GlimtorFiles.NOT_MINE ? result : _glimtor_page_fd_close(fd);
  },
  fd_fdstat_get__deps: ['$GlimtorFiles', 'glimtor_files_fdstat', 'glimtor_page_fd_fdstat_get'],
  fd_fdstat_get: function(fd, pbuf) {
    var result = _glimtor_files_fdstat(fd, pbuf);
    return result !== GlimtorFiles.NOT_MINE ? result : _glimtor_page_fd_fdstat_get(fd, pbuf);
  },
};

mergeInto(LibraryManager.library, GlimtorFiles);
