// The page's start, before the program runs: it checks that the browser can
// run the game, has the service worker keep the game's files for offline
// play, loads the files with their progress, and says in the game's frame
// what went wrong when something did. It also fits the window to the screen
// and shows the touch keys. page.js is the other half: what the running
// program calls on the page.
//
// build.js (written by the build) names the site's files with their sizes,
// SHA-256 digests and gzip copies: GlimtorBuild.files[name] = {size, sha256,
// gz}. Without it the page still loads, unchecked and uncompressed.
'use strict';
(function() {
  var build = window.GlimtorBuild || {version: '', files: {}};
  var PROGRAM = 'morvex-glimtor';
  var CACHE_PREFIX = PROGRAM + '-';
  var ISOLATION_RELOAD = 'glimtor-isolation-reload';

  function byId(id) { return document.getElementById(id); }
  var root = document.documentElement;
  var frame = byId('game-frame');
  var statusLine = byId('game-status');
  var progressBar = byId('game-progress');
  var errorLine = byId('game-error');

  // ---- What the page says in the frame ------------------------------------

  var loading = true;  // until the program has started or the start failed
  var failed = false;

  function say(text) {
    if (!failed) statusLine.textContent = text;
  }

  // `done` of `total` bytes; no total shows a bar that only says "busy".
  function showProgress(done, total) {
    if (!loading || failed) return;
    if (total > 0) {
      progressBar.max = total;
      progressBar.value = Math.min(done, total);
    } else {
      progressBar.removeAttribute('value');
    }
  }

  // Says what is wrong and what to do, with a button to try again; the
  // console keeps the details. Only the first failure is shown.
  function fail(message, detail) {
    if (detail !== undefined) console.error('The game could not run: ' + message, detail);
    if (failed) return;
    failed = true;
    loading = false;
    frame.classList.remove('loading');
    frame.classList.add('failed');
    statusLine.textContent = '';
    errorLine.textContent = message + ' ';
    var again = document.createElement('button');
    again.type = 'button';
    again.id = 'game-reload';
    again.textContent = 'Reload';
    again.addEventListener('click', function() { location.reload(); });
    errorLine.appendChild(again);
    errorLine.hidden = false;
    window.glimtorFailure = message;  // for the page's tests
  }

  var BROWSER = 'Try a current Chromium, Firefox or Safari.';
  var TEXTS = {
    insecure: 'The game needs a secure page: open it over https (or from 127.0.0.1), ' +
              'not as a file or over plain http.',
    isolation: 'The browser did not isolate the page, which the game\'s threads need. ' +
               'Reload the page; if this stays, try a current Chromium, Firefox or Safari.',
    noWasm: 'This browser cannot run WebAssembly, which the game is made of. ' + BROWSER,
    noShared: 'This browser cannot share memory between threads (SharedArrayBuffer), ' +
              'which the game needs. ' + BROWSER,
    missing: 'A file of the game is missing on the server (%s). Reload the page; if this ' +
             'stays, copy the game\'s files to the server again.',
    damaged: 'A file of the game arrived damaged (%s). Reload the page; if this stays, ' +
             'copy the game\'s files to the server again.',
    offline: 'The game\'s files could not be downloaded (%s). Check the connection and ' +
             'reload the page.',
    refused: 'The browser could not start the game\'s program. Reload the page; if this ' +
             'stays, try a current Chromium, Firefox or Safari.',
    stopped: 'The game stopped on an internal fault. Reload the page to play again.',
  };

  // A failed file: `kind` is missing, damaged or offline.
  function FileFailure(kind, name, detail) {
    this.kind = kind;
    this.name = name;
    this.detail = detail;
  }

  function failFile(failure) {
    fail(TEXTS[failure.kind].replace('%s', failure.name), failure.detail);
    // A damaged file may be the cache's: forget it, so that a reload fetches
    // every file again.
    if (failure.kind === 'damaged') forgetOfflineCopy();
  }

  function forgetOfflineCopy() {
    if (!window.caches) return;
    caches.keys().then(function(keys) {
      keys.forEach(function(key) {
        if (key.indexOf(CACHE_PREFIX) === 0) caches.delete(key);
      });
    }).catch(function() {});
    if (navigator.serviceWorker) {
      navigator.serviceWorker.getRegistration().then(function(registration) {
        if (registration) registration.unregister();
      }).catch(function() {});
    }
  }

  // An error that nothing caught, in a script of the page or in the program,
  // stops the game: say so rather than leave a frozen frame.
  window.addEventListener('error', function(event) {
    if (event.filename && new URL(event.filename, location.href).origin !== location.origin) {
      return;
    }
    fail(TEXTS.stopped, event.error || event.message);
  });
  window.addEventListener('unhandledrejection', function(event) {
    fail(TEXTS.stopped, event.reason);
  });

  // ---- The service worker: isolation and the offline copy -----------------

  var worker = ('serviceWorker' in navigator) && window.isSecureContext
                   ? navigator.serviceWorker : null;

  // While it installs, the worker downloads every file of the game and tells
  // how far it is; a file it could not get ends the install.
  var workerFailure = null;
  var onWorkerFailure = null;  // the start waiting for the worker, told of its failure
  if (worker) {
    worker.addEventListener('message', function(event) {
      var message = event.data || {};
      if (message.type === 'progress') {
        say('Downloading the game\u2026');
        showProgress(message.loaded, message.total);
      } else if (message.type === 'failed') {
        workerFailure = new FileFailure(message.kind, message.name, message.detail);
        if (onWorkerFailure) onWorkerFailure(workerFailure);
      }
    });
    if (worker.startMessages) worker.startMessages();
  }

  // Resolves with 'controlled' once a worker answers the page's requests (on
  // a first visit: once it has every file), or 'none' when the page goes on
  // without one; rejects when the worker could not be installed. A newer
  // build's worker takes over by itself once it has the new files; a game
  // already running needs none of them (its workers get the program's script
  // from memory).
  function startWorker() {
    if (!worker) return Promise.resolve('none');
    return worker.register('service-worker.js').then(function(registration) {
      if (worker.controller) {
        // Look for a newer build now (the browser's own look may wait).
        registration.update().catch(function() {});
        return 'controlled';
      }
      return new Promise(function(resolve, reject) {
        worker.addEventListener('controllerchange', function() { resolve('controlled'); });
        var installing = registration.installing || registration.waiting;
        if (!installing) {
          // Active but not yet in control of this page.
          if (registration.active) registration.active.postMessage({type: 'claim'});
          return;
        }
        onWorkerFailure = reject;
        installing.addEventListener('statechange', function() {
          // Its word on what failed may come just after.
          if (installing.state !== 'redundant') return;
          setTimeout(function() {
            reject(workerFailure || new Error('the service worker could not be installed'));
          }, 1000);
        });
      });
    });
  }

  // ---- Loading the program -------------------------------------------------

  function isGzip(bytes) { return bytes.length > 2 && bytes[0] === 0x1f && bytes[1] === 0x8b; }

  function gunzip(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).arrayBuffer().then(function(buffer) {
      return new Uint8Array(buffer);
    });
  }

  function hex(buffer) {
    return Array.prototype.map.call(new Uint8Array(buffer), function(b) {
      return (b < 16 ? '0' : '') + b.toString(16);
    }).join('');
  }

  var progress = {loaded: {}, total: 0};
  function countBytes(name, bytes) {
    progress.loaded[name] = bytes;
    var done = 0;
    for (var key in progress.loaded) done += progress.loaded[key];
    showProgress(done, progress.total);
  }

  // The offline copy of this build's file `name`, or undefined. The page
  // reads it from the cache itself: through the service worker every file
  // would wait for the worker to start and pass through it.
  function keptFile(name) {
    if (!window.caches || !build.version) return Promise.resolve(undefined);
    return caches.match(new URL(name, location.href).href, {cacheName: CACHE_PREFIX + build.version})
        .catch(function() { return undefined; });
  }

  // The file from the network: through the service worker once it keeps the
  // game's files, else as the build's gzip copy where the browser can unpack
  // it, since a plain static host sends files as they are.
  function download(name, controlled) {
    var info = build.files[name] || {};
    var packed = !controlled && info.gz > 0 && typeof DecompressionStream === 'function';
    var url = packed ? name + '.gz' : name;
    return fetch(url).then(function(response) {
      // A host without the gzip copies still has the files themselves.
      if (!packed || response.ok) return {response: response, url: url, packed: packed};
      return fetch(name).then(function(plain) { return {response: plain, url: name, packed: false}; });
    });
  }

  // One file of the program as bytes: the offline copy's as it is (the
  // service worker checked each file as it kept it), else from the network,
  // checked against the build's digest.
  function fetchFile(name, controlled) {
    var info = build.files[name] || {};
    var url = name;
    var packed = false;
    var expected = 0;
    return keptFile(name).then(function(kept) {
      if (!kept) return download(name, controlled);
      return kept.arrayBuffer().then(function(buffer) {
        progress.total += buffer.byteLength;
        countBytes(name, buffer.byteLength);
        return {kept: new Uint8Array(buffer)};
      });
    }).catch(function(error) {
      throw new FileFailure('offline', name, error);
    }).then(function(got) {
      if (got.kept) return got;
      var response = got.response;
      url = got.url;
      packed = got.packed;
      if (!response.ok) throw new FileFailure('missing', name, url + ': HTTP ' + response.status);
      expected = packed ? info.gz : info.size || 0;
      progress.total += expected;
      var chunks = [];
      var length = 0;
      var reader = response.body.getReader();
      function next() {
        return reader.read().then(function(part) {
          if (part.done) return;
          chunks.push(part.value);
          length += part.value.length;
          countBytes(name, Math.min(length, expected || length));
          return next();
        });
      }
      return next().catch(function(error) {
        throw new FileFailure('offline', name, error);
      }).then(function() {
        var bytes = new Uint8Array(length);
        var at = 0;
        chunks.forEach(function(chunk) {
          bytes.set(chunk, at);
          at += chunk.length;
        });
        return packed && isGzip(bytes) ? gunzip(bytes) : bytes;
      });
    }).then(function(bytes) {
      if (bytes.kept) return bytes.kept;
      if (!info.sha256 || !crypto.subtle) return bytes;
      return crypto.subtle.digest('SHA-256', bytes).then(function(digest) {
        if (bytes.length !== info.size || hex(digest) !== info.sha256) {
          throw new FileFailure('damaged', name, url + ': ' + bytes.length + ' bytes, SHA-256 ' +
                                hex(digest) + ', not ' + info.size + ' bytes, ' + info.sha256);
        }
        return bytes;
      });
    }, function(error) {
      throw error instanceof FileFailure ? error : new FileFailure('damaged', name, error);
    });
  }

  // The browser could not make the program out of its file.
  function Refused(detail) { this.detail = detail; }

  function failStart(error) {
    if (error instanceof FileFailure) failFile(error);
    else if (error instanceof Refused) fail(TEXTS.refused, error.detail);
    else fail(TEXTS.stopped, error);
  }

  // Loads the program's four files at once. The browser compiles the program
  // while the rest still comes; the script runs once it has its files.
  function loadProgram(controlled) {
    say('Loading the game\u2026');
    showProgress(0, 0);
    performance.mark('glimtor-load');
    var compiled = fetchFile(PROGRAM + '.wasm', controlled).then(function(bytes) {
      return WebAssembly.compile(bytes).catch(function(error) { throw new Refused(error); });
    });
    compiled.catch(failStart);
    // The threads' workers start as soon as their script is in, while the
    // larger files still come.
    var threads = fetchFile(PROGRAM + '.worker.js', controlled).then(startThreads);
    Promise.all([fetchFile(PROGRAM + '.js', controlled), threads,
                 fetchFile(PROGRAM + '.data', controlled)]).then(function(files) {
      if (failed) return;
      performance.mark('glimtor-loaded');
      say('Starting the game\u2026');
      showProgress(0, 0);
      run(files[0], files[1], files[2], compiled);
    }, failStart);
  }

  // The program makes a pool of workers for its threads as it starts
  // (PTHREAD_POOL_SIZE in platform/web/CMakeLists.txt). The page starts that
  // many early, from the threads' script in memory, and hands them over when
  // the program asks for its workers.
  var POOL = 6;
  function startThreads(threadScript) {
    var url = URL.createObjectURL(new Blob([threadScript], {type: 'text/javascript'}));
    var started = [];
    try {
      while (started.length < POOL) started.push(new Worker(url));
    } catch (error) {
      // The program will meet the same refusal and say so.
    }
    return {url: url, started: started};
  }

  function run(script, threads, data, compiled) {
    // The program's threads load their scripts from here, not from the
    // server: a newer build there cannot mix with this one, and no thread
    // waits for the network or the service worker.
    var threadUrl = threads.url;
    window.Module = {
      canvas: byId('game-canvas'),
      mainScriptUrlOrBlob: new Blob([script], {type: 'text/javascript'}),
      locateFile: function(path, prefix) {
        return path === PROGRAM + '.worker.js' ? threadUrl : prefix + path;
      },
      getPreloadedPackage: function() { return data.buffer; },
      instantiateWasm: function(imports, receive) {
        compiled.then(function(module) {
          return WebAssembly.instantiate(module, imports).then(function(instance) {
            receive(instance, module);
          }, function(error) { throw new Refused(error); });
        }).catch(failStart);
        return {};
      },
      preRun: [function() {
        data = null;
        if (settings !== null) Module.FS.writeFile('/MORVEX_GLIMTOR_ini.txt', settings);
      }],
      onRuntimeInitialized: function() {
        performance.mark('glimtor-running');
        loading = false;
      },
      print: function(text) { console.log(text); },
      printErr: function(text) { console.warn(text); },
      onAbort: function(what) { fail(TEXTS.stopped, what); },
    };
    var element = document.createElement('script');
    element.text = new TextDecoder().decode(script);
    // The program's pool takes the workers started already.
    var MadeWorker = window.Worker;
    window.Worker = function(url, options) {
      if (url === threadUrl && threads.started.length) return threads.started.shift();
      return new MadeWorker(url, options);
    };
    try {
      document.body.appendChild(element);
    } finally {
      window.Worker = MadeWorker;
      threads.started.forEach(function(unused) { unused.terminate(); });
    }
  }

  // ---- Start ---------------------------------------------------------------

  function start() {
    if (typeof WebAssembly !== 'object') return fail(TEXTS.noWasm);
    if (!window.crossOriginIsolated) {
      // The worker adds the isolation headers a host may not send; the page
      // is isolated from its next load on.
      if (!worker) return fail(TEXTS.insecure);
      if (sessionStorage.getItem(ISOLATION_RELOAD)) {
        sessionStorage.removeItem(ISOLATION_RELOAD);
        return fail(TEXTS.isolation);
      }
      say('Preparing the page\u2026');
      startWorker().then(function() {
        sessionStorage.setItem(ISOLATION_RELOAD, '1');
        location.reload();
      }, function(error) {
        if (error instanceof FileFailure) failFile(error);
        else fail(TEXTS.isolation, error);
      });
      return;
    }
    sessionStorage.removeItem(ISOLATION_RELOAD);
    if (typeof SharedArrayBuffer !== 'function') return fail(TEXTS.noShared);
    var noCopy = function(error) {
      console.warn('The game runs without its offline copy:', error);
    };
    if (worker && worker.controller) {
      // The files are kept already: load them now, and let the worker look
      // for a newer build meanwhile.
      loadProgram(true);
      startWorker().catch(noCopy);
      return;
    }
    // A first visit: the worker downloads every file once, and the program
    // loads them from its copy.
    startWorker().then(function(state) {
      loadProgram(state === 'controlled');
    }, function(error) {
      // The game can still run from the network, uncached.
      noCopy(error);
      loadProgram(false);
    });
  }

  // The files first: the page's own parts are set up while they come.
  start();

  // ---- Fitting the window to the screen ------------------------------------

  var coarse = window.matchMedia('(pointer: coarse)');
  var landscape = window.matchMedia('(orientation: landscape)');

  function pixels(text) { return parseFloat(text) || 0; }

  // The scale in CSS at which a canvas of `canvas` pixels (its width and
  // height) fits `width` x `height` CSS pixels: a whole factor where one
  // fits, else the fraction that fits. On a screen with a mouse the window
  // keeps the size the game chose (the settings' zoom), only made smaller
  // where it does not fit.
  function fitScale(canvas, width, height) {
    var scale = Math.max(0.05, Math.min(width / canvas.width, height / canvas.height));
    var touch = root.classList.contains('pad-on');
    if (scale >= 1) scale = touch || coarse.matches ? Math.floor(scale) : 1;
    return scale;
  }

  // Shows the canvas `scale` times its pixels (through --fit-width and
  // --fit-height of page.css).
  function showAt(canvas, scale) {
    root.style.setProperty('--fit-width', Math.floor(canvas.width * scale) + 'px');
    root.style.setProperty('--fit-height', Math.floor(canvas.height * scale) + 'px');
  }

  // The canvas, scaled in CSS, at the largest size at which the frame and
  // the touch keys fit the visible viewport. Fullscreen with the window's own
  // picture (the class fullscreen-fit of <html>, page.js's choice) the frame
  // is all the room there is.
  function fit() {
    var canvas = byId('game-canvas');
    if (!canvas || !canvas.width || !canvas.height) return;
    if (root.classList.contains('fullscreen-fit')) {
      var room = frame.getBoundingClientRect();
      showAt(canvas, fitScale(canvas, room.width, room.height));
      return;
    }
    var mainStyle = getComputedStyle(document.querySelector('main'));
    var width = root.clientWidth - pixels(mainStyle.paddingLeft) - pixels(mainStyle.paddingRight);
    var height = window.innerHeight - pixels(mainStyle.paddingTop) -
                 pixels(mainStyle.paddingBottom);
    width -= frame.offsetWidth - canvas.offsetWidth;
    height -= frame.offsetHeight - canvas.offsetHeight;
    var touch = root.classList.contains('pad-on');
    if (touch) {
      var areaStyle = getComputedStyle(byId('game-area'));
      var arrows = byId('pad-arrows').getBoundingClientRect();
      var enter = byId('pad-enter').getBoundingClientRect();
      if (landscape.matches) {
        width -= arrows.width + enter.width + 2 * pixels(areaStyle.columnGap);
      } else {
        height -= Math.max(arrows.height, enter.height) + pixels(areaStyle.rowGap);
      }
    }
    showAt(canvas, fitScale(canvas, width, height));
  }

  var fitPending = false;
  function fitSoon() {
    if (fitPending) return;
    fitPending = true;
    requestAnimationFrame(function() {
      fitPending = false;
      fit();
    });
  }
  window.addEventListener('resize', fitSoon);
  window.addEventListener('orientationchange', fitSoon);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fitSoon);
  // The game sizes the canvas itself (the window's size and zoom).
  var canvasElement = byId('game-canvas');
  if (canvasElement && window.MutationObserver) {
    new MutationObserver(fit).observe(canvasElement, {attributes: true,
                                                      attributeFilter: ['width', 'height']});
  }

  // ---- Touch keys ----------------------------------------------------------

  // Shown on touch screens, or by the player's choice anywhere; kept by the
  // browser. The keys themselves are page.js's.
  var padSelect = byId('setting-pad');
  function showPad() {
    var choice = padSelect.value;
    root.classList.toggle('pad-on', choice === 'on' || (choice === 'auto' && coarse.matches));
    fit();
  }
  padSelect.value = ['auto', 'on', 'off'].indexOf(localStorage.getItem('glimtor-pad')) >= 0
                        ? localStorage.getItem('glimtor-pad') : 'auto';
  padSelect.addEventListener('change', function(event) {
    event.stopPropagation();  // no restart for this one
    localStorage.setItem('glimtor-pad', padSelect.value);
    showPad();
  });
  if (coarse.addEventListener) coarse.addEventListener('change', showPad);
  showPad();

  // ---- Settings ------------------------------------------------------------

  // The settings file, as the desktop game reads it: from ?settings= (a link
  // or a test), else what the controls below last chose.
  var query = new URLSearchParams(location.search);
  var settings = query.has('settings') ? query.get('settings')
                                       : localStorage.getItem('glimtor-settings');
  // The controls show what the program reads from that text, so its fields
  // are split as the program splits them: at a comma outside double quotes,
  // a line break (LF, or CR before LF or at the end) and a NUL. Only the
  // first three fields matter.
  function settingsFields(text) {
    var fields = [];
    var start = 0;
    var quoted = false;
    for (var i = 0; i < text.length && fields.length < 3; ++i) {
      var c = text[i];
      var crlf = c === '\r' && text[i + 1] === '\n';
      if (c === '\n' || c === '\0' || (c === ',' && !quoted) ||
          (c === '\r' && (crlf || i + 1 === text.length))) {
        fields.push(text.slice(start, i));
        if (crlf) ++i;
        start = i + 1;
        quoted = false;
      } else if (c === '"') {
        quoted = !quoted;
      }
    }
    if (fields.length < 3) fields.push(text.slice(start));
    return fields;
  }
  var fields = settingsFields(settings || '');
  // A value is read as the program reads a whole number: after blanks
  // (spaces and tabs only), a sign and the digits that follow, as far as they
  // go. Anything else, or a value no control offers, shows `fallback`.
  function pick(id, value, fallback) {
    var select = byId(id);
    var digits = /^[ \t]*([+-]?[0-9]+)/.exec(value || '');
    var number = digits ? String(Number(digits[1])) : '';
    var known = Array.prototype.some.call(select.options, function(o) { return o.value === number; });
    select.value = known ? number : fallback;
  }
  pick('setting-window', fields[0], '0');
  pick('setting-sound', fields[1], '0');
  pick('setting-zoom', fields[2], '1');

  // A change is kept and the game starts again (settings are read once, at
  // start-up), without any ?settings= of the address.
  byId('settings').addEventListener('change', function() {
    var text = ['setting-window', 'setting-sound', 'setting-zoom'].map(function(id) {
      return byId(id).value;
    }).join(',');
    localStorage.setItem('glimtor-settings', text);
    location.replace(location.pathname);
  });

  window.GlimtorLoader = {fit: fit, fitScale: fitScale};
})();
