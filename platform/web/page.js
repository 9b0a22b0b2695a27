// The page's side of the browser backend (declared in page.h). Every function
// here runs on the browser's main thread: called from a worker, Emscripten
// carries the call over and the worker waits for it ('sync').
//
// The page (index.html) provides the elements by id: game-frame around
// game-canvas, game-caption, game-icon, game-close, game-max, game-status,
// the touch keys in pad-arrows and pad-enter (buttons with data-key, the
// KeyboardEvent.code each stands for), the live region game-screen-text, and
// the dialog error-box with error-caption, error-text and error-ok. What the
// backend does is counted in window.glimtor for the page's tests.

var GlimtorPage = {
  $GlimtorState: {
    canvas: null,
    context: null,
    audio: null,
    listening: false,
    ended: false,
    padHeld: {},  // by pointerId: {key, button} of a touch key held down
    // Virtual-key codes by KeyboardEvent.code: the digit row, the numeric pad
    // and the arrows stay apart whatever the keyboard's layout.
    keyCode: function(code) {
      var m;
      if (code === 'Enter' || code === 'NumpadEnter') return 13;
      if (code === 'ArrowLeft') return 37;
      if (code === 'ArrowUp') return 38;
      if (code === 'ArrowRight') return 39;
      if (code === 'ArrowDown') return 40;
      if (code === 'Space') return 32;
      if (code === 'Escape') return 27;
      if ((m = /^Digit([0-9])$/.exec(code))) return 48 + Number(m[1]);
      if ((m = /^Numpad([0-9])$/.exec(code))) return 96 + Number(m[1]);
      if ((m = /^Key([A-Z])$/.exec(code))) return m[1].charCodeAt(0);
      return 0;
    },
    stats: function() {
      if (!window.glimtor) {
        window.glimtor = {presents: 0, presentedPixels: 0, presentLog: [], beeps: [],
                          errorBoxes: [], screenTexts: [], ended: null};
      }
      return window.glimtor;
    },
    dialogOpen: function() {
      var box = document.getElementById('error-box');
      return !!(box && box.open);
    },
    // Browsers start sound only after a key press or a click on the page.
    resumeAudio: function() {
      GlimtorAudio.gesture();
      var audio = GlimtorState.audio;
      if (audio && audio.state !== 'running' && audio.state !== 'closed') {
        audio.resume().catch(function() {});
      }
    },
    // Enter, the digits, the arrows and the pad belong to the game: they
    // neither scroll the page nor type into it. Other keys, and any key with
    // Ctrl, Alt or the system key, keep doing what the browser does with them.
    ownKey: function(key, e) {
      var game = key === 13 || (key >= 37 && key <= 40) || (key >= 48 && key <= 57) ||
                 (key >= 96 && key <= 105);
      return game && !e.ctrlKey && !e.altKey && !e.metaKey;
    },
    // A control of the page that has the focus (a select, a button) keeps
    // its own keys: the arrows choose, Enter presses.
    controlFocused: function(e) {
      var target = e.target;
      return !!(target && target.closest &&
                target.closest('select, input, textarea, button, a[href], [contenteditable]'));
    },
    onKeyDown: function(e) {
      if (GlimtorState.ended || GlimtorState.dialogOpen()) return;
      var key = GlimtorState.keyCode(e.code);
      if (!key) return;
      if (GlimtorState.controlFocused(e)) {
        GlimtorState.resumeAudio();
        return;
      }
      if (GlimtorState.ownKey(key, e)) e.preventDefault();
      GlimtorState.resumeAudio();
      if (!document.hasFocus() || e.repeat) return;
      _glimtor_key(key, 1);
    },
    onKeyUp: function(e) {
      if (GlimtorState.ended) return;
      var key = GlimtorState.keyCode(e.code);
      if (!key) return;
      if (!GlimtorState.controlFocused(e) && GlimtorState.ownKey(key, e)) e.preventDefault();
      _glimtor_key(key, 0);
    },
    // Every key counts as up once the page has lost the focus, the touch
    // keys too.
    onBlur: function() {
      GlimtorState.releasePad();
      if (!GlimtorState.ended) _glimtor_focus_lost();
    },
    onVisibility: function() {
      if (document.visibilityState === 'hidden') GlimtorState.onBlur();
    },
    // A touch starts sound only as it ends (browsers count the lifted
    // finger as the gesture, not the touch down), a mouse as it presses.
    onPointer: function(e) {
      GlimtorState.resumeAudio();
      // A press on the game takes the keys back from a focused control.
      var area = document.getElementById('game-area');
      var focused = document.activeElement;
      if (e.type === 'pointerdown' && area && area.contains(e.target) && focused &&
          focused !== document.body && focused.blur) {
        focused.blur();
      }
    },

    // ---- The touch keys: held while a finger (or the mouse) holds them, as
    // a key is held; the game polls them as it polls the keyboard, so a
    // held key repeats.
    onPadDown: function(e) {
      var button = e.target.closest ? e.target.closest('[data-key]') : null;
      if (!button) return;
      e.preventDefault();  // no focus, no text selection, no emulated mouse
      if (GlimtorState.ended || GlimtorState.dialogOpen()) return;
      var key = GlimtorState.keyCode(button.getAttribute('data-key'));
      if (!key || GlimtorState.padHeld[e.pointerId]) return;
      try {
        button.setPointerCapture(e.pointerId);
      } catch (ignored) {
      }
      GlimtorState.padHeld[e.pointerId] = {key: key, button: button};
      button.classList.add('held');
      GlimtorState.resumeAudio();
      _glimtor_key(key, 1);
    },
    onPadUp: function(e) {
      var held = GlimtorState.padHeld[e.pointerId];
      if (!held) return;
      delete GlimtorState.padHeld[e.pointerId];
      GlimtorState.resumeAudio();
      for (var id in GlimtorState.padHeld) {
        if (GlimtorState.padHeld[id].key === held.key) return;  // another finger holds it
      }
      held.button.classList.remove('held');
      if (!GlimtorState.ended) _glimtor_key(held.key, 0);
    },
    releasePad: function() {
      for (var id in GlimtorState.padHeld) GlimtorState.padHeld[id].button.classList.remove('held');
      GlimtorState.padHeld = {};
    },
    listenToPad: function() {
      ['pad-arrows', 'pad-enter'].forEach(function(id) {
        var pad = document.getElementById(id);
        if (!pad) return;
        pad.addEventListener('pointerdown', GlimtorState.onPadDown);
        pad.addEventListener('pointerup', GlimtorState.onPadUp);
        pad.addEventListener('pointercancel', GlimtorState.onPadUp);
        pad.addEventListener('lostpointercapture', GlimtorState.onPadUp);
        pad.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      });
    },
    onClose: function() {
      if (!GlimtorState.ended) _glimtor_close();
    },

    // ---- The screen's texts for screen readers (the live region
    // game-screen-text). The game keeps no text of its own: what the window
    // shows is the screen. So the page reads it back from the canvas as a
    // player does, once the screen has stood still for a moment: each cell's
    // 8 x 8 dots, lit or not, against those of the glyph pictures of the
    // printable characters.
    glyphs: null,  // the dots of a cell, as a string of 0 and 1, -> character
    glyphsWanted: false,
    litLevel: 0,  // brightness of the lit and the unlit dot's middle
    unlitLevel: 0,
    readTimer: 0,
    lastText: '',
    // Where the dot matrix lies in the client area at zoom 1, and its pitch.
    ScreenLeft: 123,
    ScreenTop: 86,
    CellPitch: 32,
    DotPitch: 4,
    readScreenSoon: function() {
      clearTimeout(GlimtorState.readTimer);
      GlimtorState.readTimer = setTimeout(GlimtorState.readScreen, 250);
    },
    // The picture of glyph `code` as RGBA pixels (a promise), drawn on one
    // canvas kept for all of them.
    glyphCanvas: null,
    glyphPixels: function(code) {
      var name = '/res/chr/c' + ('00' + code).slice(-3) + '.g_';
      return Promise.resolve().then(function() {
        return createImageBitmap(new Blob([FS.readFile(name)]));
      }).then(function(bitmap) {
        var canvas = GlimtorState.glyphCanvas ||
                     (GlimtorState.glyphCanvas = document.createElement('canvas'));
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        var context = canvas.getContext('2d', {willReadFrequently: true});
        context.drawImage(bitmap, 0, 0);
        bitmap.close();
        return context.getImageData(0, 0, canvas.width, canvas.height);
      });
    },
    luminance: function(data, at) {
      return 0.299 * data[at] + 0.587 * data[at + 1] + 0.114 * data[at + 2];
    },
    // The dots of the cell whose top-left pixel is (left, top) of `image`,
    // `zoom` times the size: lit where a dot's middle is nearer the lit dot's
    // brightness than the unlit one's.
    cellDots: function(image, left, top, zoom) {
      var dots = '';
      var lit = GlimtorState.litLevel;
      var unlit = GlimtorState.unlitLevel;
      var middle = Math.floor(GlimtorState.DotPitch / 2);
      for (var y = 0; y < 8; ++y) {
        for (var x = 0; x < 8; ++x) {
          var px = left + (x * GlimtorState.DotPitch + middle) * zoom;
          var py = top + (y * GlimtorState.DotPitch + middle) * zoom;
          if (px >= image.width || py >= image.height) return null;
          var level = GlimtorState.luminance(image.data, (py * image.width + px) * 4);
          dots += Math.abs(level - lit) < Math.abs(level - unlit) ? '1' : '0';
        }
      }
      return dots;
    },
    loadGlyphs: function() {
      GlimtorState.glyphsWanted = true;
      var codes = [];
      for (var code = 32; code < 127; ++code) codes.push(code);
      var middle = Math.floor(GlimtorState.DotPitch / 2);
      Promise.all([GlimtorState.glyphPixels(0), GlimtorState.glyphPixels(1)]).then(function(dots) {
        var at = (middle * dots[0].width + middle) * 4;
        GlimtorState.unlitLevel = GlimtorState.luminance(dots[0].data, at);
        GlimtorState.litLevel = GlimtorState.luminance(dots[1].data, at);
        // One glyph at a time, each in a task of its own: read at once, the
        // glyphs' files held the page's thread for tens of milliseconds
        // just after the title came, and a key pressed then waited.
        var images = [];
        function next() {
          if (images.length === codes.length) return images;
          return new Promise(function(resolve) { setTimeout(resolve, 0); }).then(function() {
            return GlimtorState.glyphPixels(codes[images.length]).catch(function() {
              return null;
            });
          }).then(function(image) {
            images.push(image);
            return next();
          });
        }
        return next();
      }).then(function(images) {
        var glyphs = {};
        images.forEach(function(image, i) {
          var dots = image && GlimtorState.cellDots(image, 0, 0, 1);
          if (dots && !(dots in glyphs)) glyphs[dots] = String.fromCharCode(codes[i]);
        });
        GlimtorState.glyphs = glyphs;
        GlimtorState.readScreen();
      }).catch(function(error) {
        console.warn('The screen\'s texts cannot be read for screen readers:', error);
      });
    },
    // The zoom of the client area: the game's two window sizes times a whole
    // factor.
    zoomOf: function(canvas) {
      var sizes = [[880, 330], [1280, 560]];
      for (var i = 0; i < sizes.length; ++i) {
        var zoom = canvas.width / sizes[i][0];
        if (zoom >= 1 && zoom === Math.floor(zoom) && canvas.height === sizes[i][1] * zoom) {
          return zoom;
        }
      }
      return 1;
    },
    readScreen: function() {
      var canvas = GlimtorState.canvas;
      var region = document.getElementById('game-screen-text');
      if (!canvas || !region || GlimtorState.ended) return;
      if (!GlimtorState.glyphs) {
        if (!GlimtorState.glyphsWanted) GlimtorState.loadGlyphs();
        return;
      }
      var zoom = GlimtorState.zoomOf(canvas);
      var left = GlimtorState.ScreenLeft * zoom;
      var top = GlimtorState.ScreenTop * zoom;
      var pitch = GlimtorState.CellPitch * zoom;
      if (left + 20 * pitch > canvas.width || top + 4 * pitch > canvas.height) return;
      var image = GlimtorState.context.getImageData(left, top, 20 * pitch, 4 * pitch);
      var rows = [];
      for (var row = 0; row < 4; ++row) {
        var text = '';
        for (var column = 0; column < 20; ++column) {
          text += GlimtorState.glyphs[GlimtorState.cellDots(image, column * pitch, row * pitch,
                                                            zoom)] || ' ';
        }
        rows.push(text);
      }
      // Words only: the view's and the map's cells are no text, though a
      // piece of them may look like a sign.
      var words = rows.join(' ').split(/\s+/).filter(function(word) {
        return /[A-Za-z0-9]/.test(word);
      }).join(' ');
      if (!/[A-Za-z]{2}/.test(words)) words = '';
      if (words === GlimtorState.lastText) return;
      GlimtorState.lastText = words;
      region.textContent = words;
      GlimtorState.stats().screenTexts.push(words);
    },
  },

  glimtor_page_create_window__deps: ['$GlimtorState', '$GlimtorInput', '$GlimtorFullscreen',
                                     '$GlimtorAudio', '$GlimtorThreads',
                                     'glimtor_key',
                                     'glimtor_focus_lost', 'glimtor_close'],
  glimtor_page_create_window__proxy: 'sync',
  glimtor_page_create_window__sig: 'iiii',
  glimtor_page_create_window: function(caption, width, height) {
    var canvas = document.getElementById('game-canvas');
    if (!canvas || !canvas.getContext) return 0;
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    GlimtorState.stats();
    GlimtorState.canvas = canvas;
    GlimtorState.context = context;
    canvas.width = width;
    canvas.height = height;
    context.imageSmoothingEnabled = false;
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    var title = document.getElementById('game-caption');
    if (title) title.textContent = UTF8ToString(caption);
    if (!GlimtorState.listening) {
      GlimtorState.listening = true;
      document.addEventListener('keydown', GlimtorState.onKeyDown);
      document.addEventListener('keyup', GlimtorState.onKeyUp);
      document.addEventListener('pointerdown', GlimtorState.onPointer);
      document.addEventListener('pointerup', GlimtorState.onPointer);
      document.addEventListener('touchend', GlimtorState.onPointer);
      GlimtorState.listenToPad();
      document.addEventListener('visibilitychange', GlimtorState.onVisibility);
      window.addEventListener('blur', GlimtorState.onBlur);
      var close = document.getElementById('game-close');
      if (close) close.addEventListener('click', GlimtorState.onClose);
      GlimtorInput.listen(canvas);
      GlimtorFullscreen.listen();
      GlimtorState.stats().workers = GlimtorThreads.workers;
    }
    // Keys reach the game without a click first.
    window.focus();
    return 1;
  },

  glimtor_page_show_window__deps: ['$GlimtorState'],
  glimtor_page_show_window__proxy: 'sync',
  glimtor_page_show_window__sig: 'v',
  glimtor_page_show_window: function() {
    // The frame held the page's loading message until now.
    var frame = document.getElementById('game-frame');
    if (frame) frame.classList.remove('loading');
  },

  glimtor_page_destroy_window__deps: ['$GlimtorState'],
  glimtor_page_destroy_window__proxy: 'sync',
  glimtor_page_destroy_window__sig: 'v',
  glimtor_page_destroy_window: function() {
    var frame = document.getElementById('game-frame');
    if (frame) frame.classList.add('closed');
  },

  glimtor_page_set_client_size__deps: ['$GlimtorState'],
  glimtor_page_set_client_size__proxy: 'sync',
  glimtor_page_set_client_size__sig: 'vii',
  glimtor_page_set_client_size: function(width, height) {
    var canvas = GlimtorState.canvas;
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    var context = GlimtorState.context;
    context.imageSmoothingEnabled = false;
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
  },

  glimtor_page_present__deps: ['$GlimtorState'],
  glimtor_page_present__proxy: 'sync',
  glimtor_page_present__sig: 'viiiii',
  glimtor_page_present: function(x, y, width, height, rgba) {
    var context = GlimtorState.context;
    if (!context || width <= 0 || height <= 0) return;
    var started = performance.now();
    // ImageData cannot look into the program's shared memory: copy.
    var image = new ImageData(width, height);
    image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    context.putImageData(image, x, y);
    var stats = GlimtorState.stats();
    var now = performance.now();
    stats.presents += 1;
    stats.presentedPixels += width * height;
    stats.lastPresent = now;
    if (stats.presentLog.length < 10000) stats.presentLog.push([now, width * height, now - started]);
    GlimtorState.readScreenSoon();
  },

  glimtor_page_set_caption__deps: ['$GlimtorState'],
  glimtor_page_set_caption__proxy: 'sync',
  glimtor_page_set_caption__sig: 'vi',
  glimtor_page_set_caption: function(caption) {
    var text = UTF8ToString(caption);
    var title = document.getElementById('game-caption');
    if (title) title.textContent = text;
    document.title = text;
  },

  glimtor_page_set_icon__deps: ['$GlimtorState'],
  glimtor_page_set_icon__proxy: 'sync',
  glimtor_page_set_icon__sig: 'viii',
  glimtor_page_set_icon: function(rgba, width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext('2d');
    if (!context) return;
    var image = new ImageData(width, height);
    image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    context.putImageData(image, 0, 0);
    var url = canvas.toDataURL('image/png');
    var link = document.querySelector('link[rel="icon"]');
    if (!link) {
      link = document.createElement('link');
      link.rel = 'icon';
      document.head.appendChild(link);
    }
    link.type = 'image/png';
    link.removeAttribute('sizes');
    link.href = url;
    var icon = document.getElementById('game-icon');
    if (icon) icon.src = url;
  },

  glimtor_page_set_fixed_frame__deps: ['$GlimtorState'],
  glimtor_page_set_fixed_frame__proxy: 'sync',
  glimtor_page_set_fixed_frame__sig: 'v',
  glimtor_page_set_fixed_frame: function() {
    var max = document.getElementById('game-max');
    if (max) max.disabled = true;
  },

  glimtor_page_screen_size__proxy: 'sync',
  glimtor_page_screen_size__sig: 'vi',
  glimtor_page_screen_size: function(size) {
    // A page scrolls: the large window always has room.
    var width = Math.max(window.screen.availWidth || 0, 1290);
    var height = Math.max(window.screen.availHeight || 0, 589);
    HEAP32[size >> 2] = width;
    HEAP32[(size >> 2) + 1] = height;
  },

  glimtor_page_open_error_box__deps: ['$GlimtorState', 'glimtor_error_box_closed'],
  glimtor_page_open_error_box__proxy: 'sync',
  glimtor_page_open_error_box__sig: 'vii',
  glimtor_page_open_error_box: function(caption, text) {
    var captionText = UTF8ToString(caption);
    var messageText = UTF8ToString(text);
    GlimtorState.stats().errorBoxes.push({caption: captionText, text: messageText});
    var box = document.getElementById('error-box');
    if (!box || typeof box.showModal !== 'function') {
      _glimtor_error_box_closed();
      return;
    }
    document.getElementById('error-caption').textContent = captionText;
    document.getElementById('error-text').textContent = messageText;
    box.addEventListener('close', function closed() {
      box.removeEventListener('close', closed);
      _glimtor_error_box_closed();
    });
    // Every key counts as up while the box has the keyboard.
    if (!GlimtorState.ended) _glimtor_focus_lost();
    box.showModal();
    var ok = document.getElementById('error-ok');
    if (ok) ok.focus();
  },

  glimtor_page_start_beep__deps: ['$GlimtorState', 'glimtor_beep_ended'],
  glimtor_page_start_beep__proxy: 'sync',
  glimtor_page_start_beep__sig: 'iiiiii',
  glimtor_page_start_beep: function(samples, frames, channels, rate, id) {
    var stats = GlimtorState.stats();
    var record = {id: id, frames: frames, rate: rate, ms: 1000 * frames / rate,
                  heard: false, start: performance.now(), end: null, released: null};
    stats.beeps.push(record);
    var audio = GlimtorAudio.wanted();
    stats.audioState = audio ? audio.state : 'none';
    if (!audio || audio.state !== 'running') return 0;
    var buffer;
    try {
      buffer = audio.createBuffer(channels, frames, rate);
    } catch (e) {
      record.unplayable = true;
      return -1;
    }
    var base = samples >> 1;
    for (var c = 0; c < channels; ++c) {
      var out = buffer.getChannelData(c);
      for (var i = 0, at = base + c; i < frames; ++i, at += channels) {
        out[i] = HEAP16[at] / 32768;
      }
    }
    var source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.onended = function() {
      record.end = performance.now();
      _glimtor_beep_ended(id);
    };
    record.heard = true;
    source.start();
    return 1;
  },

  glimtor_page_beep_released__deps: ['$GlimtorState'],
  glimtor_page_beep_released__proxy: 'sync',
  glimtor_page_beep_released__sig: 'vi',
  glimtor_page_beep_released: function(id) {
    var beeps = GlimtorState.stats().beeps;
    for (var i = beeps.length - 1; i >= 0; --i) {
      if (beeps[i].id === id) {
        beeps[i].released = performance.now();
        break;
      }
    }
  },

  glimtor_page_end__deps: ['$GlimtorState'],
  glimtor_page_end__proxy: 'sync',
  glimtor_page_end__sig: 'vi',
  glimtor_page_end: function(code) {
    if (GlimtorState.ended) return;
    GlimtorState.ended = true;
    GlimtorState.stats().ended = code;
    var status = document.getElementById('game-status');
    if (status) {
      status.textContent = code === 0 ? 'The game has ended.'
                                      : 'The game has ended (code ' + code + ').';
      var again = document.createElement('button');
      again.type = 'button';
      again.id = 'game-again';
      again.textContent = 'Play again';
      again.addEventListener('click', function() { location.reload(); });
      status.appendChild(document.createTextNode(' '));
      status.appendChild(again);
    }
    document.body.classList.add('ended');
    var frame = document.getElementById('game-frame');
    if (frame) frame.classList.add('closed');
    GlimtorState.releasePad();
    if (GlimtorState.audio) GlimtorState.audio.close().catch(function() {});
    // Stop every thread of the program, the caller's too, once this call
    // has handed its answer back.
    setTimeout(function() {
      try {
        PThread.terminateAllThreads();
      } catch (e) {
      }
    }, 0);
  },

  // ---- Pointers on the canvas and the gamepads. The page only reports what
  // it sees: which device key a pointer presses and what a pad's buttons
  // mean is the game's rule, on the window thread.
  $GlimtorInput__deps: ['$GlimtorState', 'glimtor_pointer', 'glimtor_gamepads'],
  $GlimtorInput: {
    canvas: null,
    down: {},  // by pointerId: true while that pointer is down on the canvas
    // A pointer event's place in the canvas's own pixels: the canvas may be
    // shown larger or smaller than its pixels by the page's styles.
    point: function(e) {
      var canvas = GlimtorInput.canvas;
      var rect = canvas.getBoundingClientRect();
      if (!(rect.width > 0 && rect.height > 0)) return [-1, -1];
      return [Math.floor((e.clientX - rect.left) * canvas.width / rect.width),
              Math.floor((e.clientY - rect.top) * canvas.height / rect.height)];
    },
    report: function(kind, e) {
      var at = kind === 3 ? [0, 0] : GlimtorInput.point(e);
      _glimtor_pointer(kind, e.pointerId, at[0], at[1]);
    },
    onPointerDown: function(e) {
      if (GlimtorState.ended || GlimtorState.dialogOpen()) return;
      if (e.pointerType === 'mouse' && e.button !== 0) return;  // the main button only
      if (GlimtorInput.down[e.pointerId]) return;
      // Captured, the pointer's move and release reach the canvas wherever
      // they happen, so no key stays held by a release beside the canvas.
      try {
        GlimtorInput.canvas.setPointerCapture(e.pointerId);
      } catch (ignored) {
      }
      GlimtorInput.down[e.pointerId] = true;
      GlimtorInput.report(0, e);
    },
    onPointerMove: function(e) {
      if (!GlimtorInput.down[e.pointerId]) return;
      var moves = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
      if (moves.length === 0) moves = [e];
      for (var i = 0; i < moves.length; ++i) GlimtorInput.report(1, moves[i]);
    },
    onPointerUp: function(e) {
      if (!GlimtorInput.down[e.pointerId]) return;
      delete GlimtorInput.down[e.pointerId];
      GlimtorInput.report(2, e);
    },
    // The system took the pointer (a touch turned into a scroll, the capture
    // was lost): whatever it held lets go.
    onPointerCancel: function(e) {
      if (!GlimtorInput.down[e.pointerId]) return;
      delete GlimtorInput.down[e.pointerId];
      GlimtorInput.report(3, e);
    },

    // The gamepads, read once an animation frame while one is connected.
    // Only pads with the browser's "standard" mapping are read: 0 A,
    // 9 Start, 12-15 the D-pad, axes 0 and 1 the left stick.
    polling: false,
    sent: '',  // the last state sent, as text
    padBits: function(pad) {
      var b = pad.buttons;
      function held(i) {
        return !!(b[i] && (b[i].pressed || b[i].value > 0.5));
      }
      return (held(12) ? 1 : 0) | (held(13) ? 2 : 0) | (held(14) ? 4 : 0) |
             (held(15) ? 8 : 0) | (held(0) ? 16 : 0) | (held(9) ? 32 : 0);
    },
    axis: function(value) {
      if (!(value >= -1 && value <= 1)) return 0;  // NaN, or out of range
      return Math.max(-32768, Math.min(32767, Math.round(value * 32767)));
    },
    send: function(bits, x, y) {
      var state = bits + ',' + x + ',' + y;
      if (state === GlimtorInput.sent || GlimtorState.ended) return;
      GlimtorInput.sent = state;
      _glimtor_gamepads(bits, x, y);
    },
    release: function() {
      GlimtorInput.send(0, 0, 0);
    },
    // Reads every pad and sends the merged state; false once no pad is
    // connected any more.
    readPads: function() {
      var pads = navigator.getGamepads ? navigator.getGamepads() : [];
      var connected = false, bits = 0, x = 0, y = 0;
      for (var i = 0; pads && i < pads.length; ++i) {
        var pad = pads[i];
        if (!pad || pad.connected === false) continue;
        connected = true;
        if (pad.mapping !== 'standard') continue;
        bits |= GlimtorInput.padBits(pad);
        // The stick pushed furthest, of any pad.
        var px = GlimtorInput.axis(pad.axes[0]), py = GlimtorInput.axis(pad.axes[1]);
        if (Math.abs(px) > Math.abs(x)) x = px;
        if (Math.abs(py) > Math.abs(y)) y = py;
      }
      if (document.visibilityState !== 'visible' || !document.hasFocus()) {
        GlimtorInput.release();
      } else {
        GlimtorInput.send(bits, x, y);
      }
      return connected;
    },
    poll: function() {
      if (GlimtorState.ended) {
        GlimtorInput.polling = false;
        return;
      }
      if (GlimtorInput.readPads()) {
        requestAnimationFrame(GlimtorInput.poll);
      } else {
        GlimtorInput.polling = false;
        GlimtorInput.release();
      }
    },
    startPolling: function() {
      if (GlimtorInput.polling) return;
      GlimtorInput.polling = true;
      requestAnimationFrame(GlimtorInput.poll);
    },

    listen: function(canvas) {
      GlimtorInput.canvas = canvas;
      canvas.addEventListener('pointerdown', GlimtorInput.onPointerDown);
      canvas.addEventListener('pointermove', GlimtorInput.onPointerMove);
      canvas.addEventListener('pointerup', GlimtorInput.onPointerUp);
      canvas.addEventListener('pointercancel', GlimtorInput.onPointerCancel);
      canvas.addEventListener('lostpointercapture', GlimtorInput.onPointerCancel);
      canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      // Animation frames stop while the page is hidden: the pads let go at
      // once, not at the next frame.
      window.addEventListener('blur', GlimtorInput.release);
      document.addEventListener('visibilitychange', function() {
        if (document.visibilityState !== 'visible') GlimtorInput.release();
      });
      window.addEventListener('gamepadconnected', GlimtorInput.startPolling);
      // A pad the browser already shows the page (one used before a
      // reload) sends no event.
      var pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (var i = 0; pads && i < pads.length; ++i) {
        if (pads[i]) GlimtorInput.startPolling();
      }
    },
  },

  // ---- Fullscreen: the game's frame covers the screen, in one of two ways.
  // As a rule its canvas has as many pixels as the frame has device pixels
  // and the game shows its picture on it at the largest whole factor,
  // centred, each of the game's pixels a block of whole screen pixels. Where
  // that factor would show the picture smaller than the page's own fit of
  // the window to the frame, or cut it off (a phone: beside or below the
  // touch keys the picture fits only once in device pixels), the window keeps
  // its canvas and the page fits it to the frame as it fits it to the page
  // outside fullscreen (loader.js, with the class fullscreen-fit of <html>):
  // the game then sees no fullscreen at all. While the touch keys show (the
  // class pad-on of <html>), the game's area goes fullscreen instead of the
  // frame alone, the frame with the keys beside or below it, so that a player
  // without a keyboard can still move. Entered from an element with the
  // attribute data-fullscreen (the caption bar and the touch keys have one),
  // left by it again or by the browser's own Esc.
  $GlimtorFullscreen__deps: ['$GlimtorState', 'glimtor_fullscreen_changed'],
  $GlimtorFullscreen: {
    frame: null,
    area: null,  // the frame and the touch keys
    windowed: null,  // while fullscreen: the window's canvas, {width, height}
    sent: '',  // the last state reported, as text
    on: function() {
      var element = document.fullscreenElement;
      return !!element && (element === GlimtorFullscreen.frame || element === GlimtorFullscreen.area);
    },
    // What a request takes fullscreen: the frame alone, or with the keys.
    target: function() {
      var area = GlimtorFullscreen.area;
      if (area && document.documentElement.classList.contains('pad-on')) return area;
      return GlimtorFullscreen.frame;
    },
    // Whether the game's whole factor on a frame of `width` x `height` device
    // pixels shows the window's picture whole and at least as large as the
    // page's fit of the window's canvas into the frame's `rect` (CSS pixels)
    // does. The game's picture is the window's client area at 1x, the
    // canvas without its zoom.
    wholeFactorFits: function(rect, width, height, ratio) {
      var windowed = GlimtorFullscreen.windowed;
      var loader = window.GlimtorLoader;
      if (!loader || !loader.fitScale) return true;
      var zoom = GlimtorState.zoomOf(windowed);
      var pictureWidth = windowed.width / zoom, pictureHeight = windowed.height / zoom;
      // 0 where the picture is larger than the frame.
      var factor = Math.min(Math.floor(width / pictureWidth), Math.floor(height / pictureHeight));
      var fitted = Math.floor(windowed.width * loader.fitScale(windowed, rect.width, rect.height));
      return factor * pictureWidth >= fitted * ratio;
    },
    // Tells the window thread the frame's state and, fullscreen at a whole
    // factor, the size of the frame (all the canvas may fill, the rest of the
    // screen being the keys') in device pixels; fitted by the page, the
    // window thread is told of a window as outside fullscreen. `always`: also
    // when nothing changed (an answer to the game's own request).
    report: function(always) {
      if (GlimtorState.ended) return;
      var on = GlimtorFullscreen.on(), whole = false, width = 0, height = 0;
      if (on) {
        var canvas = GlimtorState.canvas;
        if (!GlimtorFullscreen.windowed) {
          GlimtorFullscreen.windowed = {width: canvas.width, height: canvas.height};
        }
        var rect = GlimtorFullscreen.frame.getBoundingClientRect();
        var ratio = window.devicePixelRatio || 1;
        width = Math.max(1, Math.round(rect.width * ratio));
        height = Math.max(1, Math.round(rect.height * ratio));
        whole = GlimtorFullscreen.wholeFactorFits(rect, width, height, ratio);
      } else {
        GlimtorFullscreen.windowed = null;
      }
      // The page's fit follows the frame whenever it is in use, also when
      // the window thread has nothing new to hear.
      var root = document.documentElement;
      if (root.classList.contains('fullscreen-fit') || (on && !whole)) {
        root.classList.toggle('fullscreen-fit', on && !whole);
        GlimtorFullscreen.refit();
      }
      var state = !on ? 'off' : whole ? width + ',' + height : 'fitted';
      if (!always && state === GlimtorFullscreen.sent) return;
      GlimtorFullscreen.sent = state;
      var buttons = document.querySelectorAll('[data-fullscreen]');
      for (var i = 0; i < buttons.length; ++i) {
        buttons[i].setAttribute('aria-pressed', on ? 'true' : 'false');
      }
      _glimtor_fullscreen_changed(whole ? 1 : 0, whole ? width : 0, whole ? height : 0);
    },
    // Enters (`want`) or leaves fullscreen; a refusal leaves the frame as it
    // was, and says so.
    request: function(want) {
      var target = GlimtorFullscreen.target();
      if (!target || GlimtorState.ended || want === GlimtorFullscreen.on()) {
        GlimtorFullscreen.report(true);
        return;
      }
      var asked = want ? target.requestFullscreen({navigationUI: 'hide'})
                       : document.exitFullscreen();
      Promise.resolve(asked).catch(function(error) {
        console.warn('Fullscreen was refused:', error);
        GlimtorFullscreen.report(true);
      });
    },
    onClick: function(e) {
      var button = e.target.closest ? e.target.closest('[data-fullscreen]') : null;
      if (!button) return;
      e.preventDefault();
      // The keys stay the game's, not the button's.
      button.blur();
      if (GlimtorState.dialogOpen()) return;
      GlimtorFullscreen.request(!GlimtorFullscreen.on());
    },
    // The page's own fitting of the window to the screen (loader.js), again
    // once the layout has changed.
    refit: function() {
      if (window.GlimtorLoader && window.GlimtorLoader.fit) window.GlimtorLoader.fit();
    },
    listen: function() {
      GlimtorFullscreen.frame = document.getElementById('game-frame');
      GlimtorFullscreen.area = document.getElementById('game-area');
      document.addEventListener('click', GlimtorFullscreen.onClick);
      document.addEventListener('fullscreenchange', function() {
        GlimtorFullscreen.report(false);
        if (!GlimtorFullscreen.on()) GlimtorFullscreen.refit();
      });
      // A fullscreen frame takes a new size when the screen turns, and when
      // the touch keys come or go beside it.
      window.addEventListener('resize', function() {
        if (GlimtorFullscreen.on()) GlimtorFullscreen.report(false);
      });
      if (window.ResizeObserver && GlimtorFullscreen.frame) {
        new ResizeObserver(function() {
          if (GlimtorFullscreen.on()) GlimtorFullscreen.report(false);
        }).observe(GlimtorFullscreen.frame);
      }
    },
  },

  glimtor_page_offer_fullscreen__deps: ['$GlimtorFullscreen'],
  glimtor_page_offer_fullscreen__proxy: 'sync',
  glimtor_page_offer_fullscreen__sig: 'v',
  glimtor_page_offer_fullscreen: function() {
    if (!document.fullscreenEnabled) return;
    var buttons = document.querySelectorAll('[data-fullscreen]');
    for (var i = 0; i < buttons.length; ++i) buttons[i].hidden = false;
    // The touch keys' button may take room beside the window.
    GlimtorFullscreen.refit();
  },

  glimtor_page_set_fullscreen__deps: ['$GlimtorFullscreen'],
  glimtor_page_set_fullscreen__proxy: 'sync',
  glimtor_page_set_fullscreen__sig: 'vi',
  glimtor_page_set_fullscreen: function(on) {
    GlimtorFullscreen.request(!!on);
  },

  // ---- JPEG pictures, by the browser's own decoder: the file's bytes become
  // an ImageBitmap, drawn onto a canvas of the picture's size whose pixels
  // are written where the waiting thread says. The colours are the file's
  // own: no colour profile is applied.
  glimtor_page_decode_jpeg__deps: ['$GlimtorState', 'glimtor_jpeg_pixels', 'glimtor_jpeg_finished'],
  glimtor_page_decode_jpeg__proxy: 'sync',
  glimtor_page_decode_jpeg__sig: 'viiiii',
  glimtor_page_decode_jpeg: function(bytes, size, width, height, id) {
    // A Blob takes no view of shared memory: slice() copies.
    var file = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: 'image/jpeg'});
    var stats = GlimtorState.stats();
    stats.jpegs = stats.jpegs || [];
    var record = {width: width, height: height, ok: null};
    if (stats.jpegs.length < 1000) stats.jpegs.push(record);
    function finish(ok, why) {
      record.ok = ok;
      if (!ok) record.why = String(why);
      _glimtor_jpeg_finished(id, ok ? 1 : 0);
    }
    Promise.resolve().then(function() {
      return createImageBitmap(file, {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    }).then(function(bitmap) {
      try {
        if (bitmap.width !== width || bitmap.height !== height) {
          throw new Error('decoded ' + bitmap.width + 'x' + bitmap.height + ', the header says ' +
                          width + 'x' + height);
        }
        var canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(width, height)
                                                           : document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        var context = canvas.getContext('2d', {willReadFrequently: true});
        if (!context) throw new Error('no canvas to draw the picture on');
        context.drawImage(bitmap, 0, 0);
        var rgba = context.getImageData(0, 0, width, height).data;
      } finally {
        bitmap.close();
      }
      var out = _glimtor_jpeg_pixels(id);
      if (!out) return;  // the caller has given up
      var pixels = HEAPU32.subarray(out >> 2, (out >> 2) + width * height);
      for (var i = 0, at = 0; i < pixels.length; ++i, at += 4) {
        pixels[i] = (rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2];
      }
      finish(true);
    }).catch(function(error) {
      finish(false, error);
    });
  },

  // ---- The sound's AudioContext, made only once the game plays a sound (with
  // the sound off it never does) and the player has pressed a key or touched
  // the page: a context made before that would only wait, suspended.
  $GlimtorAudio: {
    asked: false,  // the game has played a sound
    make: function() {
      if (GlimtorState.audio || GlimtorState.ended) return;
      var AudioContextClass = window.AudioContext || window.webkitAudioContext;
      try {
        if (AudioContextClass) GlimtorState.audio = new AudioContextClass();
      } catch (e) {
        GlimtorState.audio = null;
      }
      var stats = GlimtorState.stats();
      stats.audioContexts = (stats.audioContexts || 0) + 1;
    },
    // The player pressed a key or touched the page.
    gesture: function() {
      if (GlimtorAudio.asked) GlimtorAudio.make();
    },
    // The game plays a sound: the context, once the player has been active
    // on the page (or where the browser cannot tell), else null for now.
    wanted: function() {
      GlimtorAudio.asked = true;
      var activation = navigator.userActivation;
      if (!activation || activation.hasBeenActive) GlimtorAudio.make();
      return GlimtorState.audio;
    },
  },

  // For the page's tests and bench/web.sh: the program's workers, those
  // made before it started (the pool) and all made so far. A thread that
  // finds no worker free in the pool waits while a new one starts.
  $GlimtorThreads__deps: ['$PThread'],
  $GlimtorThreads: {
    workers: function() {
      return {made: PThread.unusedWorkers.length + PThread.runningWorkers.length,
              busy: PThread.runningWorkers.length, pool: {{{ PTHREAD_POOL_SIZE }}}};
    },
  },
};

GlimtorPage.$GlimtorState__deps = ['$FS'];
autoAddDeps(GlimtorPage, '$GlimtorState');
mergeInto(LibraryManager.library, GlimtorPage);
