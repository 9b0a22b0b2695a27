// The game's service worker. It keeps a copy of every file of the site, so
// that the game starts offline and from the home screen, and it makes the
// page cross-origin isolated on a host that cannot send the headers itself:
// every answer from the page's own origin gets Cross-Origin-Opener-Policy
// and Cross-Origin-Embedder-Policy added.
//
// The build puts its list of files (GlimtorBuild, as in build.js) at the top
// of this file, so each build is a new worker with a cache of its own. On the
// first visit the worker downloads every file while it installs (the gzip
// copy where the build made one, unpacked here: a plain static host sends
// files as they are) and tells the page how far it is. A newer build's worker
// takes over as soon as it has the new files and removes the older copies: a
// game already running asks for nothing of its build any more (its threads
// take the program's script from the page's memory), and the next start is
// the new build's.
'use strict';

var build = self.GlimtorBuild || {version: 'unversioned', files: {}};
var CACHE_PREFIX = 'morvex-glimtor-';
var CACHE = CACHE_PREFIX + build.version;
var scope = self.registration.scope;

var TYPES = {
  html: 'text/html; charset=utf-8',
  css: 'text/css; charset=utf-8',
  js: 'text/javascript; charset=utf-8',
  wasm: 'application/wasm',
  data: 'application/octet-stream',
  png: 'image/png',
  webmanifest: 'application/manifest+json',
};

function typeOf(name) {
  return TYPES[name.slice(name.lastIndexOf('.') + 1)] || 'application/octet-stream';
}

// Tells every page of the site, controlled or not yet, `message`.
function tell(message) {
  return self.clients.matchAll({type: 'window', includeUncontrolled: true}).then(function(list) {
    list.forEach(function(client) { client.postMessage(message); });
  });
}

function packedOf(info) {
  return info.gz > 0 && typeof DecompressionStream === 'function';
}

function isGzip(bytes) { return bytes.length > 2 && bytes[0] === 0x1f && bytes[1] === 0x8b; }

// The body of `response` as bytes, adding each part's length to `counted`.
function readCounting(response, counted) {
  var reader = response.body.getReader();
  var chunks = [];
  var length = 0;
  function next() {
    return reader.read().then(function(part) {
      if (part.done) return;
      chunks.push(part.value);
      length += part.value.length;
      counted(part.value.length);
      return next();
    });
  }
  return next().then(function() {
    var bytes = new Uint8Array(length);
    var at = 0;
    chunks.forEach(function(chunk) {
      bytes.set(chunk, at);
      at += chunk.length;
    });
    return bytes;
  });
}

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

// `bytes` if they are the build's file `name`; a damaged file fails the install.
function checked(name, url, bytes) {
  var info = build.files[name];
  if (!info.sha256 || !self.crypto || !crypto.subtle) return bytes;
  return crypto.subtle.digest('SHA-256', bytes).then(function(digest) {
    if (bytes.length !== info.size || hex(digest) !== info.sha256) {
      throw {kind: 'damaged', name: name, detail: url + ': ' + bytes.length + ' bytes, SHA-256 ' +
             hex(digest) + ', not ' + info.size + ' bytes, ' + info.sha256};
    }
    return bytes;
  });
}

// Downloads every file of the build into the cache, each checked against the
// build's digest: the page trusts what this cache holds.
function keepFiles() {
  var names = Object.keys(build.files);
  var total = 0;
  names.forEach(function(name) {
    var info = build.files[name];
    total += packedOf(info) ? info.gz : info.size || 0;
  });
  var loaded = 0;
  var told = 0;
  function counted(bytes) {
    loaded += bytes;
    var now = Date.now();
    if (now - told >= 100) {
      told = now;
      tell({type: 'progress', loaded: Math.min(loaded, total), total: total});
    }
  }
  return caches.open(CACHE).then(function(cache) {
    return Promise.all(names.map(function(name) {
      var info = build.files[name];
      var packed = packedOf(info);
      var url = scope + name + (packed ? '.gz' : '');
      return fetch(url, {cache: 'no-cache'}).then(function(response) {
        // A host without the gzip copies still has the files themselves.
        if (!packed || response.ok) return response;
        packed = false;
        url = scope + name;
        return fetch(url, {cache: 'no-cache'});
      }).catch(function(error) {
        throw {kind: 'offline', name: name, detail: String(error)};
      }).then(function(response) {
        if (!response.ok) {
          throw {kind: 'missing', name: name, detail: url + ': HTTP ' + response.status};
        }
        return readCounting(response, counted).catch(function(error) {
          throw {kind: 'offline', name: name, detail: String(error)};
        });
      }).then(function(bytes) {
        return packed && isGzip(bytes) ? gunzip(bytes) : bytes;
      }).then(function(bytes) {
        return checked(name, url, bytes);
      }).then(function(body) {
        return cache.put(scope + name, new Response(body, {headers: {'Content-Type': typeOf(name)}}));
      });
    }));
  }).then(function() {
    return tell({type: 'progress', loaded: total, total: total});
  }, function(failure) {
    // No half copy stays behind; the page says which file failed.
    return caches.delete(CACHE).then(function() {
      return tell({type: 'failed', kind: failure.kind || 'offline', name: failure.name || '',
                   detail: failure.detail || String(failure)});
    }).then(function() { throw failure; });
  });
}

self.addEventListener('install', function(event) {
  event.waitUntil(keepFiles().then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(keys) {
    return Promise.all(keys.filter(function(key) {
      return key.indexOf(CACHE_PREFIX) === 0 && key !== CACHE;
    }).map(function(key) { return caches.delete(key); }));
  }).then(function() { return self.clients.claim(); }));
});

self.addEventListener('message', function(event) {
  if (event.data && event.data.type === 'claim') event.waitUntil(self.clients.claim());
});

function isolated(response) {
  if (response.status === 0) return response;
  var headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, {
    status: response.status,
    statusText: response.statusText,
    headers: headers,
  });
}

// The kept file a request asks for, if any: the page itself for any address
// of the site's folder (with or without ?settings=).
function keptName(request) {
  if (request.url.indexOf(scope) !== 0) return null;
  var name = new URL(request.url).pathname.slice(new URL(scope).pathname.length);
  if (request.mode === 'navigate' && (name === '' || name === 'index.html')) return 'index.html';
  return build.files.hasOwnProperty(name) ? name : null;
}

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  if (new URL(request.url).origin !== self.location.origin) return;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  var name = keptName(request);
  event.respondWith(caches.open(CACHE).then(function(cache) {
    return name ? cache.match(scope + name) : undefined;
  }).then(function(kept) {
    return kept || fetch(request);
  }).then(isolated));
});
